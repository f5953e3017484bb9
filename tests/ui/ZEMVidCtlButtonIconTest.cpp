/*
 * Checks that the panel's icon files are PNGs of the expected square sizes, and that an icon
 * button keeps a separate texture name for each state. The sizes are read straight from the file
 * header, so no image library is needed.
 */
#include "host/ui/ZEMVidCtlButtonIcon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ZEMTestFixture.h"

namespace {

using ButtonIcon = ZEMLeakCheckedTest;

// Width and height from a PNG file's header chunk; 0 when it is not a PNG.
std::pair<int, int> PngSize(const std::string& file) {
  // Binary mode keeps the line-end bytes in the PNG signature untranslated. A file that cannot be
  // opened gives an empty string and so the size 0 by 0.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4)
  // and the height (4).
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be = [&](std::size_t at) {
    int v = 0;
    // PNG numbers are big-endian: 00 00 00 14 gives 20. The cast stops bytes from 0x80 up from
    // being sign-extended.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

TEST_F(ButtonIcon, ThePanelIconsArePngFilesOfTheirSize) {
  // The names are appended directly, so the macro must end with a path separator.
  const std::string dir = SU_ICON_DIR;
  struct Case {
    const char* name;
    int size;
  } cases[] = {{"I_SUPlus.png", 16},    {"I_SUMinus.png", 16}, {"I_SUBegin.png", 20},
               {"I_SUPrevious.png", 20}, {"I_SUNext.png", 20},  {"I_SUEnd.png", 20}};
  for (const Case& c : cases) EXPECT_EQ(PngSize(dir + c.name), std::make_pair(c.size, c.size)) << c.name;
}

TEST_F(ButtonIcon, TexturesAreKeptPerState) {
  auto b = ZEMVar<ZEMVidCtlButtonIcon>::Adopt(new ZEMVidCtlButtonIcon(nullptr, "Btn_First"));
  b->SetTextures("I_SUBegin.png", "on.png", "over.png");
  EXPECT_EQ(b->GetTexture(ZEMVidCtlButtonIcon::Off), ZEMString("I_SUBegin.png"));
  EXPECT_EQ(b->GetTexture(ZEMVidCtlButtonIcon::On), ZEMString("on.png"));
  EXPECT_EQ(b->GetTexture(ZEMVidCtlButtonIcon::Over), ZEMString("over.png"));
}

}  // namespace

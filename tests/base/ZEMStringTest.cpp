#include "host/base/ZEMString.h"

#include <gtest/gtest.h>

#include <map>

#include "host/base/ZEMUnicodeString.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using Strings = ZEMLeakCheckedTest;

// Preference keys are joined from 8-bit forms of display names and used as map keys.
TEST_F(Strings, KeysJoinAndCompareBytewise) {
  ZEMString type = ZEMUnicodeString("B\xC3\xA4ume").ConvertToChar();
  ZEMString key = type + ZEMString(".") + "NoExtension" + ".adv_selected_attr";
  EXPECT_EQ(key, "B\xC3\xA4ume.NoExtension.adv_selected_attr");
  EXPECT_EQ(key.GetLengthInByte(), 36);

  std::map<ZEMString, int> keys{{"b", 2}, {"a", 1}, {"\xC3\xA4", 3}, {"B", 0}};
  std::string order;
  for (const auto& [k, v] : keys) order += std::to_string(v);
  EXPECT_EQ(order, "0123");  // bytes: 'B' < 'a' < 'b' < 0xC3

  EXPECT_TRUE(ZEMString(nullptr).IsEmpty());
  EXPECT_EQ(ZEMString(nullptr), "");
  EXPECT_TRUE(ZEMString("a") != ZEMString("b"));
}

TEST_F(Strings, EmbeddedZeroBytesCount) {
  ZEMString a(std::string("a\0b", 3));
  ZEMString b(std::string("a\0c", 3));
  EXPECT_EQ(a.GetLengthInByte(), 3);
  EXPECT_FALSE(a == b);
  EXPECT_LT(a, b);
}

// Two texts are compared a word at a time, words that may overlap: texts of every length up
// to past those words are equal only when every byte is, whichever byte differs.
TEST_F(Strings, EqualOnlyWhenEveryByteIs) {
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string text = std::string("TreeNode.GenProduct:V_Name").substr(0, length);
    EXPECT_TRUE(ZEMString(text) == ZEMString(std::string(text))) << text;
    EXPECT_FALSE(ZEMString(text) == ZEMString(text + "s")) << text;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = static_cast<char>(other[at] ^ 0x20);
      EXPECT_FALSE(ZEMString(text) == ZEMString(other)) << text << " against " << other;
    }
  }
}

// A text against a fixed one: equal only when both hold the same bytes, whether they differ
// at the first byte, later, or in length.
TEST_F(Strings, EqualsAFixedTextOnlyByteForByte) {
  struct Case {
    std::string Text;
    const char* Fixed;
    bool Equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"", nullptr, true},
      {"", "a", false},
      {"a", "", false},
      {"a", nullptr, false},
      {"TreeNode", "TreeNode", true},
      {"TreeNodes", "TreeNode", false},
      {"Tree", "TreeNode", false},
      {"xreeNode", "TreeNode", false},
      {"TreeNodf", "TreeNode", false},
      {std::string("a\0b", 3), "a", false},
      {std::string("\0", 1), "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZEMString(c.Text) == c.Fixed, c.Equal)
        << "'" << c.Text << "' against '" << (c.Fixed ? c.Fixed : "(null)") << "'";
}

}  // namespace

// Label paths, as the tool and the desktop write them: labels joined by "/", with "\"
// escaping a "/" or a "\" that belongs to a label, so every printed path can be given back.
#include <gtest/gtest.h>

#include "host/frame/ZEMLabelPath.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class CliPath : public ZEMLeakCheckedTest {};

TEST_F(CliPath, LabelsRoundTripThroughTheirText) {
  struct Case {
    const char* text;
    ZEMLabelPath::Labels labels;
  } cases[] = {
      {"Bicycle", {"Bicycle"}},
      {"Bicycle/Front Wheel/Spoke.1", {"Bicycle", "Front Wheel", "Spoke.1"}},
      {"A\\/B/C", {"A/B", "C"}},
      {"back\\\\slash/x", {"back\\slash", "x"}},
      {"\\/", {"/"}},
      {"Fahrrad/Gepäckträger", {"Fahrrad", "Gepäckträger"}},
      // Control characters are written as \xHH: the path stays one whole line.
      {"A\\x00B/C", {std::string("A\0B", 3), "C"}},
      {"two\\x0alines\\x0d", {"two\nlines\r"}},
      {"tab\\x09x\\x7f\\x1f", {"tab\tx\x7f\x1f"}},
      {"\\x00", {std::string(1, '\0')}},
  };
  for (const Case& c : cases) {
    ZEMLabelPath::Labels labels;
    std::string why;
    ASSERT_TRUE(ZEMLabelPath::Parse(c.text, labels, why)) << c.text << ": " << why;
    EXPECT_EQ(labels, c.labels) << c.text;
    EXPECT_EQ(ZEMLabelPath::Join(labels), c.text);
  }
}

TEST_F(CliPath, UpperCaseHexadecimalDigitsAreReadToo) {
  ZEMLabelPath::Labels labels;
  std::string why;
  ASSERT_TRUE(ZEMLabelPath::Parse("a\\x1Fb\\x7F", labels, why)) << why;
  EXPECT_EQ(labels, (ZEMLabelPath::Labels{"a\x1f" "b\x7f"}));
}

TEST_F(CliPath, MalformedPathsAreRefusedWithTheReason) {
  const char* const kBadEscape = "a \"\\\" must be followed by \"/\", \"\\\" or \"x\" and two hexadecimal digits";
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "the path is empty"},
      {"/Bicycle", "the path has an empty label"},
      {"Bicycle/", "the path has an empty label"},
      {"Bicycle//Frame", "the path has an empty label"},
      {"Bicycle\\Frame", kBadEscape},
      {"Bicycle\\", kBadEscape},
      {"A\\x4", kBadEscape},
      {"A\\x4g", kBadEscape},
      {"A\\X41", kBadEscape},
  };
  for (const Case& c : cases) {
    ZEMLabelPath::Labels labels{"left over"};
    std::string why;
    EXPECT_FALSE(ZEMLabelPath::Parse(c.text, labels, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

}  // namespace

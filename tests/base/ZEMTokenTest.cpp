/*
 * Cuts short texts at a separator with ZEMToken and compares the UTF-8 tokens, through two reading
 * loops. One asks HasMoreTokens before each token and so keeps empty tokens; the other stops at
 * the first empty token, whatever text lies behind it.
 */
#include "host/base/ZEMToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ZEMTestFixture.h"

namespace {

using Tokens = ZEMLeakCheckedTest;

// Every token given while HasMoreTokens says there is one.
std::vector<std::string> AllTokens(const char* text, const char* separator) {
  ZEMToken token{ZEMUnicodeString(text)};
  std::vector<std::string> tokens;
  // The cap of 100 ends the loop even if HasMoreTokens stays true, so that failure shows as a
  // wrong list and not as a hang.
  while (token.HasMoreTokens() && tokens.size() < 100)
    tokens.push_back(token.GetNextToken(separator).ToUtf8());
  // Once used up, it keeps giving the empty text.
  EXPECT_TRUE(token.GetNextToken(separator).IsEmpty());
  EXPECT_TRUE(token.GetNextToken(separator).IsEmpty());
  return tokens;
}

// What the value-history readers see: tokens up to the first empty one.
std::vector<std::string> Entries(const char* text) {
  ZEMToken token{ZEMUnicodeString(text)};
  std::vector<std::string> entries;
  for (ZEMUnicodeString entry = token.GetNextToken(";"); !entry.IsEmpty();
       entry = token.GetNextToken(";"))
    entries.push_back(entry.ToUtf8());
  return entries;
}

using V = std::vector<std::string>;

TEST_F(Tokens, CutsAtEverySeparator) {
  EXPECT_EQ(AllTokens("a;b;c", ";"), (V{"a", "b", "c"}));
  EXPECT_EQ(AllTokens("a;;b", ";"), (V{"a", "", "b"}));
  EXPECT_EQ(AllTokens(";a", ";"), (V{"", "a"}));
  EXPECT_EQ(AllTokens("x;", ";"), (V{"x", ""}));
  EXPECT_EQ(AllTokens("", ";"), (V{""}));
  EXPECT_EQ(AllTokens("abc", ";"), (V{"abc"}));
  // A lone colon is no separator here, so "b:c" stays whole; the "::" at the end leaves one last
  // empty token.
  EXPECT_EQ(AllTokens("a::b:c::", "::"), (V{"a", "b:c", ""}));
  EXPECT_EQ(AllTokens("a;b", ""), (V{"a;b"}));
  EXPECT_EQ(AllTokens("\xC3\xA4\xE2\x82\xAC\xC3\xB6", "\xE2\x82\xAC"), (V{"\xC3\xA4", "\xC3\xB6"}));
}

TEST_F(Tokens, HistoryReadersStopAtTheFirstEmptyEntry) {
  EXPECT_EQ(Entries("r;q;p"), (V{"r", "q", "p"}));
  EXPECT_EQ(Entries("x;"), (V{"x"}));
  // The empty token between the two separators ends the loop, so y is not reached.
  EXPECT_EQ(Entries("x;;y"), (V{"x"}));
  EXPECT_EQ(Entries(";x"), V{});
  EXPECT_EQ(Entries(""), V{});
  EXPECT_EQ(Entries("1700000000;-86400"), (V{"1700000000", "-86400"}));
}

}  // namespace

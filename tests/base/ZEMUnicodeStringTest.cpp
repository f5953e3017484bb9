#include "host/base/ZEMUnicodeString.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/base/ZEMTextBlock.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

ZEMUnicodeString U(const char* utf8) { return ZEMUnicodeString(utf8); }

// ---- WildMatch -------------------------------------------------------------------------

struct WildCase {
  const char* text;
  const char* pattern;
  int matches;
};

std::ostream& operator<<(std::ostream& os, const WildCase& c) {
  return os << "text '" << c.text << "' pattern '" << c.pattern << "'";
}

class WildMatch : public ZEMLeakCheckedTest, public ::testing::WithParamInterface<WildCase> {};

TEST_P(WildMatch, Table) {
  const WildCase& c = GetParam();
  EXPECT_EQ(U(c.text).WildMatch(U(c.pattern)) != 0, c.matches != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WildMatch, ::testing::Values(
    // Empty text and pattern.
    WildCase{"", "", 1}, WildCase{"", "*", 1}, WildCase{"", "***", 1}, WildCase{"", "a", 0},
    WildCase{"a", "", 0}, WildCase{"", "\\*", 0},
    // The whole text must be covered.
    WildCase{"abc", "abc", 1}, WildCase{"abc", "ab", 0}, WildCase{"abc", "bc", 0},
    WildCase{"ab", "abc", 0}, WildCase{"ABC", "abc", 0},
    // Runs of '*', the empty run included.
    WildCase{"abc", "a*", 1}, WildCase{"abc", "*c", 1}, WildCase{"abc", "*b*", 1},
    WildCase{"ac", "a*c", 1}, WildCase{"abc", "a*c", 1}, WildCase{"abcd", "a*c", 0},
    WildCase{"abc", "a**c", 1}, WildCase{"aaa", "a***a", 1}, WildCase{"a", "a***a", 0},
    WildCase{"abc", "*abc*", 1}, WildCase{"xABCx", "*abc*", 0},
    // Matches that need a '*' to give back what it first took.
    WildCase{"abcbc", "a*bc", 1}, WildCase{"abcbd", "a*bc", 0},
    WildCase{"mississippi", "m*iss*ppi", 1}, WildCase{"mississippi", "m*iss*iss*ppi", 1},
    WildCase{"mississippi", "m*iss*iss*iss*", 0}, WildCase{"aXbYc", "*X*Y*", 1},
    WildCase{"aaab", "*a*ab", 1}, WildCase{"abab", "*ab*ab*", 1}, WildCase{"aba", "*ab*ab*", 0},
    // Escapes.
    WildCase{"a*b", "a\\*b", 1}, WildCase{"axb", "a\\*b", 0}, WildCase{"*", "\\*", 1},
    WildCase{"x", "\\*", 0}, WildCase{"ab", "a\\b", 1}, WildCase{"a\\b", "a\\b", 0},
    WildCase{"a\\b", "a\\\\b", 1}, WildCase{"a\\xyz", "a\\\\*", 1}, WildCase{"axyz", "a\\\\*", 0},
    WildCase{"x*y*z", "*\\**", 1}, WildCase{"xyz", "*\\**", 0}, WildCase{"**", "\\*\\*", 1},
    // A '\' that ends the pattern stands for itself.
    WildCase{"a\\", "a\\", 1}, WildCase{"a", "a\\", 0}, WildCase{"ab\\", "*\\", 1},
    // Unicode: non-ASCII letters, characters outside the BMP, escapes on them.
    WildCase{"\xC3\xA4rger", "\xC3\xA4*r", 1}, WildCase{"\xC3\x84rger", "\xC3\xA4*", 0},
    WildCase{"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "*\xCE\xB3\xCE\xBF*", 1},
    WildCase{"\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD", "\xE6\x9D\xB1*\xE9\x83\xBD", 1},
    WildCase{"a\xF0\x9F\x98\x80" "b", "a*b", 1}, WildCase{"\xF0\x9F\x98\x80", "*", 1},
    WildCase{"a\xF0\x9F\x98\x80" "b", "a\\\xF0\x9F\x98\x80" "b", 1},
    WildCase{"a\xF0\x9F\x98\x81" "b", "a\xF0\x9F\x98\x80" "b", 0}));

// The matcher takes shortcuts for some patterns (no '*', literal runs before and after the
// stars, only stars between them). Every pattern of the table against every text must give
// what the rule gives, written here the plainest way: trying every split at each '*'.
bool RuleMatches(const std::u16string& text, std::size_t t, const std::u16string& pattern, std::size_t p) {
  if (p == pattern.size()) return t == text.size();
  if (pattern[p] == u'*') {
    for (std::size_t k = t; k <= text.size(); ++k)
      if (RuleMatches(text, k, pattern, p + 1)) return true;
    return false;
  }
  char16_t literal = pattern[p];
  std::size_t width = 1;
  if (literal == u'\\' && p + 1 < pattern.size()) {
    literal = pattern[p + 1];
    width = 2;
  }
  return t < text.size() && text[t] == literal && RuleMatches(text, t + 1, pattern, p + width);
}

// Every pattern against every text: the matcher and the rule agree.
template <std::size_t P, std::size_t T>
void ExpectAgreementWithTheRule(const char* const (&patterns)[P], const char* const (&texts)[T]) {
  for (const char* pattern : patterns) {
    const ZEMUnicodeString p(pattern);
    const std::u16string rulePattern = p.Qt().toStdU16String();
    for (const char* text : texts) {
      const ZEMUnicodeString t(text);
      EXPECT_EQ(t.WildMatch(p) != 0, RuleMatches(t.Qt().toStdU16String(), 0, rulePattern, 0))
          << "text '" << text << "' pattern '" << pattern << "'";
    }
  }
}

using WildMatchShortcuts = ZEMLeakCheckedTest;

TEST_F(WildMatchShortcuts, AgreeWithTheRuleOnEveryPairOfATable) {
  const char* const patterns[] = {
      "", "*", "**", "p", "p99", "p*", "*9", "p*99", "p**99", "*p*99*", "p*9*9", "pa*t*99", "p*a*9",
      "part 199", "part 1*9", "*art*", "*rt 1*", "pp*pp", "p*p", "a*b*c", "ab*bc", "*ab*", "\\*", "p\\*9",
      "p*\\9", "\\p*", "*\\", "part 199*", "*part 199", "*\xC3\xA4*", "\xC3\xA4*r",
  };
  const char* const texts[] = {
      "", "p", "pp", "p9", "p99", "p999", "part 199", "part 1999", "product 99", "pa", "art", "9",
      "abc", "abbc", "ab", "bc", "pppp", "ppp", "p*9", "*", "\\", "p\\9", "\xC3\xA4rger", "a\xC3\xA4" "b",
  };
  ExpectAgreementWithTheRule(patterns, texts);
}

// The runs between the stars are searched for one after the other; a '\' anywhere, between
// the stars too, hands the pattern to the general matcher, and the runs at the ends are
// compared first.
TEST_F(WildMatchShortcuts, RunsBetweenStarsAndEscapesAnywhereAgreeWithTheRule) {
  const char* const patterns[] = {
      "*a\\*b*", "*\\**", "a*b\\*", "*x*\\\\*", "p*\\*9*9", "*ab*\\a*", "**\\*", "a*b*c\\",
      "*a*b*a*", "*aa*aa*", "*abc*c*", "*b*\\", "a**b**a", "*ab*ba*",
  };
  const char* const texts[] = {
      "", "a*b", "xa*bx", "ab*", "a\\b", "x\\y", "p*99", "p9*99", "abab", "aabaa", "aaaa", "abcabc", "abcc",
      "ab\\", "abc\\", "a*", "*", "aba", "abba", "abbaa", "b\\", "x*",
  };
  ExpectAgreementWithTheRule(patterns, texts);
}

using WildMatchSpeed = ZEMLeakCheckedTest;

// With backtracking over every '*' these would not finish.
TEST_F(WildMatchSpeed, PathologicalPatternsReturnAtOnce) {
  ZEMUnicodeString as(QString(10000, u'a'));
  EXPECT_EQ(as.WildMatch(U("*a*a*a*a*a*a*b")), 0);
  EXPECT_NE((as + U("b")).WildMatch(U("*a*a*a*a*a*a*b")), 0);

  std::string many;
  for (int i = 0; i < 200; ++i) many += "*a";
  EXPECT_EQ(as.WildMatch(ZEMUnicodeString(many + "*b")), 0);
  EXPECT_NE(as.WildMatch(ZEMUnicodeString(many + "*")), 0);
}

// ---- ToLower ---------------------------------------------------------------------------

using ToLower = ZEMLeakCheckedTest;

TEST_F(ToLower, LowerCasesBeyondAscii) {
  struct {
    const char* upper;
    const char* lower;
  } cases[] = {
      {"ABC-123 xyz", "abc-123 xyz"},
      {"@AZ[`az{", "@az[`az{"},                                                    // the ASCII range edges
      {"", ""},
      {"already lower", "already lower"},
      {"Product \xC3\x84", "product \xC3\xA4"},                                // ASCII, then beyond
      {"\xC3\x84" "BC", "\xC3\xA4" "bc"},
      {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},                    // ÄÖÜ
      {"\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"},                    // ΑΒΓ
      {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},                    // ПРИ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                                // ẞ -> ß
      {"\xC7\x84\xC7\x85", "\xC7\x86\xC7\x86"},                                    // Ǆǅ -> ǆǆ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                    // Deseret, outside the BMP
      // Full mapping: the dotted capital I becomes two characters.
      {"\xC4\xB0", "i\xCC\x87"},
      // No context rule: a word-final capital sigma gives the ordinary small sigma.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
      // Nothing to change.
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},
  };
  for (const auto& c : cases) {
    ZEMUnicodeString text(c.upper);
    text.ToLower();
    EXPECT_EQ(text.ToUtf8(), c.lower) << c.upper;
  }
}

// Digits, blanks and signs are passed over several at a time: a letter after any number of
// them is lowered all the same, and a text of them alone is left as it is.
TEST_F(ToLower, LowersWhatFollowsDigitsAtAnyPlace) {
  const std::string digits = "2024-03-22 15";
  struct {
    const char* upper;
    const char* lower;
  } letters[] = {{"Z", "z"}, {"A", "a"}, {"\xC3\x84", "\xC3\xA4"}, {"@", "@"}, {"", ""}};
  for (std::size_t k = 0; k <= digits.size(); ++k)
    for (const auto& letter : letters) {
      const std::string before = digits.substr(0, k), after = digits.substr(k);
      ZEMUnicodeString text((before + letter.upper + after).c_str());
      text.ToLower();
      EXPECT_EQ(text.ToUtf8(), before + letter.lower + after) << before << letter.upper << after;
    }
}

TEST_F(ToLower, LeavesCopiesAlone) {
  ZEMUnicodeString original("Product 7"), copy = original;
  copy.ToLower();
  EXPECT_EQ(copy.ToUtf8(), "product 7");
  EXPECT_EQ(original.ToUtf8(), "Product 7");
}

TEST_F(ToLower, PermanentTextsShareAndStayIntact) {
  ZEMUnicodeString first = ZEMUnicodeString::Permanent("V_Name \xC3\xA4");
  ZEMUnicodeString again = ZEMUnicodeString::Permanent(ZEMString("V_Name \xC3\xA4"));
  EXPECT_EQ(first.ToUtf8(), "V_Name \xC3\xA4");
  EXPECT_EQ(first, again);
  EXPECT_EQ(first.Qt().constData(), again.Qt().constData());  // one copy of the characters
  ZEMUnicodeString changed = first;
  changed.ToLower().Append("!");
  EXPECT_EQ(changed.ToUtf8(), "v_name \xC3\xA4!");
  EXPECT_EQ(ZEMUnicodeString::Permanent("V_Name \xC3\xA4").ToUtf8(), "V_Name \xC3\xA4");
  EXPECT_TRUE(ZEMUnicodeString::Permanent("").IsEmpty());
}

// ---- SearchSubString -------------------------------------------------------------------

using SearchSubString = ZEMLeakCheckedTest;

TEST_F(SearchSubString, FindsFromAPosition) {
  ZEMUnicodeString text("abcabc");
  EXPECT_EQ(text.SearchSubString(U("bc"), 0, 1), 1);
  EXPECT_EQ(text.SearchSubString(U("bc"), 1, 1), 1);
  EXPECT_EQ(text.SearchSubString(U("bc"), 2, 1), 4);
  EXPECT_EQ(text.SearchSubString(U("bc"), 5, 1), -1);
  EXPECT_EQ(text.SearchSubString(U("bc"), -3, 1), 1);
  EXPECT_EQ(text.SearchSubString(U("bc"), 100, 1), -1);
  EXPECT_EQ(text.SearchSubString(U("x"), 0, 1), -1);
  EXPECT_EQ(text.SearchSubString(U("abcabcd"), 0, 1), -1);
  // The empty text is found where the search starts, up to the end.
  EXPECT_EQ(text.SearchSubString(U(""), 3, 1), 3);
  EXPECT_EQ(text.SearchSubString(U(""), 6, 1), 6);
  EXPECT_EQ(text.SearchSubString(U(""), 7, 1), -1);
}

TEST_F(SearchSubString, ModeZeroIgnoresCaseModeOneDoesNot) {
  ZEMUnicodeString text("x\xC3\xA4" "bC;");
  EXPECT_EQ(text.SearchSubString(U("\xC3\x84" "Bc"), 0, 0), 1);
  EXPECT_EQ(text.SearchSubString(U("\xC3\x84" "Bc"), 0, 1), -1);
  EXPECT_EQ(text.SearchSubString(U("\xC3\xA4" "bC"), 0, 1), 1);
  EXPECT_EQ(text.SearchSubString(U(";"), 0, 1), 4);
}

// ---- SortCompare -----------------------------------------------------------------------

class SortCompare : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _Saved = QLocale();
  }
  void TearDown() override {
    QLocale::setDefault(_Saved);
    ZEMLeakCheckedTest::TearDown();
  }

  // Checks that SortCompare is a total order on `texts`.
  static void ExpectTotalOrder(const std::vector<ZEMUnicodeString>& texts) {
    for (const auto& a : texts) {
      EXPECT_EQ(a.SortCompare(a), 0);
      for (const auto& b : texts) {
        int ab = a.SortCompare(b);
        EXPECT_TRUE(ab == -1 || ab == 0 || ab == 1);
        EXPECT_EQ(ab, -b.SortCompare(a)) << a.ToUtf8() << " / " << b.ToUtf8();
        EXPECT_EQ(ab == 0, a == b) << a.ToUtf8() << " / " << b.ToUtf8();
        for (const auto& c : texts) {
          if (ab < 0 && b.SortCompare(c) < 0) {
            EXPECT_LT(a.SortCompare(c), 0) << a.ToUtf8() << " / " << c.ToUtf8();
          }
        }
      }
    }
  }

  QLocale _Saved;
};

const std::vector<ZEMUnicodeString>& SampleTexts() {
  static const std::vector<ZEMUnicodeString> texts = {
      U(""), U("a"), U("A"), U("b"), U("B"), U("apple"), U("Zebra"), U("item10"), U("item9"),
      U("\xC3\xA4"),        // ä precomposed
      U("a\xCC\x88"),       // a + combining diaeresis: the same letter, other code units
      U("e"), U("\xC3\xA9"), U("f"), U("\xCE\xB1"), U("\xD0\xB0"), U("\xE6\x9D\xB1"),
      U("a\xE2\x80\x8B" "b"), U("ab")};  // a zero-width space the collation may ignore
  return texts;
}

TEST_F(SortCompare, IsATotalOrderInTheCLocale) {
  QLocale::setDefault(QLocale::c());
  ExpectTotalOrder(SampleTexts());
}

TEST_F(SortCompare, IsATotalOrderInOtherLocales) {
  for (auto language : {QLocale::English, QLocale::German, QLocale::Swedish}) {
    QLocale::setDefault(QLocale(language));
    ExpectTotalOrder(SampleTexts());
  }
}

TEST_F(SortCompare, SortsLikeADictionaryNotByCodePoint) {
  QLocale::setDefault(QLocale::c());
  EXPECT_LT(U("apple").SortCompare(U("Zebra")), 0);
  EXPECT_LT(U("\xC3\xA4").SortCompare(U("b")), 0);  // ä with the a's, not after z
  EXPECT_LT(U("a").SortCompare(U("B")), 0);
}

TEST_F(SortCompare, FollowsTheLocale) {
  // Swedish puts ä after z; German keeps it with a.
  QLocale::setDefault(QLocale(QLocale::Swedish));
  EXPECT_GT(U("\xC3\xA4").SortCompare(U("z")), 0);
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_LT(U("\xC3\xA4").SortCompare(U("z")), 0);
}

// ---- ConvertToNum / BuildFromNum -------------------------------------------------------

using Numbers = ZEMLeakCheckedTest;

TEST_F(Numbers, SixtyFourBitRoundTrip) {
  const std::int64_t values[] = {0,           1,          -1,         42,        -42,
                                 2147483647,  2147483648, -2147483649, 1700000000000,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t v : values) {
    ZEMUnicodeString text;
    text.BuildFromNum(v, "%I64d");
    EXPECT_EQ(text.ToUtf8(), std::to_string(v));
    std::int64_t back = v == 0 ? 7 : 0;
    ASSERT_NE(text.ConvertToNum(&back, "%I64d"), 0) << text.ToUtf8();
    EXPECT_EQ(back, v);
  }
}

TEST_F(Numbers, IntRoundTrip) {
  for (int v : {0, 7, -7, 1000000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    ZEMUnicodeString text;
    text.BuildFromNum(v, "%d");
    EXPECT_EQ(text.ToUtf8(), std::to_string(v));
    int back = v == 0 ? 7 : 0;
    ASSERT_NE(text.ConvertToNum(&back, "%d"), 0) << text.ToUtf8();
    EXPECT_EQ(back, v);
  }
}

// Built numbers share a buffer of digits: each must keep its own, whatever is built, kept,
// changed or dropped after it, and read as the same number written by Qt.
TEST_F(Numbers, BuiltNumbersKeepTheirDigits) {
  const std::int64_t values[] = {0, 9, -9, 10, 99, 100, 101, 4294967295, 4294967296, -4294967296, 4294967395,
                                 953078400, 1000000000000000000, std::numeric_limits<std::int64_t>::min()};
  std::vector<ZEMUnicodeString> kept;
  std::vector<std::int64_t> keptValues;
  for (int round = 0; round < 40; ++round)
    for (std::int64_t v : values) {
      ZEMUnicodeString text("Was text");
      text.BuildFromNum(v, "%I64d");
      ZEMUnicodeString changed = text;
      changed.Append(U("x"));  // changes a copy, not the buffer
      EXPECT_EQ(changed.ToUtf8(), std::to_string(v) + "x");
      if ((round + v) % 3 == 0) {
        kept.push_back(text);
        keptValues.push_back(v);
      }
    }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::int64_t v = keptValues[i];
    SCOPED_TRACE(v);
    EXPECT_EQ(kept[i].ToUtf8(), std::to_string(v));
    EXPECT_STREQ(kept[i].ConvertToChar(), std::to_string(v).c_str());
    EXPECT_EQ(kept[i].Qt(), QString::number(v));
    EXPECT_EQ(kept[i], ZEMUnicodeString(std::to_string(v)));
    std::int64_t back = 0;
    EXPECT_NE(kept[i].ConvertToNum(&back, "%I64d"), 0);
    EXPECT_EQ(back, v);
  }
}

// A built number is read back and lowered without parsing or scanning its digits: once
// changed, or read with a narrower format, it must read and lower as the same text typed in.
TEST_F(Numbers, BuiltNumbersReadAndLowerAsTheSameTextTypedIn) {
  struct Change {
    const char* What;
    void (*Apply)(ZEMUnicodeString&);
  } changes[] = {
      {"as built", [](ZEMUnicodeString&) {}},
      {"copied", [](ZEMUnicodeString& t) { t = ZEMUnicodeString(t); }},
      {"Append digit", [](ZEMUnicodeString& t) { t.Append(U("7")); }},
      {"Append letter", [](ZEMUnicodeString& t) { t += U("X"); }},
      {"Insert digit", [](ZEMUnicodeString& t) { t.Insert(0, U("1")); }},
      {"Insert letter", [](ZEMUnicodeString& t) { t.Insert(1, U("A")); }},
      {"Insert sign", [](ZEMUnicodeString& t) { t.Insert(0, U("-")); }},
  };
  const std::int64_t values[] = {0, 5, -5, 2147483647, 2147483648, -2147483649, 1700000000,
                                 std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
  for (const Change& c : changes)
    for (std::int64_t v : values) {
      ZEMUnicodeString built;
      built.BuildFromNum(v, "%I64d");
      c.Apply(built);
      const ZEMUnicodeString typed(built.ToUtf8());
      SCOPED_TRACE(std::string(c.What) + ": " + typed.ToUtf8());
      for (const char* format : {"%I64d", "%d"}) {
        std::int64_t fromBuilt = 11, fromTyped = 11;
        EXPECT_EQ(built.ConvertToNum(&fromBuilt, format), typed.ConvertToNum(&fromTyped, format)) << format;
        EXPECT_EQ(fromBuilt, fromTyped) << format;
      }
      int narrowBuilt = 11, narrowTyped = 11;
      EXPECT_EQ(built.ConvertToNum(&narrowBuilt, "%d"), typed.ConvertToNum(&narrowTyped, "%d"));
      EXPECT_EQ(narrowBuilt, narrowTyped);
      ZEMUnicodeString lowered = typed;
      EXPECT_EQ(built.ToLower().ToUtf8(), lowered.ToLower().ToUtf8());
    }
}

// Digits are read several at a time: a text of digits alone of any length reads as its
// number, and one other character anywhere in it, also one that differs from a digit only
// in its high bits, makes it no number; in UTF-16 and in a Latin-1 slice alike.
TEST_F(Numbers, ANonDigitAnywhereInTheDigitsIsNoNumber) {
  const std::string digits = "9182736450192837465";  // 19: past the lengths read in steps
  const char* const others[] = {"/", ":", "a", "\xC2\xB2", "\xC2\xB9", "\xC4\xB1", "\xE3\x80\xB1", "\xEF\xBC\x91"};
  ZEMTextBlock block(ZEMTextBlock::Latin1::Narrow);
  auto forms = [&](const std::string& utf8) {
    ZEMTextBlock::Entry entry;
    EXPECT_TRUE(block.Add(utf8, entry));
    return std::vector<ZEMUnicodeString>{ZEMUnicodeString(utf8), block.Get(entry)};
  };
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    const std::string number = digits.substr(0, length);
    for (const ZEMUnicodeString& text : forms(number)) {
      std::int64_t value = -1;
      EXPECT_NE(text.ConvertToNum(&value, "%I64d"), 0) << number;
      EXPECT_EQ(value, std::stoll(number));
    }
    for (std::size_t at = 0; at < length; ++at)
      for (const char* other : others) {
        const std::string bad = number.substr(0, at) + other + number.substr(at + 1);
        for (const ZEMUnicodeString& text : forms(bad)) {
          std::int64_t value = -1;
          EXPECT_EQ(text.ConvertToNum(&value, "%I64d"), 0) << bad;
          EXPECT_EQ(value, -1) << bad;
        }
      }
  }
}

TEST_F(Numbers, AcceptsSignsAndSurroundingBlanks) {
  struct {
    const char* text;
    std::int64_t value;
  } cases[] = {{" 42 ", 42}, {"\t-5\t", -5}, {"+7", 7}, {"-0", 0}, {"007", 7},
               {"  -9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
  for (const auto& c : cases) {
    std::int64_t value = 1234;
    EXPECT_NE(U(c.text).ConvertToNum(&value, "%I64d"), 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(Numbers, BadTextLeavesTheOutputUnchanged) {
  const char* bad[] = {"", " ", "+", "-", "--1", "+-1", "12a", "a12", "1 2", "0x10", "1.5",
                       "1e3", "- 5", "9223372036854775808", "-9223372036854775809",
                       "99999999999999999999999", "\xD9\xA1\xD9\xA2",  // Arabic-Indic digits
                       "\xEF\xBC\x91"};                                // full-width 1
  for (const char* text : bad) {
    std::int64_t wide = 1234;
    int narrow = 1234;
    EXPECT_EQ(U(text).ConvertToNum(&wide, "%I64d"), 0) << text;
    EXPECT_EQ(U(text).ConvertToNum(&narrow, "%d"), 0) << text;
    EXPECT_EQ(wide, 1234) << text;
    EXPECT_EQ(narrow, 1234) << text;
  }
}

TEST_F(Numbers, RangeFollowsTheFormat) {
  int narrow = 5;
  std::int64_t wide = 5;
  EXPECT_EQ(U("2147483648").ConvertToNum(&narrow, "%d"), 0);
  EXPECT_EQ(U("-2147483649").ConvertToNum(&narrow, "%d"), 0);
  EXPECT_EQ(narrow, 5);
  EXPECT_EQ(U("2147483648").ConvertToNum(&wide, "%d"), 0);
  EXPECT_EQ(wide, 5);
  EXPECT_NE(U("2147483648").ConvertToNum(&wide, "%I64d"), 0);
  EXPECT_EQ(wide, 2147483648);
  EXPECT_NE(U("-12").ConvertToNum(&wide, "%lld"), 0);
  EXPECT_EQ(wide, -12);
}

TEST_F(Numbers, UnknownFormatOrNullOutputFails) {
  int narrow = 5;
  std::int64_t wide = 5;
  EXPECT_EQ(U("12").ConvertToNum(&narrow, "%x"), 0);
  for (const char* nearly : {"", "%", "d", "%dd", "%I64", "%I64dd", "%ll", "%lldx", "%i64d"})
    EXPECT_EQ(U("12").ConvertToNum(&wide, nearly), 0) << nearly;
  EXPECT_EQ(U("12").ConvertToNum(&narrow, "%I64d"), 0);  // an int cannot take 64 bits
  EXPECT_EQ(U("12").ConvertToNum(&wide, nullptr), 0);
  EXPECT_EQ(U("12").ConvertToNum(static_cast<int*>(nullptr), "%d"), 0);
  EXPECT_EQ(narrow, 5);
  EXPECT_EQ(wide, 5);

  ZEMUnicodeString text("kept");
  text.BuildFromNum(12, "%x");
  EXPECT_EQ(text, U("kept"));
}

// ---- Conversions, editing and comparison -----------------------------------------------

using Texts = ZEMLeakCheckedTest;

TEST_F(Texts, ConvertToCharGivesUtf8) {
  const char* utf8 = "A\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80";  // AÄ€😀
  ZEMUnicodeString text(utf8);
  EXPECT_EQ(text.GetLengthInChar(), 5);  // 😀 takes two UTF-16 units
  EXPECT_STREQ(text.ConvertToChar(), utf8);
  EXPECT_EQ(ZEMUnicodeString::BuildFromChar(text.ConvertToChar()), text);
  EXPECT_STREQ(ZEMUnicodeString().ConvertToChar(), "");
}

TEST_F(Texts, BuildFromCharReadsNonUtf8AsLatin1) {
  EXPECT_EQ(ZEMUnicodeString::BuildFromChar("\xC4" "rger"), U("\xC3\x84rger"));
  EXPECT_EQ(ZEMUnicodeString::BuildFromChar(nullptr), U(""));
}

TEST_F(Texts, InsertClampsThePosition) {
  ZEMUnicodeString text("ac");
  text.Insert(1, U("b"));
  EXPECT_EQ(text, U("abc"));
  text.Insert(-4, U("<"));
  text.Insert(100, U(">"));
  EXPECT_EQ(text, U("<abc>"));
  text.Insert(0, U("")).Append(U("\xC3\xA4"));
  EXPECT_EQ(text, U("<abc>\xC3\xA4"));
}

TEST_F(Texts, ComparisonOperatorsAgree) {
  const ZEMUnicodeString texts[] = {U(""), U("a"), U("ab"), U("b"), U("\xC3\xA4")};
  for (const auto& a : texts)
    for (const auto& b : texts) {
      EXPECT_EQ(a < b, b > a);
      EXPECT_EQ(a <= b, !(a > b));
      EXPECT_EQ(a >= b, !(a < b));
      EXPECT_EQ(a == b, !(a != b));
      EXPECT_EQ(a == b, !(a < b) && !(b < a));
    }
  EXPECT_TRUE(U("x") == "x");
  EXPECT_TRUE(U("x") != "y");
}

}  // namespace

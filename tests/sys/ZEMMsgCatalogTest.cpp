/*
 * Checks how a message text is looked up by catalogue and key, in the language the environment
 * asks for, and how parameters and counts are put into it. Most tests write small .msg files into
 * a temporary resource directory, point SELECTUNDER_RESOURCES at it and compare what ZEMMsgCatalog
 * returns. Others hand text straight to the parser, or read the catalogues in the source tree and
 * beside the host library. Parsed files stay in a cache shared by the process, so the fixture
 * empties it around each of its tests, and a test that rewrites a file must empty it again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "host/sys/ZEMMsgCatalog.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"
#include "tests/sys/ZEMUnicodeStringPrinter.h"

namespace {

ZEMUnicodeString U(const char* utf8) { return ZEMUnicodeString(utf8); }

// A resource directory of its own, with no language variable set, and a fresh cache.
class MsgCatalog : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    // A failure here ends SetUp, and GoogleTest then skips the test's body but still runs
    // TearDown.
    ASSERT_TRUE(_Resources.isValid());
    _Env.Set("SELECTUNDER_RESOURCES", _Resources.path().toStdString());
    // Unset so that the locale of the machine running the tests cannot choose the language; with
    // none of the four set, only "en" is searched.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) _Env.Unset(name);
    ZEMMsgCatalog::ClearCache();
  }
  void TearDown() override {
    // Emptied before the base class compares live objects, so that nothing the cache still holds
    // can be counted as left alive.
    ZEMMsgCatalog::ClearCache();
    ZEMLeakCheckedTest::TearDown();
  }

  // Writes <resources>/msg/<language>/<name>.msg, replacing an earlier file of that name. The
  // stream closes on return, so the text is on disk before the next lookup. A lookup that has
  // already cached the file does not see the new text until ClearCache.
  void WriteCatalog(const std::string& language, const std::string& name, const std::string& text) {
    QString dir = _Resources.path() + "/msg/" + QString::fromStdString(language);
    ASSERT_TRUE(QDir().mkpath(dir));
    std::ofstream out((dir + "/" + QString::fromStdString(name) + ".msg").toStdString(),
                      std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Looks a key up without parameters, so placeholders in the catalogue's text come back as
  // written. The unusual default makes a missing text distinguishable from an empty one.
  ZEMUnicodeString Message(const char* catalog, const char* key,
                           const char* fallback = "<default>") {
    return ZEMMsgCatalog::BuildMessage(catalog, key, nullptr, 0, U(fallback));
  }

  // Members are destroyed in reverse order, so _Env goes first, while the folder that its variable
  // names still exists.
  QTemporaryDir _Resources;
  ZEMScopedEnv _Env;
};

TEST_F(MsgCatalog, GivesTheKeysTextAndTheDefaultWhenKeyOrCatalogueIsMissing) {
  WriteCatalog("en", "Cat", "Hello = \"Hello, world\";\nEmpty = \"\";\n");
  EXPECT_EQ(Message("Cat", "Hello"), U("Hello, world"));
  EXPECT_EQ(Message("Cat", "Empty"), U(""));  // present but empty is not missing
  EXPECT_EQ(Message("Cat", "Nope"), U("<default>"));
  EXPECT_EQ(Message("NoSuchCatalogue", "Hello"), U("<default>"));
  EXPECT_EQ(Message(nullptr, "Hello"), U("<default>"));
  EXPECT_EQ(Message("Cat", nullptr), U("<default>"));
  EXPECT_EQ(Message("Cat", "hello"), U("<default>"));  // keys are case-sensitive
}

TEST_F(MsgCatalog, DefaultTextIsGivenAsItIsWithoutParameters) {
  // The parameter is passed on purpose: parameters go into catalogue texts only, so the default
  // keeps its "%1". BuildCountMessage differs, as it puts the count into its defaults too.
  ZEMUnicodeString p[] = {U("X")};
  EXPECT_EQ(ZEMMsgCatalog::BuildMessage("Cat", "Missing", p, 1, U("Select %1")), U("Select %1"));
}

// Joined to msg/en, "../en/Cat" would lead back to the very file written here, so the default
// proves that the name was refused and not merely that no file was found.
TEST_F(MsgCatalog, CatalogueNamesThatAreNotPlainFileNamesAreMissing) {
  WriteCatalog("en", "Cat", "Hello = \"Hello\";\n");
  // The file exists at that relative place, but a name never walks the tree.
  EXPECT_EQ(Message("../en/Cat", "Hello"), U("<default>"));
  EXPECT_EQ(Message("en/Cat", "Hello"), U("<default>"));
  EXPECT_EQ(Message("", "Hello"), U("<default>"));
}

TEST_F(MsgCatalog, NoResourceDirectoryGivesTheDefault) {
  // The key asked for below is one that the shipped catalogues hold. Getting the default therefore
  // also shows that a wrong override does not fall through to the catalogues beside the host
  // library.
  _Env.Set("SELECTUNDER_RESOURCES", (_Resources.path() + "/does-not-exist").toStdString());
  EXPECT_EQ(Message("ZEMUNISelectUnderCmd", "TitleCmd"), U("<default>"));
}

struct SubstitutionCase {
  const char* pattern;
  std::vector<const char*> params;
  const char* expected;
};

// Substitution is one pass from left to right. In "%%1" the pair "%%" gives "%" and the "1" is
// then plain text, so the parameter is not used. In "%10" the placeholder is "%1" and the "0"
// follows it, giving "one0".
TEST_F(MsgCatalog, PutsParametersIntoTheirPlaceholders) {
  const SubstitutionCase cases[] = {
      {"%1 selected", {"12"}, "12 selected"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1%1", {"ab"}, "abab"},
      {"100%% of %1", {"x"}, "100% of x"},
      {"%%1", {"x"}, "%1"},
      {"%1 and %3", {"a", "b"}, "a and %3"},  // beyond the count: left visible
      {"%0 %a % end%", {"a"}, "%0 %a % end%"},
      {"%1", {"%1%2"}, "%1%2"},  // inserted text is not scanned again
      {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
      {"%10", {"one"}, "one0"},  // one digit only
      {"é %1 日本", {"ü"}, "é ü 日本"},
      {"no placeholder", {"a"}, "no placeholder"},
  };
  for (const SubstitutionCase& c : cases) {
    std::vector<ZEMUnicodeString> params;
    for (const char* p : c.params) params.push_back(U(p));
    EXPECT_EQ(
        ZEMMsgCatalog::Substitute(U(c.pattern), params.data(), static_cast<int>(params.size())),
        U(c.expected))
        << c.pattern;
  }
  // No parameter array: placeholders stay, whatever the count says.
  EXPECT_EQ(ZEMMsgCatalog::Substitute(U("%1"), nullptr, 3), U("%1"));
  // A negative count acts as zero: the array is there, yet the placeholder stays.
  ZEMUnicodeString one[] = {U("x")};
  EXPECT_EQ(ZEMMsgCatalog::Substitute(U("%1"), one, -1), U("%1"));
}

TEST_F(MsgCatalog, BuildMessagePutsParametersIntoTheCatalogueText) {
  WriteCatalog("en", "Cat", "Count = \"%1 object(s) selected\";\n");
  ZEMUnicodeString count[] = {U("42")};
  EXPECT_EQ(ZEMMsgCatalog::BuildMessage("Cat", "Count", count, 1, U("")),
            U("42 object(s) selected"));
  EXPECT_EQ(ZEMMsgCatalog::BuildMessage("Cat", "Count", nullptr, 0, U("")),
            U("%1 object(s) selected"));
}

// The environment changes between lookups without ClearCache, so the choice of language must be
// made anew at each lookup and not kept with the parsed files.
TEST_F(MsgCatalog, FallsBackToEnglishKeyByKey) {
  WriteCatalog("en", "Cat", "A = \"English A\";\nB = \"English B\";\n");
  WriteCatalog("fr", "Cat", "A = \"A français\";\n");
  WriteCatalog("fr_CA", "Cat", "B = \"B québécois\";\n");

  _Env.Set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(Message("Cat", "A"), U("A français"));
  EXPECT_EQ(Message("Cat", "B"), U("English B"));  // not translated: English

  // The encoding and the "@euro" modifier are dropped, leaving fr_CA, then fr, then en. A is not
  // in the fr_CA file, so it comes from fr; B is found in fr_CA at once.
  _Env.Set("LANG", "fr_CA.UTF-8@euro");
  EXPECT_EQ(Message("Cat", "A"), U("A français"));
  EXPECT_EQ(Message("Cat", "B"), U("B québécois"));

  _Env.Set("LANG", "de_DE.UTF-8");  // no German files at all
  EXPECT_EQ(Message("Cat", "A"), U("English A"));

  // LANG still asks for German. The list in LANGUAGE goes first: "de" has no files, so "fr"
  // answers before English is reached.
  _Env.Set("LANGUAGE", "de:fr");
  EXPECT_EQ(Message("Cat", "A"), U("A français"));
}

TEST_F(MsgCatalog, FallsBackToEnglishWhenTheLanguageHasNoCatalogue) {
  WriteCatalog("en", "Cat", "A = \"English A\";\n");
  // Creates the fr directory without a Cat file in it, so the fallback is tested for a missing
  // file and not for a missing language directory.
  WriteCatalog("fr", "Other", "A = \"autre\";\n");
  _Env.Set("LANG", "fr");
  EXPECT_EQ(Message("Cat", "A"), U("English A"));
}

TEST_F(MsgCatalog, LanguagesFollowTheEnvironment) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::vector<std::string> expected;
  };
  // LC_ALL and LC_MESSAGES replace LANG, while LANGUAGE is put in front of it: "pt_BR:es" with
  // LANG "fr" searches pt_BR, pt, es, fr, en. A region is followed by its bare language, English
  // closes the list and is not repeated after en_GB, and empty items between colons are skipped.
  const Case cases[] = {
      {{}, {"en"}},
      {{{"LANG", "C"}}, {"en"}},
      {{{"LANG", "POSIX"}}, {"en"}},
      {{{"LANG", "C.UTF-8"}}, {"en"}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr_FR", "fr", "en"}},
      {{{"LANG", "en_GB.UTF-8"}}, {"en_GB", "en"}},
      {{{"LANG", "fr_FR"}, {"LC_ALL", "de_DE"}}, {"de_DE", "de", "en"}},
      {{{"LANG", "fr_FR"}, {"LC_MESSAGES", "it"}}, {"it", "en"}},
      {{{"LANGUAGE", "pt_BR:es"}, {"LANG", "fr"}}, {"pt_BR", "pt", "es", "fr", "en"}},
      {{{"LANGUAGE", "::fr::"}}, {"fr", "en"}},
      {{{"LANG", "../../etc"}}, {"en"}},  // never a path
  };
  for (const Case& c : cases) {
    // One per case, because its variables must be gone before the next: the LC_MESSAGES case
    // expects "it" and would get German if LC_ALL were still set from the case before.
    ZEMScopedEnv env;
    for (const auto& [name, value] : c.env) env.Set(name, value);
    EXPECT_EQ(ZEMMsgCatalog::GetLanguages(), c.expected);
  }
}

TEST_F(MsgCatalog, ParsedFilesAreKeptForTheProcessUntilTheCacheIsCleared) {
  WriteCatalog("en", "Cat", "A = \"first\";\n");
  EXPECT_EQ(Message("Cat", "A"), U("first"));
  // The file on disk changes but the answer does not, until the cache is cleared.
  WriteCatalog("en", "Cat", "A = \"second\";\n");
  EXPECT_EQ(Message("Cat", "A"), U("first"));
  ZEMMsgCatalog::ClearCache();
  EXPECT_EQ(Message("Cat", "A"), U("second"));
}

TEST(MsgCatalogParser, ReadsEscapesCommentsAndLineEndings) {
  // Starts with a UTF-8 byte order mark, which must not become part of the first line. A key
  // written twice is no problem to report: the later text wins.
  const std::string text =
      "\xEF\xBB\xBF# a comment\n"
      "// another comment\n"
      "\n"
      "   Plain = \"plain text\";\n"
      "Escapes = \"a \\\"quote\\\", a \\\\ and\\na new line\\tand a tab\";\n"
      "Dotted.Key_1-x=\"no blanks\";   // trailing comment\n"
      "Windows = \"crlf\";\r\n"
      "Unicode = \"été 日本 \xF0\x9F\x99\x82\";  # trailing hash comment\n"
      "Empty = \"\";\n"
      "Twice = \"one\";\n"
      "Twice = \"two\";\n"
      "Last = \"no final newline\";";
  ZEMMsgCatalog::Entries entries;
  std::vector<std::string> problems;
  // The result is the number of malformed lines, with one entry in problems for each.
  EXPECT_EQ(ZEMMsgCatalog::ParseCatalog(text, entries, &problems), 0);
  EXPECT_TRUE(problems.empty());
  ZEMMsgCatalog::Entries expected = {
      {"Plain", U("plain text")},
      {"Escapes", U("a \"quote\", a \\ and\na new line\tand a tab")},
      {"Dotted.Key_1-x", U("no blanks")},
      {"Windows", U("crlf")},
      {"Unicode", U("été 日本 \xF0\x9F\x99\x82")},
      {"Empty", U("")},
      {"Twice", U("two")},
      {"Last", U("no final newline")},
  };
  EXPECT_EQ(entries, expected);
}

TEST(MsgCatalogParser, SkipsEachMalformedLineAndKeepsTheRest) {
  using namespace std::literals;
  // The views carry their length, which the "Nul" case needs: a plain C string would end at the
  // zero byte and lose the rest of the line. "\xC0\xAF" is an overlong form of "/", and
  // "\xED\xA0\x80" encodes a surrogate; UTF-8 allows neither.
  const std::pair<std::string_view, const char*> bad[] = {
      {"NoEquals \"text\";"sv, "expected '='"},
      {"NoQuotes = text;"sv, "expected a quoted text"},
      {"Unclosed = \"text;"sv, "not closed"},
      {"NoSemicolon = \"text\""sv, "expected ';'"},
      {"Trailing = \"text\"; junk"sv, "unexpected characters"},
      {"BadEscape = \"\\q\";"sv, "unknown escape"},
      {"EndsInBackslash = \"\\"sv, "ends the line"},
      {"Bad Key = \"text\";"sv, "expected '='"},
      {"= \"no key\";"sv, "expected a key"},
      {"Latin1 = \"caf\xE9\";"sv, "not valid UTF-8"},
      {"Overlong = \"\xC0\xAF\";"sv, "not valid UTF-8"},
      {"Surrogate = \"\xED\xA0\x80\";"sv, "not valid UTF-8"},
      {"Nul = \"a\0b\";"sv, "NUL"},
      {"Two = \"a\" \"b\";"sv, "expected ';'"},
  };
  for (const auto& [line, reason] : bad) {
    std::string text = "Before = \"b\";\n" + std::string(line) + "\nAfter = \"a\";\n";
    ZEMMsgCatalog::Entries entries;
    std::vector<std::string> problems;
    EXPECT_EQ(ZEMMsgCatalog::ParseCatalog(text, entries, &problems), 1) << line;
    ASSERT_EQ(problems.size(), 1u) << line;
    EXPECT_NE(problems[0].find("line 2: "), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(reason), std::string::npos) << problems[0];
    // Checked before the lookups below, since operator[] would add a missing key and change the
    // size.
    EXPECT_EQ(entries.size(), 2u) << line;
    EXPECT_EQ(entries["Before"], U("b"));
    EXPECT_EQ(entries["After"], U("a"));
  }
}

TEST_F(MsgCatalog, AMalformedFileStillGivesItsGoodLines) {
  // "Also" lacks its semicolon and is lost as a whole; the missing mark does not swallow "Later"
  // on the next line.
  WriteCatalog("en", "Cat",
               "Good = \"good\";\n\x01\x02 garbage\nAlso = \"also\"\nLater = \"later\";\n");
  EXPECT_EQ(Message("Cat", "Good"), U("good"));
  EXPECT_EQ(Message("Cat", "Also"), U("<default>"));
  EXPECT_EQ(Message("Cat", "Later"), U("later"));
}

// Every key that the command, the panel and the date combo ask for, and whether its text
// takes the one parameter.
struct ShippedKey {
  const char* catalog;
  const char* key;
  // Checked both ways: true demands a "%1" in the text, false forbids it.
  bool takesParameter;
  bool takesSecond = false;  // a "%2" too
};
// Must match the English catalogues in both directions: a row without a text fails, and so does a
// text without a row. Adding or removing a key therefore means changing both places.
const ShippedKey kShippedKeys[] = {
    {"ZEMUNISelectUnderCmd", "TitleCmd", false},
    {"ZEMUNISelectUnderCmd", "PanelTitle", true},
    {"ZEMUNISelectUnderCmd", "NoChildren.Title", false},
    {"ZEMUNISelectUnderCmd", "NoChildren.Text", false},
    {"ZEMUNISelectUnderCmd", "InvalidCriteria.Text", false},
    {"ZEMUNISelectUnderDlg", "ObjectType", false},
    {"ZEMUNISelectUnderDlg", "ExtensionType", false},
    {"ZEMUNISelectUnderDlg", "Attributes", false},
    {"ZEMUNISelectUnderDlg", "AttributeValue", false},
    {"ZEMUNISelectUnderDlg", "InvertCriteria", false},
    {"ZEMUNISelectUnderDlg", "KeepSelection", false},
    {"ZEMUNISelectUnderDlg", "NbObjectSelected", true},
    {"ZEMUNISelectUnderDlg", "CenterOnFirst.ShortHelp", false},
    {"ZEMUNISelectUnderDlg", "CenterOnPrevious.ShortHelp", false},
    {"ZEMUNISelectUnderDlg", "CenterOnValue.ShortHelp", false},
    {"ZEMUNISelectUnderDlg", "CenterOnNext.ShortHelp", false},
    {"ZEMUNISelectUnderDlg", "CenterOnLast.ShortHelp", false},
    {"ZEMUNISelectUnderDlg", "HiddenMatches", true, true},
    {"ZEMUNISelectUnderDlg", "HiddenMatchesOneNode", true},
    {"ZEMUNISelectUnderDlg", "RevealHidden", true},
    {"ZEMUNISelectUnderDlg", "CountOutOfDate", false},
    {"ZEMUNISelectUnderDlg", "ApplyAgain", false},
    {"ZEMUNISelectUnderDlg", "Preview", true},
    {"ZEMUNISelectUnderDlg", "PreviewAtLeast", true},
    {"ZEMUNISelectUnderDlg", "PreviewHidden", true},
    {"ZEMUNISelectUnderDlg", "PreviewCounting", false},
    {"ZEMUNISelectUnderDlg", "TreeNodeItem", false},
    {"ZEMUNISelectUnderDlg", "NoExtensionItem", false},
    {"ZEMUNISelectUnderDlg", "DisplayNameAttribute", false},
    {"ZEMUNISelectUnderDlg", "GenericType.Attr.Title", false},
    {"ZEMUNISelectUnderDlg", "Sep.Title", false},
    {"ZEMUNISelectUnderDlg", "EmptyString.Title", false},
    {"ZEMUNISelectUnderDlg", "DateToday", false},
    {"ZEMUNISelectUnderDlg", "DateBefore", false},
    {"ZEMUNISelectUnderDlg", "DateAfter", false},
    {"ZEMUNISelectUnderDlg", "DateOther", false},
    {"ZEMImmAttributeBasicFrame", "TRUE", false},
    {"ZEMImmAttributeBasicFrame", "FALSE", false},
};

// Leads to the catalogues in the source tree, beside the test data folder. Without the variable
// the path is relative to the working directory.
std::string SourceCatalogPath(const std::string& catalog) {
  const char* tests = std::getenv("SELECTUNDER_TEST_DATA");
  return std::string(tests ? tests : ".") + "/../resources/msg/en/" + catalog + ".msg";
}

TEST(ShippedCatalogues, HoldEveryKeyTheModuleUsesWithARealText) {
  std::map<std::string, std::set<std::string>> keysByCatalog;
  // Grouped by catalogue so that each file's keys can be compared with the whole set asked for
  // from it.
  for (const ShippedKey& k : kShippedKeys) keysByCatalog[k.catalog].insert(k.key);

  for (const auto& [catalog, keys] : keysByCatalog) {
    std::ifstream in(SourceCatalogPath(catalog), std::ios::binary);
    // Ends the test when a file cannot be opened, so the second loop can open the same files
    // without checking again.
    ASSERT_TRUE(in) << SourceCatalogPath(catalog);
    std::stringstream content;
    content << in.rdbuf();
    ZEMMsgCatalog::Entries entries;
    std::vector<std::string> problems;
    EXPECT_EQ(ZEMMsgCatalog::ParseCatalog(content.str(), entries, &problems), 0) << catalog;
    for (const std::string& problem : problems) ADD_FAILURE() << catalog << ": " << problem;
    for (const auto& [key, text] : entries)
      EXPECT_TRUE(keys.count(key)) << catalog << " has a key nobody asks for: " << key;
  }

  for (const ShippedKey& k : kShippedKeys) {
    std::ifstream in(SourceCatalogPath(k.catalog), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    ZEMMsgCatalog::Entries entries;
    // Problems are not collected here, as the first loop has already reported them.
    ZEMMsgCatalog::ParseCatalog(content.str(), entries);
    auto found = entries.find(k.key);
    ASSERT_NE(found, entries.end()) << k.catalog << " lacks " << k.key;
    const QString& text = found->second.Qt();
    EXPECT_FALSE(text.trimmed().isEmpty()) << k.key;
    // Catches a text left as a copy of its key. The comparison is case-sensitive, so "True" passes
    // for the key TRUE.
    EXPECT_NE(text, QString::fromUtf8(k.key)) << k.key << " reads as its key";
    // Substitution reports neither mismatch: without "%1" the value would silently be left out,
    // and an unexpected "%1" would be shown to the user.
    EXPECT_EQ(text.contains(QLatin1String("%1")), k.takesParameter) << k.key;
    EXPECT_EQ(text.contains(QLatin1String("%2")), k.takesSecond) << k.key;
  }
}

TEST_F(MsgCatalog, ShippedTextsAreFoundBesideTheHostLibrary) {
  // Without the override, the build tree's share/selectunder is the place, as installed.
  _Env.Unset("SELECTUNDER_RESOURCES");
  EXPECT_EQ(Message("ZEMUNISelectUnderCmd", "NoChildren.Text", ""),
            U("No children to search under the picked node.\n"
              "Expand the node in the tree, or pick a node that has children."));
  // The default differs from the expected text in case only, so getting "True" proves that it came
  // from the catalogue.
  EXPECT_EQ(Message("ZEMImmAttributeBasicFrame", "TRUE", "TRUE"), U("True"));
  ZEMUnicodeString count[] = {U("3")};
  EXPECT_EQ(
      ZEMMsgCatalog::BuildMessage("ZEMUNISelectUnderDlg", "NbObjectSelected", count, 1, U("")),
      U("Objects selected: 3"));
}

}  // namespace

namespace {

// The search goes from the key with ".one" or ".other", to the plain key, to the default of the
// matching form. Only 1 takes the singular here; 0 takes "other", as in "0 objects selected". A
// null key goes straight to the defaults.
TEST_F(MsgCatalog, ACountTakesItsPluralFormWithThePlainKeyAndTheDefaultsBehind) {
  WriteCatalog("en", "Cat",
               "Sel.one = \"%1 object selected\";\nSel.other = \"%1 objects selected\";\n"
               "Plain = \"Count: %1\";\n");
  auto count = [](const char* key, std::int64_t n) {
    return ZEMMsgCatalog::BuildCountMessage("Cat", key, n, U("%1 thing"), U("%1 things"));
  };
  const struct {
    const char* key;
    std::int64_t n;
    const char* expected;
  } cases[] = {
      {"Sel", 1, "1 object selected"},   {"Sel", 23, "23 objects selected"},
      {"Sel", 0, "0 objects selected"},  {"Plain", 1, "Count: 1"},
      {"Plain", 7, "Count: 7"},          {"Missing", 1, "1 thing"},
      {"Missing", 2, "2 things"},        {nullptr, 1, "1 thing"},
  };
  for (const auto& c : cases) EXPECT_EQ(count(c.key, c.n), U(c.expected)) << (c.key ? c.key : "null") << " " << c.n;
  // Only one form written: the other count falls back to the plain key or the default.
  WriteCatalog("en", "Half", "Half.one = \"one item\";\nHalf = \"%1 items\";\n");
  // Makes sure the lookups below read the files as they now are on disk.
  ZEMMsgCatalog::ClearCache();
  EXPECT_EQ(ZEMMsgCatalog::BuildCountMessage("Half", "Half", 1, U("x"), U("y")), U("one item"));
  // "Half.other" does not exist, so 4 uses the plain "Half" and gives "4 items"; neither the
  // singular form nor the default "y" is taken.
  EXPECT_EQ(ZEMMsgCatalog::BuildCountMessage("Half", "Half", 4, U("x"), U("y")), U("4 items"));
}

}  // namespace

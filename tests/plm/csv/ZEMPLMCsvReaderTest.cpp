// The CSV bill-of-materials reader: each level notation and the parent/child form, the record
// layer's separators, quotes, byte order mark and line ends, shared parts, the kinds found
// from the values, and the message for every kind of bad input. Each case is read into a
// repository file and opened in a session, whose tree and values are checked.
#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMTypeH.h"
#include "host/plm/ZEMPLMTypeId.h"
#include "host/plm/csv/ZEMPLMCsvReader.h"
#include "tests/plm/ZEMPLMTestSupport.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

ZEMBaseUnknown_var Related(ZEMBaseUnknown* node, bool reference) {
  auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node);
  ZEMBaseUnknown_var object;
  if (occurrence)
    reference ? occurrence->GetSecondRelatedObject(object)
              : occurrence->GetFirstRelatedObject(object);
  return object;
}

std::string TypeName(ZEMBaseUnknown* object) {
  auto component = ZEMQueryVar<ZEMIPLMComponent>(object);
  if (!component) return "<none>";
  ZEMPLMTypeH handle(component.get(), ZEMPLMRepositoryName_Null);
  ZEMPLMTypeId id;
  handle.GetPLMTypeId(id);
  return id.GetName().Std();
}

// "id=value,id=value" in attribute order.
std::string Values(ZEMBaseUnknown* object) {
  auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(object);
  if (!entity) return "";
  ZEMListValZEMUnicodeString names, values;
  entity->ListAttributeValues(names, values);
  std::string text;
  for (int i = 1; i <= names.Size(); ++i)
    text += (i > 1 ? "," : "") + names[i].ToUtf8() + "=" + values[i].ToUtf8();
  return text;
}

// One line per node, indented by depth: "label <Type> {reference values} [instance values]".
void Describe(ZEMBaseUnknown* node, int depth, std::string& out) {
  ZEMBaseUnknown_var reference = Related(node, true), instance = Related(node, false);
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + Label(node) + " <" +
         TypeName(reference) + "> {" + Values(reference) + "}";
  if (instance) out += " [" + Values(instance) + "]";
  out += "\n";
  for (auto& child : Children(node)) Describe(child, depth + 1, out);
}

class CsvReader : public ZEMLeakCheckedTest {
 protected:
  void TearDown() override {
    CloseSession();
    ZEMLeakCheckedTest::TearDown();
  }
  void CloseSession() {
    _Root = nullptr;
    if (_pSession) {
      _pSession->Close();
      _pSession->Release();
      _pSession = nullptr;
    }
  }
  // Reads the text as the file "case.csv" into a repository and opens it; the message when
  // it is refused ("" when it opened), the warnings in _Warnings.
  std::string Open(const std::string& text, ZEMPLMCsvOptions options = {}) {
    CloseSession();
    _Warnings.clear();
    QString csv = ScratchPath("case.csv"), db = ScratchPath("case.db");
    QFile file(csv);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    ZEMUnicodeString error;
    if (!ZEMPLMCsvReader::ImportToFile(csv, db, options, error, &_Warnings)) {
      EXPECT_FALSE(QFile::exists(db));
      QFile::remove(csv);
      // Messages name the file as given; the cases compare them without the folder.
      std::string message = error.ToUtf8();
      std::string folder = csv.left(csv.lastIndexOf('/') + 1).toStdString();
      return message.rfind(folder, 0) == 0 ? message.substr(folder.size()) : message;
    }
    QFile::remove(csv);
    EXPECT_EQ(ZEMPLMSession::Open(db, _pSession, error), S_OK) << error.ToUtf8();
    QFile::remove(db);
    if (!_pSession) return "session: " + error.ToUtf8();
    EXPECT_EQ(_pSession->GetRootNode(_Root), S_OK);
    return "";
  }
  std::string Tree() {
    std::string out;
    if (_Root) Describe(_Root, 0, out);
    return out;
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    std::string folder = ScratchPath("").toStdString();
    for (const std::string& w : _Warnings)
      texts.push_back(w.rfind(folder, 0) == 0 ? w.substr(folder.size()) : w);
    return texts;
  }
  AttrTypes KindOf(const char* type, const char* attribute) {
    ZEMPLMType* t = _pSession->GetDictionary()->FindType(ZEMString(type));
    ZEMPLMAttribute* a = t ? t->FindAttribute(ZEMString(attribute)) : nullptr;
    AttrTypes kind = AttrType_String;
    if (!a)
      ADD_FAILURE() << "no attribute " << attribute << " on " << type;
    else
      a->GetAttributeType(kind);
    return kind;
  }

  ZEMPLMSession* _pSession = nullptr;  // counted
  ZEMBaseUnknown_var _Root;
  std::vector<std::string> _Warnings;
};

struct TreeCase {
  const char* What;
  std::string Text;
  std::string Tree;
};

TEST_F(CsvReader, ReadsEachNotationAndRecordForm) {
  const TreeCase cases[] = {
      {"levels from 0, commas, a shared part",
       "Level,Part Number,Description,Qty\n0,A,Top,1\n1,B,Bolt,4\n1,C,Frame,1\n2,B,Bolt,2\n",
       "Top <Assembly> {Part number=A,Description=Top}\n"
       "  Bolt <Part> {Part number=B,Description=Bolt} [Qty=4]\n"
       "  Frame <Assembly> {Part number=C,Description=Frame} [Qty=1]\n"
       "    Bolt <Part> {Part number=B,Description=Bolt} [Qty=2]\n"},
      {"levels from 1, semicolons, decimal comma",
       "Lvl;P/N;Name;Quantity\n1;A;Top;1\n2;B;Bolt;2,5\n2;C;Nut;1\n",
       "Top <Assembly> {Part number=A,Name=Top}\n"
       "  Bolt <Part> {Part number=B,Name=Bolt} [Quantity=2.5]\n"
       "  Nut <Part> {Part number=C,Name=Nut} [Quantity=1]\n"},
      {"outline numbers, tabs",
       "Level\tItem Number\tName\n1\tA\tTop\n1.1\tB\tFrame\n1.1.1\tC\tTube\n1.2\tD\tFork\n",
       "Top <Assembly> {Part number=A,Name=Top}\n"
       "  Frame <Assembly> {Part number=B,Name=Frame} [ ]\n"
       "    Tube <Part> {Part number=C,Name=Tube} [ ]\n"
       "  Fork <Part> {Part number=D,Name=Fork} [ ]\n"},
      {"dots before the level", "Level,Number\n0,A\n.1,B\n..2,C\n.1,D\n",
       "A <Assembly> {Part number=A}\n  B <Assembly> {Part number=B} [ ]\n    C <Part> {Part "
       "number=C} [ ]\n"
       "  D <Part> {Part number=D} [ ]\n"},
      {"several top rows under a root named after the file", "Level,Item\n1,A\n2,B\n1,C\n",
       "case.csv <Assembly> {Name=case.csv}\n  A <Assembly> {Part number=A} [ ]\n    B <Part> "
       "{Part number=B} [ ]\n"
       "  C <Part> {Part number=C} [ ]\n"},
      {"quotes: separators, doubled quotes and a line break inside",
       "Level,Part Number,Description\n0,\"P,1\",\"two\nlines, \"\"quoted\"\"\"\n1,  B  ,\" spaced "
       "\"\n",
       "two\nlines, \"quoted\" <Assembly> {Part number=P,1,Description=two\nlines, \"quoted\"}\n"
       "   spaced  <Part> {Part number=B,Description= spaced } [ ]\n"},
      {"byte order mark and Windows line ends", "\xEF\xBB\xBFLevel,Item\r\n0,A\r\n\r\n1,B\r\n",
       "A <Assembly> {Part number=A}\n  B <Part> {Part number=B} [ ]\n"},
      {"blank rows and trailing separators", "Level,Item,,\n\n0,A,,\n,,,\n1,B,,\n",
       "A <Assembly> {Part number=A}\n  B <Part> {Part number=B} [ ]\n"},
      {"parent/child list with a top row",
       "Parent,Child,Qty,Description\n,TOP,,Top\nTOP,X,2,Ex\nTOP,Y,1,Why\nY,X,3,Ex\n",
       "Top <Assembly> {Part number=TOP,Description=Top}\n"
       "  Ex <Part> {Part number=X,Description=Ex} [Qty=2]\n"
       "  Why <Assembly> {Part number=Y,Description=Why} [Qty=1]\n"
       "    Ex <Part> {Part number=X,Description=Ex} [Qty=3]\n"},
      {"parent/child list whose top is only a parent",
       "Child;Parent;Reference Designator\nB;A;R1\nC;A;\nB;C;R2 R3\n",
       "A <Assembly> {Part number=A}\n"
       "  B <Part> {Part number=B} [Reference designator=R1]\n"
       "  C <Assembly> {Part number=C} [ ]\n"
       "    B <Part> {Part number=B} [Reference designator=R2 R3]\n"},
      {"parent/child list with two tops", "Parent,Child\nA,B\nC,D\n",
       "case.csv <Assembly> {Name=case.csv}\n  A <Assembly> {Part number=A} [ ]\n    B <Part> "
       "{Part number=B} [ ]\n"
       "  C <Assembly> {Part number=C} [ ]\n    D <Part> {Part number=D} [ ]\n"},
      {"a shared assembly whose rows are listed at its first use only",
       "Level,Item\n0,A\n1,C\n2,X\n1,B\n2,C\n",
       "A <Assembly> {Part number=A}\n  C <Assembly> {Part number=C} [ ]\n    X <Part> {Part "
       "number=X} [ ]\n"
       "  B <Assembly> {Part number=B} [ ]\n    C <Assembly> {Part number=C} [ ]\n"},
      {"labels repeated among siblings are numbered",
       "Level,Item,Name\n0,A,Top\n1,B,Bolt\n1,C,Bolt\n1,B,Bolt\n1,D,Nut\n",
       "Top <Assembly> {Part number=A,Name=Top}\n  Bolt.1 <Part> {Part number=B,Name=Bolt} [ ]\n"
       "  Bolt.2 <Part> {Part number=C,Name=Bolt} [ ]\n  Bolt.3 <Part> {Part number=B,Name=Bolt} [ "
       "]\n"
       "  Nut <Part> {Part number=D,Name=Nut} [ ]\n"},
      {"the label falls back to the description, then the part number",
       "Level,Item,Name,Description\n0,A,,Top\n1,B,,\n",
       "Top <Assembly> {Part number=A,Description=Top}\n  B <Part> {Part number=B} [ ]\n"},
      {"a shared part takes a value a later row gives first",
       "Level,Item,Description\n0,A,\n1,B,\n1,B,Bolt\n",
       "A <Assembly> {Part number=A}\n  Bolt.1 <Part> {Part number=B,Description=Bolt} [ ]\n"
       "  Bolt.2 <Part> {Part number=B,Description=Bolt} [ ]\n"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(Open(c.Text), "");
    // The session lists no value for an instance without any: "[ ]" stands for "[]".
    std::string expected = c.Tree;
    for (std::size_t at; (at = expected.find("[ ]")) != std::string::npos;)
      expected.replace(at, 3, "[]");
    EXPECT_EQ(Tree(), expected);
    EXPECT_EQ(Warnings(), std::vector<std::string>());
  }
}

TEST_F(CsvReader, SharedPartIsOneObject) {
  ASSERT_EQ(Open("Level,Item,Name,Qty\n0,A,Top,\n1,B,Bolt,4\n1,C,Frame,1\n2,B,Bolt,2\n"), "");
  ZEMBaseUnknown_var first = Child(_Root, "Bolt"), frame = Child(_Root, "Frame");
  ASSERT_TRUE(first && frame);
  ZEMBaseUnknown_var second = Child(frame, "Bolt");
  ASSERT_TRUE(second);
  EXPECT_EQ(Related(first, true), Related(second, true));
  EXPECT_NE(Related(first, false), Related(second, false)) << "each use has its own instance";
  EXPECT_EQ(Values(Related(first, false)), "Qty=4");
  EXPECT_EQ(Values(Related(second, false)), "Qty=2");
}

TEST_F(CsvReader, ConflictingValuesOfASharedPartAreReported) {
  const std::string text =
      "Level,Item,Description,Weight\n0,A,Top,\n1,B,Bolt,2\n1,B,Screw,2\n1,B,Bolt,3\n";
  ASSERT_EQ(Open(text), "");
  EXPECT_EQ(Warnings(),
            (std::vector<std::string>{"case.csv:4: warning: part \"B\" has \"Description\" "
                                      "\"Screw\" here but \"Bolt\" on line 3; "
                                      "the first is kept",
                                      "case.csv:5: warning: part \"B\" has \"Weight\" \"3\" here "
                                      "but \"2\" on line 3; the first is "
                                      "kept"}));
  EXPECT_EQ(Values(Related(Child(_Root, "Bolt.3"), true)),
            "Part number=B,Description=Bolt,Weight=2");
  ZEMPLMCsvOptions strict;
  strict.Strict = true;
  EXPECT_EQ(Open(text, strict),
            "case.csv:4:3: part \"B\" has \"Description\" \"Screw\" here but \"Bolt\" on line 3; "
            "the first is kept "
            "(refused in strict mode)");
}

TEST_F(CsvReader, KindsAreFoundFromTheValues) {
  // Dates without a zone are the local clock's: New York is 5 h behind UTC in these days.
  ZEMScopedEnv zone;
  zone.Set("TZ", "America/New_York");
  ASSERT_EQ(Open("Level,Item,Released,Approved,Purchased,Tick,Count,Weight,Code,Note,Empty\n"
                 "0,A,2024-03-01,01/03/2024,yes,x,12,1.5,007,1,\n"
                 "1,B,2024-03-02T12:30:00Z,31.12.2023,No,,-3,2,10,a,\n"
                 "1,C,,29-02-2024,Y,X,+4,\"1,25\",,,\n"),
            "");
  EXPECT_EQ(KindOf("Product", "Released"), AttrType_Date);
  EXPECT_EQ(KindOf("Product", "Approved"), AttrType_Date);
  EXPECT_EQ(KindOf("Product", "Purchased"), AttrType_Boolean);
  EXPECT_EQ(KindOf("Product", "Tick"), AttrType_Boolean);
  EXPECT_EQ(KindOf("Product", "Count"), AttrType_Integer);
  EXPECT_EQ(KindOf("Product", "Weight"), AttrType_Real);
  EXPECT_EQ(KindOf("Product", "Code"), AttrType_String) << "a leading zero keeps a code a text";
  EXPECT_EQ(KindOf("Product", "Note"), AttrType_String);
  EXPECT_EQ(KindOf("Product", "Empty"), AttrType_String);
  EXPECT_EQ(Values(Related(_Root, true)),
            "Part "
            "number=A,Released=1709269200,Approved=1709269200,Purchased=true,Tick=true,Count=12,"
            "Weight=1.5,"
            "Code=007,Note=1");
  EXPECT_EQ(Values(Related(Child(_Root, "B"), true)),
            "Part "
            "number=B,Released=1709382600,Approved=1703998800,Purchased=false,Tick=false,Count=-3,"
            "Weight=2,"
            "Code=10,Note=a");
  EXPECT_EQ(Values(Related(Child(_Root, "C"), true)),
            "Part number=C,Approved=1709182800,Purchased=true,Tick=true,Count=4,Weight=1.25");
}

TEST_F(CsvReader, DayMonthYearThatIsNoDateIsText) {
  ASSERT_EQ(Open("Level,Item,When\n0,A,31/02/2024\n1,B,01/03/2024\n"), "");
  EXPECT_EQ(KindOf("Product", "When"), AttrType_String);
  EXPECT_EQ(Values(Related(_Root, true)), "Part number=A,When=31/02/2024");
}

struct BadCase {
  const char* What;
  std::string Text;
  std::string Message;
};

TEST_F(CsvReader, BadInputIsRefusedWithLineAndColumn) {
  const BadCase cases[] = {
      {"empty file", "", "case.csv:1:1: the file has no header row"},
      {"header only", "Level,Item\n", "case.csv:1:1: the file has no rows below its header"},
      {"no structure columns", "Name,Qty\nA,1\n",
       "case.csv:1:1: the header names no level column (\"Level\", \"Lvl\") and no \"Parent\" and "
       "\"Child\" columns"},
      {"no item column", "Level,Name\n0,A\n",
       "case.csv:1:1: the header names no item column (\"Part Number\", \"Item\", \"Number\", "
       "\"Item Number\", \"P/N\")"},
      {"a header twice", "Level,Item,Qty,QTY\n0,A,1,1\n",
       "case.csv:1:4: column \"QTY\" repeats column 3"},
      {"two headers for one attribute", "Level,Item,Description,Desc\n0,A,a,b\n",
       "case.csv:1:4: column \"Desc\" gives the same attribute as column 3"},
      {"a level that jumps by two", "Level,Item\n0,A\n1,B\n3,C\n",
       "case.csv:4:1: level 3 follows level 1: a row is at most one level below the row before it"},
      {"the jump counted after a line break in quotes", "Level,Item,Name\n0,A,\"x\r\ny\"\n2,B,z\n",
       "case.csv:4:1: level 2 follows level 0: a row is at most one level below the row before it"},
      {"a field's line is where it starts", "Level,Item\r0,A\r\"1\r\r\",B\r",
       "case.csv:3:1: level \"1\r\r\" is not a number"},
      {"lines that end with a lone CR", "Level,Item\r0,A\r\r2,B\r",
       "case.csv:4:1: level 2 follows level 0: a row is at most one level below the row before it"},
      {"a first row too deep", "Level,Item\n2,A\n",
       "case.csv:2:1: the first row is at level 2; a structure starts at level 0 or 1"},
      {"a level above the top", "Level,Item\n1,A\n2,B\n0,C\n",
       "case.csv:4:1: level 0 is above the first row's level 1"},
      {"a level that is no number", "Level,Item\n0,A\nx,B\n",
       "case.csv:3:1: level \"x\" is not a number"},
      {"an empty level", "Level,Item\n0,A\n,B\n", "case.csv:3:1: empty level"},
      {"an outline number with a gap", "Level,Item\n1,A\n1.1,B\n1..2,C\n",
       "case.csv:4:1: level \"1..2\" is not an outline number such as 1.2.3"},
      {"an empty item", "Level,Item,Name\n0,A,a\n1,,b\n",
       "case.csv:3:2: empty item: a row needs a part number"},
      {"an empty child", "Parent,Child\nA,\n",
       "case.csv:2:2: empty child: a row needs a part number"},
      {"a missing parent", "Parent,Child\n,A\nA,B\nZ,C\n",
       "case.csv:4:1: parent \"Z\" is missing: it is no row's child and no top row"},
      {"a list without a top", "Parent,Child\nA,B\nB,A\n",
       "case.csv:2:1: the list has no top: every parent is also a child (the rows make a cycle)"},
      {"a part containing itself", "Parent,Child\nT,A\nA,B\nB,A\n",
       "case.csv:4:2: part \"A\" contains itself"},
      {"a cycle apart from the top", "Parent,Child\nT,A\nB,C\nC,B\n",
       "case.csv:3:1: parent \"B\" is below no top (the rows make a cycle)"},
      {"a quote left open", "Level,Item,Name\n0,A,a\n1,B,\"open\n1,C,x\n",
       "case.csv:3:3: a quoted field is not closed before the end of the file"},
      {"a quote left open at the start of a row", "Level,Item\n0,A\n\n\"1,B\n",
       "case.csv:4:1: a quoted field is not closed before the end of the file"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Open(c.Text), c.Message);
  }
}

TEST_F(CsvReader, LimitsAreRefusedWithThePlace) {
  ZEMPLMCsvOptions options;
  options.MaxDepth = 2;
  EXPECT_EQ(Open("Level,Item\n0,A\n1,B\n2,C\n", options),
            "case.csv:4:1: the structure is deeper than 2 levels");
  EXPECT_EQ(Open("Parent,Child\nA,B\nB,C\n", options),
            "case.csv:3:2: the structure is deeper than 2 levels");
  // Each level uses the next one twice: the tree doubles at every level.
  options = {};
  options.MaxNodes = 20;
  EXPECT_EQ(Open("Parent,Child\nA,B\nA,B\nB,C\nB,C\nC,D\nC,D\nD,E\nD,E\n", options),
            "case.csv:9:2: the structure has more than 20 nodes");
  options.MaxNodes = 31;
  EXPECT_EQ(Open("Parent,Child\nA,B\nA,B\nB,C\nB,C\nC,D\nC,D\nD,E\nD,E\n", options), "");
}

struct WarningCase {
  const char* What;
  std::string Text;
  std::string Warning;  // without "case.csv:"
  std::string Tree;
  std::string Refusal;  // in strict mode, without "case.csv:"
};

TEST_F(CsvReader, DoubtfulInputIsReadWithAWarningAndRefusedWhenStrict) {
  const WarningCase cases[] = {
      {"a quote inside an unquoted field", "Level,Item,Name\n0,A,12\" screen\n",
       "2: warning: a quote inside a field that is not quoted, or text after a closing quote; read "
       "as written",
       "12\" screen <Part> {Part number=A,Name=12\" screen}\n",
       "2:3: a quote inside a field that is not quoted, or text after a closing quote; read as "
       "written (refused in "
       "strict mode)"},
      {"text that is not UTF-8", "Level,Item,Name\n0,A,Caf\xE9\n1,B,\x80uro\n",
       "2: warning: the text is not UTF-8; read as Windows-1252 (and 1 more field)",
       "Caf\xC3\xA9 <Assembly> {Part number=A,Name=Caf\xC3\xA9}\n  \xE2\x82\xACuro <Part> {Part "
       "number=B,Name=\xE2\x82\xACuro} []\n",
       "2:3: the text is not UTF-8; read as Windows-1252 (and 1 more field) (refused in strict "
       "mode)"},
      {"more fields than the header", "Level,Item\n0,A\n1,B,extra\n",
       "3: warning: the row has more fields than the header; the extra ones are ignored",
       "A <Assembly> {Part number=A}\n  B <Part> {Part number=B} []\n",
       "3:3: the row has more fields than the header; the extra ones are ignored (refused in "
       "strict mode)"},
      {"a shared assembly with other children at another use",
       "Level,Item\n0,A\n1,C\n2,X\n1,C\n2,Y\n",
       "5: warning: part \"C\" has other children here than on line 3",
       "A <Assembly> {Part number=A}\n  C.1 <Assembly> {Part number=C} []\n    X <Part> {Part "
       "number=X} []\n"
       "  C.2 <Assembly> {Part number=C} []\n    Y <Part> {Part number=Y} []\n",
       "5:2: part \"C\" has other children here than on line 3 (refused in strict mode)"},
      {"a title above the header",
       "Bill of materials for A;;\nprinted 2024-01-05\n\nLevel;Item\n0;A\n",
       "1: warning: the rows above the header on line 4 are skipped", "A <Part> {Part number=A}\n",
       "1:1: the rows above the header on line 4 are skipped (refused in strict mode)"},
      {"values under no header", "Level,Item,\n0,A,x\n",
       "1: warning: column 3 has no header; it is ignored", "A <Part> {Part number=A}\n",
       "1:3: column 3 has no header; it is ignored (refused in strict mode)"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(Open(c.Text), "");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"case.csv:" + c.Warning});
    EXPECT_EQ(Tree(), c.Tree);
    ZEMPLMCsvOptions strict;
    strict.Strict = true;
    EXPECT_EQ(Open(c.Text, strict), "case.csv:" + c.Refusal);
  }
}

// The direct writing gives the repository that importing the reader's JSON document gives.
TEST_F(CsvReader, DirectImportEqualsTheJsonDocumentsImport) {
  const std::string texts[] = {
      "Level,Item,Name,Qty,Released,Tick\n0,A,Top,1,2024-01-01,x\n1,B,Bolt,4,,\n1,C,Frame,1,01.02."
      "2024,x\n2,B,Bolt,2,,\n"
      "2,D,Bolt,1,,\n",
      "Parent,Child,Qty,Reference designator\nA,B,1,R1\nA,C,2,\nC,B,3,R2\nE,F,1,\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ZEMPLMCsvOptions options;
    nlohmann::json document;
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMCsvReader::ReadText(text, "case.csv", options, document, error, nullptr))
        << error.ToUtf8();
    EXPECT_EQ(document["document"], "case.csv");
    auto viaJson = ZEMPLMRepositoryFactory::CreateInMemory(error);
    auto direct = ZEMPLMRepositoryFactory::CreateInMemory(error);
    ASSERT_TRUE(viaJson && direct);
    ASSERT_TRUE(ZEMPLMJsonImport::ImportText(document.dump(), "case.json", *viaJson, error))
        << error.ToUtf8();
    ASSERT_TRUE(ZEMPLMCsvReader::ImportText(text, "case.csv", options, *direct, error, nullptr))
        << error.ToUtf8();
    ASSERT_TRUE(viaJson->Commit(error) && direct->Commit(error)) << error.ToUtf8();
    std::string fromJson, fromDirect;
    ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*viaJson, fromJson, error)) << error.ToUtf8();
    ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*direct, fromDirect, error)) << error.ToUtf8();
    EXPECT_EQ(fromDirect, fromJson);
    EXPECT_NE(fromJson.find("\"Part number\""), std::string::npos);
  }
}

TEST_F(CsvReader, DocumentDeclaresTheProductTypesAndSharesParts) {
  nlohmann::json document;
  ZEMUnicodeString error;
  ASSERT_TRUE(
      ZEMPLMCsvReader::ReadText("Level,Item,Released,Qty\n0,A,2024-01-01,1\n1,B,,2\n1,B,,3\n",
                                "folder/bom.csv", {}, document, error, nullptr))
      << error.ToUtf8();
  EXPECT_EQ(document["document"], "bom.csv");
  auto names = [](const nlohmann::json& attributes) {
    std::vector<std::string> list;
    for (const auto& a : attributes)
      list.push_back(a["id"].get<std::string>() + ":" + a["kind"].get<std::string>());
    return list;
  };
  const nlohmann::json& types = document["types"];
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types[0]["name"], "Product");
  EXPECT_EQ(types[0]["super"], "PLMCoreReference");
  EXPECT_EQ(types[0]["abstract"], true);
  EXPECT_EQ(names(types[0]["attributes"]),
            (std::vector<std::string>{"Part number:string", "Name:string", "Description:string",
                                      "Released:date"}));
  EXPECT_EQ(types[1]["name"], "Part");
  EXPECT_EQ(types[1]["super"], "Product");
  EXPECT_EQ(types[2]["name"], "Assembly");
  EXPECT_EQ(types[2]["super"], "Product");
  EXPECT_EQ(types[3]["name"], "Component");
  EXPECT_EQ(types[3]["super"], "PLMCoreInstance");
  EXPECT_EQ(names(types[3]["attributes"]),
            (std::vector<std::string>{"Instance id:string", "Instance name:string",
                                      "Reference designator:string", "Qty:integer"}));
  const nlohmann::json& root = document["root"];
  EXPECT_FALSE(root.contains("instance"));
  EXPECT_EQ(root["reference"]["type"], "Assembly");
  EXPECT_FALSE(root["reference"].contains("id")) << "an object used once needs no id";
  ASSERT_EQ(root["children"].size(), 2u);
  EXPECT_EQ(root["children"][0]["reference"]["id"], "B");
  EXPECT_EQ(root["children"][1]["reference"], "B");
  EXPECT_EQ(root["children"][1]["instance"]["attrs"]["Qty"], "3");
}

TEST_F(CsvReader, MissingFileIsNamed) {
  ZEMUnicodeString error;
  auto repository = ZEMPLMRepositoryFactory::New({}, {}, error);
  ASSERT_TRUE(repository);
  std::vector<std::string> warnings;
  QString path = ScratchPath("absent.csv");
  EXPECT_FALSE(ZEMPLMCsvReader::ImportToMemory(path, {}, *repository, error, &warnings));
  EXPECT_EQ(error.ToUtf8().rfind(path.toStdString() + ": cannot read the file", 0), 0u)
      << error.ToUtf8();
  EXPECT_FALSE(repository->IsOpen());
}

}  // namespace

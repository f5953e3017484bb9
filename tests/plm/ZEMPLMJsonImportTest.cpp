// The JSON exchange format: the sample's round trip, the sample's features, and the
// messages for wrong input.
#include "host/plm/ZEMPLMJsonImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "tests/plm/ZEMPLMTestSupport.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using nlohmann::json;

// Gives the tests two ways in: a JSON file parsed for comparison, and a text imported into a
// repository in memory of which only the error message is of interest.
class JsonFormat : public ZEMLeakCheckedTest {
 protected:
  // Parsed documents are compared rather than texts, so spacing and the order of keys within an
  // object do not matter, while the order within arrays does.
  static json Read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return json::parse(file.readAll().toStdString());
  }
  // Answers an empty text when the import succeeds and the message when it is refused, so accepted
  // input is checked by comparing with "". The name "case.json" is what the importer puts in front
  // of its messages.
  static std::string Import(const std::string& text) {
    ZEMUnicodeString error;
    auto repository = ZEMPLMRepositoryFactory::CreateInMemory(error);
    EXPECT_TRUE(repository);
    if (!repository || ZEMPLMJsonImport::ImportText(text, "case.json", *repository, error)) return "";
    return error.ToUtf8();
  }
};

TEST_F(JsonFormat, ImportThenExportGivesTheSampleBack) {
  QString db = ScratchPath("roundtrip.db"), out = ScratchPath("roundtrip.json");
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), db, error)) << error.ToUtf8();
  // The import must not leave its ".part" file beside the finished database.
  EXPECT_FALSE(QFile::exists(db + ".part"));
  ASSERT_TRUE(ZEMPLMJsonExport::ExportToFile(db, out, error)) << error.ToUtf8();
  EXPECT_EQ(Read(out), Read(SamplePath()));
}

TEST_F(JsonFormat, SampleShowsEveryFeature) {
  json sample = Read(SamplePath());
  int nodes = 0, reps = 0, fakes = 0, components = 0, plain = 0, hidden = 0, shared = 0;
  // Counts node kinds over the whole tree by adding the truth of each test as 0 or 1. A
  // std::function is needed because the lambda calls itself.
  std::function<void(const json&)> walk = [&](const json& n) {
    ++nodes;
    reps += n.contains("rep");
    fakes += n.contains("identifies");
    components += n.contains("component");
    // A plain node carries none of the four fields that would make it an occurrence, a
    // representation, a component or a node identifying another.
    plain += !n.contains("reference") && !n.contains("rep") && !n.contains("component") && !n.contains("identifies");
    // A missing "navigable" means true, so only nodes that say false are counted as hidden.
    hidden += n.value("navigable", true) ? 0 : 1;
    // A reference written as a text is the id of an object described elsewhere, while an object in
    // its place describes it on the spot. Only the first form is counted as shared.
    shared += n.contains("reference") && n["reference"].is_string();
    // A node without children yields an empty array, which ends the recursion there.
    for (const json& c : n.value("children", json::array())) walk(c);
  };
  walk(sample["root"]);
  EXPECT_GE(nodes, 150);
  EXPECT_LE(nodes, 400);
  EXPECT_GT(reps, 0);
  EXPECT_GT(fakes, 0);
  EXPECT_GT(components, 0);
  EXPECT_GT(plain, 0);
  EXPECT_GT(hidden, 0);
  EXPECT_GT(shared, 0);
  std::set<std::string> kinds, names, features;
  for (const json& t : sample["types"]) {
    names.insert(t["name"]);
    if (t.contains("extensions")) features.insert("extensions");
    if (t.value("lazy", false)) features.insert("lazy");
    if (t.value("modeler", "") == "ARQFLD_FOLDER_REF") features.insert("folder");
    for (const json& a : t.value("attributes", json::array())) {
      kinds.insert(a["kind"]);
      for (const char* f : {"enum", "authorized", "help"})
        if (a.contains(f)) features.insert(f);
    }
  }
  // Compared as whole sets: a kind missing from the sample fails, and so does one that is not
  // listed here.
  EXPECT_EQ(kinds, (std::set<std::string>{"string", "integer", "real", "date", "boolean"}));
  EXPECT_EQ(features, (std::set<std::string>{"extensions", "lazy", "folder", "enum", "authorized", "help"}));
  EXPECT_TRUE(names.count("Subtask") && names.count("Data Vaults"));
  EXPECT_EQ(sample["reservedByAttribute"], "V_reservedBy");
}

// Each case holds one mistake, and its message must name the place, such as root.children[1] or
// types[0].attributes[1], or at least say what is wrong with the value.
TEST_F(JsonFormat, WrongInputGetsAMessageWithItsPlace) {
  const std::string types = R"("types": [{"name": "P", "super": "PLMCoreReference", "attributes": [
      {"id": "d", "kind": "date"}, {"id": "e", "kind": "string", "enum": [{"key": "K"}]}, {"id": "b", "kind": "boolean"}]},
      {"name": "I", "super": "PLMCoreInstance"}, {"name": "L", "super": "PLMCoreReference", "lazy": true}])";
  // Wraps a root node into a complete document. The second argument, when given, replaces the
  // whole "types" member, which lets a case bring wrong or different types.
  auto structure = [&](const std::string& root, const std::string& t = "") {
    return R"({"format": "selectunder-structure", "version": 1, "document": "D", )" + (t.empty() ? types : t) +
           R"(, "root": )" + root + "}";
  };
  const std::string ref = R"({"type": "P"})";
  // A separate type with an integer and a real attribute, for the cases about the form and range
  // of numbers.
  const std::string numbers = R"("types": [{"name": "N", "super": "PLMCoreReference", "attributes": [
      {"id": "i", "kind": "integer"}, {"id": "r", "kind": "real"}]}])";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"{\"format\": ", "case.json: not valid JSON: "},
      {R"({"format": "other", "version": 1})", "case.json: format: must be \"selectunder-structure\""},
      {R"({"format": "selectunder-structure", "version": 2})", "version: 2 is not supported; this program reads version 1"},
      {structure(R"({"label": "R", "reference": )" + ref + "}",
                 R"("types": [{"name": "P", "super": "Nope"}])"),
       "types: type \"P\": unknown super type \"Nope\""},
      {structure(R"({"label": "R", "reference": )" + ref + R"(, "colour": 1})"), "root: unknown field \"colour\""},
      {structure(R"({"label": "R", "reference": {"type": "Q"}})"), "root.reference: unknown type \"Q\""},
      {structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"x": "1"}}})"),
       "\"x\" is not an attribute of type \"P\""},
      {structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"d": "yesterday"}}})"),
       "root.reference.attrs.d: value \"yesterday\" of attribute \"d\" is not a date"},
      {structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"e": "Z"}}})"), "is not a key of the enumeration"},
      {structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"b": "yes"}}})"), "is not \"true\" or \"false\""},
      {structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"e": true}}})"), "a value must be a text"},
      {structure(R"({"label": "R", "reference": "nobody"})"), "root: no object has the id \"nobody\""},
      {structure(R"({"label": "R", "reference": )" + ref + R"(, "children": [{"label": "a", "identifies": "zz"}]})"),
       "root.children[0]: no node has the id \"zz\""},
      {structure(R"({"label": "R", "reference": )" + ref +
                 R"(, "children": [{"label": "a", "id": "n"}, {"label": "b", "id": "n"}]})"),
       "root.children[1]: node id \"n\" is used twice"},
      {structure(R"({"label": "R", "instance": {"type": "I"}, "reference": )" + ref + "}"),
       "root: the root is the document's occurrence"},
      {structure(R"({"label": "R", "reference": {"type": "L"}})"), "the root's reference cannot be of a lazy type"},
      {structure(R"({"label": "R", "reference": )" + ref + R"(, "children": [{"label": "a", "reference": {"type": "P"}}]})"),
       "root.children[0]: an occurrence needs an \"instance\""},
      {structure(R"({"label": "R", "reference": )" + ref + R"(, "children": [{"label": "a", "rep": {"type": "P"},
                 "component": {"type": "P"}}]})"),
       "a node is one of"},
      // A key given twice is refused where it stands, not overwritten by the last one.
      {R"({"format": "selectunder-structure", "format": "x"})", "case.json: key \"format\" is given twice"},
      {structure(R"({"label": "R", "reference": )" + ref + R"(, "children": [{"label": "a"}, {"label": "b"},
                 {"label": "c", "instance": {"type": "I"}, "reference": {"type": "P", "attrs": {"d": "1", "d": "2"}}}]})"),
       "case.json: root.children[2].reference.attrs: key \"d\" is given twice"},
      {structure(R"({"label": "R", "reference": )" + ref + "}",
                 R"("types": [{"name": "P", "super": "PLMCoreReference", "attributes": [{"id": "a", "kind": "string"},
                   {"id": "b", "kind": "string", "kind": "date"}]}])"),
       "case.json: types[0].attributes[1]: key \"kind\" is given twice"},
      {structure(R"({"label": "R", "label": "S", "reference": )" + ref + "}"), "case.json: root: key \"label\" is given twice"},
      // Numbers are decimal and within range; what the C library would also take is refused.
      {structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"r": "1e99999"}}})", numbers),
       "root.reference.attrs.r: value \"1e99999\" of attribute \"r\" is not a real number"},
      {structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"r": "nan"}}})", numbers), "is not a real number"},
      {structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"r": "0x10"}}})", numbers), "is not a real number"},
      {structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"i": " 12"}}})", numbers), "is not an integer"},
      {structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"i": "99999999999999999999"}}})", numbers),
       "is not an integer"},
  };
  for (const Case& c : cases) {
    std::string error = Import(c.text);
    // Looks for the wanted message anywhere in the text, so a case may give only the telling part.
    // If wrong input were accepted, the error would be empty and the search would fail too.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
  // The accepted counterpart of the cases above: a date before 1970, several values separated by
  // semicolons with an empty one at the end, a valid key and a boolean as text. The lazy type L,
  // refused for the root's reference, is allowed for a child's.
  EXPECT_EQ(Import(structure(R"({"label": "R", "reference": {"type": "P", "attrs": {"d": "-86400;0;", "e": "K",
      "b": "false"}}, "children": [{"label": "c", "instance": {"type": "I"}, "reference": {"type": "L"}}]})")),
            "");
  // Signs are allowed on integers and reals, and a real may lack the digits on either side of its
  // point, as in ".5" and "2.". Each value of a list is checked by itself.
  EXPECT_EQ(Import(structure(R"({"label": "R", "reference": {"type": "N", "attrs": {"i": "-12;+7", "r": "-1.5e-3;.5;2.;+3"}}})",
                             numbers)),
            "");
}

// Dates may be ISO 8601 texts and booleans JSON booleans; they are stored, and exported, as
// before (seconds since 1970 UTC, "true"/"false"), and the export reads back the same.
TEST_F(JsonFormat, DatesMayBeIsoTextsAndBooleansJsonBooleans) {
  // Builds a document with one object whose attributes are the text given. Attribute "e" is a date
  // with an enumeration whose key looks like an ISO day, to show that the key is kept and not
  // turned into seconds.
  auto structure = [](const std::string& attrs) {
    return R"({"format": "selectunder-structure", "version": 1, "document": "D",
      "types": [{"name": "P", "super": "PLMCoreReference", "attributes": [{"id": "d", "kind": "date"},
        {"id": "b", "kind": "boolean"}, {"id": "s", "kind": "string"},
        {"id": "e", "kind": "date", "enum": [{"key": "2023-03-20"}]}]}],
      "root": {"label": "R", "reference": {"type": "P", "attrs": )" + attrs + "}}}";
  };
  // An accepted row gives the value expected in the export; a refused row has null there and a
  // part of the message instead.
  struct Case {
    std::string attrs;
    const char* attribute;
    const char* stored;  // the exported value, or null when refused
    const char* message = "";
  } cases[] = {
      // Without a zone, the local clock's (New York, 4 h behind UTC on that day): a day
      // stays that day where it is shown and matched.
      {R"({"d": "2023-03-20"})", "d", "1679284800"},
      {R"({"d": "2023-03-20T14:05:00"})", "d", "1679335500"},
      {R"({"d": "2023-03-20T14:05"})", "d", "1679335500"},
      {R"({"d": "2023-03-20 14:05:30"})", "d", "1679335530"},
      {R"({"d": "2023-03-20T14:05:00Z"})", "d", "1679321100"},
      {R"({"d": "2023-03-20T14:05:00+02:00"})", "d", "1679313900"},
      {R"({"d": "2023-03-20T14:05-0530"})", "d", "1679340900"},
      {R"({"d": "2023-03-20T16:05+02"})", "d", "1679321100"},
      {R"({"d": "1969-12-31"})", "d", "-68400"},  // 5 h behind in winter
      {R"({"d": "0001-01-01T00:00Z"})", "d", "-62135596800"},
      {R"({"d": "9999-12-31T23:59:59Z"})", "d", "253402300799"},
      {R"({"d": "1679270400"})", "d", "1679270400"},  // seconds, as before
      {R"({"d": "2024-02-29;1679270400;;2023-03-20T14:05Z"})", "d", "1709182800;1679270400;;1679321100"},
      {R"({"b": true})", "b", "true"},
      {R"({"b": false})", "b", "false"},
      {R"({"b": "false"})", "b", "false"},
      {R"({"s": "2023-03-20"})", "s", "2023-03-20"},  // a text stays a text
      {R"({"e": "2023-03-20"})", "e", "2023-03-20"},  // an enumeration's key is kept as its key
      {R"({"d": "2023-02-29"})", "d", nullptr, "value \"2023-02-29\" of attribute \"d\" is not a date"},
      {R"({"d": "0000-01-01"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-3-20"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20T24:00"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20T14:60"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20T"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20T14:05:00+02:00x"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20T14:05+24:00"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20Z"})", "d", nullptr, "is not a date"},
      {R"({"d": "2023-03-20;tomorrow"})", "d", nullptr, "value \"tomorrow\" of attribute \"d\" is not a date"},
      {R"({"d": true})", "d", nullptr, "root.reference.attrs.d: a value must be a text; true and false are values of a boolean attribute"},
      {R"({"s": false})", "s", nullptr, "a value must be a text"},
      {R"({"b": null})", "b", nullptr, "root.reference.attrs.b: a value must be a text (or true or false)"},
      {R"({"b": 1})", "b", nullptr, "a value must be a text (or true or false)"},
  };
  ZEMScopedEnv zone;
  // Texts without a zone are read by the local clock, so the zone is fixed to keep the expected
  // numbers the same on any machine. 2023-03-20 begins in New York at 04:00 UTC, which is
  // 1679270400 + 14400 = 1679284800. With a zone given the local clock plays no part: 14:05+02:00
  // is 12:05 UTC, or 1679270400 + 43500 = 1679313900.
  zone.Set("TZ", "America/New_York");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const std::string text = structure(c.attrs);
    ZEMUnicodeString error;
    // A new repository for each row, so nothing of an earlier import, refused or not, can reach
    // the next.
    auto repository = ZEMPLMRepositoryFactory::CreateInMemory(error);
    ASSERT_TRUE(repository);
    const bool imported = ZEMPLMJsonImport::ImportText(text, "case.json", *repository, error);
    if (!c.stored) {
      EXPECT_FALSE(imported);
      EXPECT_NE(error.ToUtf8().find(c.message), std::string::npos) << error.ToUtf8();
      continue;
    }
    ASSERT_TRUE(imported) << error.ToUtf8();
    // The import is committed before the repository is read for the export.
    ASSERT_TRUE(repository->Commit(error)) << error.ToUtf8();
    std::string exported;
    ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*repository, exported, error)) << error.ToUtf8();
    const json document = json::parse(exported);
    // The export holds values as texts whatever form they came in: a JSON true comes back as the
    // text "true", and an ISO date as its seconds.
    EXPECT_EQ(document["root"]["reference"]["attrs"][c.attribute], c.stored);
    // What the export writes reads back to the same.
    auto again = ZEMPLMRepositoryFactory::CreateInMemory(error);
    ASSERT_TRUE(again);
    // Reads the exported text, not the original one, so the normal form has to be valid input as
    // well, including negative seconds such as -68400.
    ASSERT_TRUE(ZEMPLMJsonImport::ImportText(exported, "again.json", *again, error)) << error.ToUtf8();
    ASSERT_TRUE(again->Commit(error));
    std::string twice;
    ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*again, twice, error));
    // Whole documents are compared this time, which also covers the types and the rest of the
    // structure, not just the one attribute.
    EXPECT_EQ(json::parse(twice), document);
  }
}

// Covers two paths: a session opened on a JSON file without importing it to a database first, and
// an import to a file that is refused.
TEST_F(JsonFormat, OpenedDirectlyFromJsonAndFailedImportLeavesNoFile) {
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Open(SamplePath(), session, error), S_OK) << error.ToUtf8();
  EXPECT_GT(session->GetLoadedNodeCount(), 100u);
  session->Close();
  session->Release();
  QString bad = ScratchPath("bad.json"), db = ScratchPath("bad.db");
  {
    // The file lives in its own block, so it is closed and its content written out before the
    // import reads it.
    QFile file(bad);
    file.open(QIODevice::WriteOnly);
    // Format and version are right, so the import gets past them and stops at the missing
    // "document".
    file.write("{\"format\": \"selectunder-structure\", \"version\": 1}");
  }
  // A database left by an earlier run would make the check for no file meaningless, so it is
  // removed first.
  QFile::remove(db);
  EXPECT_FALSE(ZEMPLMJsonImport::ImportToFile(bad, db, error));
  // The message begins with the path of the file as it was given to the import, followed by what
  // is missing.
  EXPECT_EQ(error.ToUtf8(), bad.toStdString() + ": missing field \"document\"");
  // Neither the database nor its ".part" file may remain after the refusal.
  EXPECT_FALSE(QFile::exists(db));
  EXPECT_FALSE(QFile::exists(db + ".part"));
}
}  // namespace

// Structure files of every format: which reader a file goes to, by its first bytes and its
// name, and the same structure opened from each format, with a CSV file's warnings.
#include "host/plm/ZEMPLMStructureFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

using nlohmann::json;
using Format = ZEMPLMStructureFile::Format;

// Builds a path under the source tree, for inputs that are only read. Files a test creates go
// through ScratchPath instead.
QString DataPath(const char* name) { return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/cli/data/" + name; }

// Truncation matters because a shorter text written over a longer file of the same name would keep
// the old tail. The file is closed when the local QFile goes out of scope, so the bytes are on
// disk before a caller opens the returned path. A failed open is recorded with EXPECT, since
// ASSERT can't be used in a function that returns a value.
QString Write(const char* name, const QByteArray& bytes) {
  const QString path = ScratchPath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
  return path;
}

// An unreadable file and an empty one both give an empty array, so a caller that needs the
// contents has to check for that.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The labels of the tree in tree order, each indented by its depth.
void Walk(ZEMBaseUnknown* node, int depth, std::vector<std::string>& oLines) {
  // Two spaces per level: a node at depth 2 labelled "Axle nut" becomes "    Axle nut", which lets
  // a flat list of strings pin both order and nesting.
  oLines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + Label(node));
  for (auto& child : Children(node)) Walk(child, depth + 1, oLines);
}

// Tree takes a session from Open to Release within one call and hands back plain strings, so the
// tests hold no nodes or sessions and can compare formats with EXPECT_EQ.
class StructureFile : public ZEMLeakCheckedTest {
 protected:
  // The tree of the file opened as a session, or the message.
  static std::vector<std::string> Tree(const QString& path, std::string& oError,
                                       const ZEMPLMStructureFile::Options& options = {},
                                       std::vector<std::string>* oWarnings = nullptr) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    std::vector<std::string> lines;
    // A failed open returns an empty list and sets oError. A successful one leaves oError as it
    // was, so text from an earlier failure stays in a reused variable.
    if (FAILED(ZEMPLMSession::Open(path, options, session, error, oWarnings))) {
      oError = error.ToUtf8();
      return lines;
    }
    {
      // The inner scope drops the root before the session is closed, the same order
      // ZEMPLMSessionFixture::TearDown keeps by clearing _Root first.
      ZEMBaseUnknown_var root;
      EXPECT_EQ(session->GetRootNode(root), S_OK);
      if (root) Walk(root, 0, lines);
    }
    session->Close();
    // The session is a counted raw pointer, so nothing gives up this reference unless Release is
    // called.
    session->Release();
    return lines;
  }
};

// Detect is given only leading bytes and a name, so these cases need no files on disk.
TEST_F(StructureFile, TheFormatIsTheContentsWhereTheySayAndElseTheName) {
  // The length is passed because the header holds NULs, and a plain C string would stop at the
  // first, after 15 characters. The 19 bytes are those 15, the three escaped ones and the
  // literal's own terminator.
  const std::string sqlite("SQLite format 3\0\x10\0", 19);
  struct Case {
    std::string head;
    const char* name;
    Format format;
  } cases[] = {
      // Headers no other format can start with win over the name.
      {sqlite, "a.db", Format::Format_Repository},
      {sqlite, "a.json", Format::Format_Repository},
      {sqlite, "a", Format::Format_Repository},
      {"ISO-10303-21;\nHEADER;", "a.stp", Format::Format_Step},
      {"\r\n  /* from the CAD system */\n/* two */ ISO-10303-21;", "a.txt", Format::Format_Step},
      {"ISO-10303-21;", "a.csv", Format::Format_Step},
      {"ISO-10303-21;", "a.db", Format::Format_Step},
      {"ISO-10303-21;", "a.json", Format::Format_Step},
      // A brace: JSON, except in a spreadsheet's name, where a first cell may start with one.
      {"{\"format\"", "a.json", Format::Format_Json},
      {"\xEF\xBB\xBF \n\t{", "a", Format::Format_Json},
      {"{", "a.db", Format::Format_Json},
      {"{", "a.stp", Format::Format_Json},
      {"{", "a.txt", Format::Format_Json},
      {"{a},b\n", "a.csv", Format::Format_Csv},
      {"{a}\tb\n", "a.TSV", Format::Format_Csv},
      // Nothing certain in the contents: the name decides.
      {"Level,Part Number\n", "a.csv", Format::Format_Csv},
      {"Level\tPart Number\n", "a.tsv", Format::Format_Csv},
      {"Level;Part Number\n", "bom.txt", Format::Format_Csv},
      {"Level,Part Number\n", "a.db", Format::Format_Repository},
      {"", "a.sqlite", Format::Format_Repository},
      {"ISO-10303-22;", "a.STP", Format::Format_Step},
      {"", "a.step", Format::Format_Step},
      {"", "a.p21", Format::Format_Step},
      {"[1, 2]", "a.json", Format::Format_Json},
      {"Level,Part Number\n", "a.xls", Format::Format_Unknown},
      {"", "a", Format::Format_Unknown},
      {"/* a comment that never ends ISO-10303-21;", "a.dat", Format::Format_Unknown},
      {std::string("SQLite format 3"), "a.bin", Format::Format_Unknown},  // without its NUL
      {"ISO-10303-21;", "a.csv.bak", Format::Format_Step},
  };
  for (const Case& c : cases) {
    // A head can hold NULs and other unprintable bytes. Dumping it as JSON escapes them to ASCII,
    // and the replace handler keeps invalid UTF-8 from throwing while the failure message is
    // built.
    EXPECT_EQ(ZEMPLMStructureFile::Detect(c.head, QString::fromUtf8(c.name)), c.format)
        << c.name << " starting with " << json(c.head).dump(-1, ' ', true, json::error_handler_t::replace);
  }
}

TEST_F(StructureFile, EveryFormatOpensTheSameStructure) {
  const std::vector<std::string> cart = {"Cart",     "  Left wheel", "    Axle nut",  "  Right wheel",
                                         "    Axle nut", "  Handle",   "    Handle nut"};
  std::string error;
  EXPECT_EQ(Tree(DataPath("cart.stp"), error), cart) << error;
  // The same STEP text under other names, and its JSON and repository made from it.
  const QByteArray step = ReadBytes(DataPath("cart.stp"));
  // Without this stop, an unreadable sample would be written out as empty files and the
  // comparisons below would fail for a misleading reason.
  ASSERT_FALSE(step.isEmpty());
  // A .txt name alone would select CSV, so this passes only if the STEP header outranks it; the
  // next name has no suffix to help at all.
  EXPECT_EQ(Tree(Write("cart-step.txt", step), error), cart) << error;
  EXPECT_EQ(Tree(Write("cart-step", step), error), cart) << error;
  const QString db = ScratchPath("cart.db");
  ZEMUnicodeString why;
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(DataPath("cart.stp"), db, {}, why, nullptr)) << why.ToUtf8();
  EXPECT_EQ(Tree(db, error), cart) << error;
  std::string text;
  {
    auto repository = ZEMPLMRepositoryFactory::OpenForReading(db, {}, why);
    ASSERT_TRUE(repository) << why.ToUtf8();
    ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*repository, text, why)) << why.ToUtf8();
  }
  EXPECT_EQ(Tree(Write("cart.json", QByteArray::fromStdString(text)), error), cart) << error;
  // The .data suffix names no format in the detection cases, so the opening brace has to decide.
  EXPECT_EQ(Tree(Write("cart-json.data", QByteArray::fromStdString(text)), error), cart) << error;

  // A repository imported again is copied: the copy opens to the same.
  const QString copy = ScratchPath("copy.db");
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(db, copy, {}, why, nullptr)) << why.ToUtf8();
  EXPECT_EQ(Tree(copy, error), cart) << error;

  // The CSV sample describes a different cart from the STEP one, hence its own expected tree. "Hex
  // nut M8" is listed under both of its parents.
  const std::vector<std::string> bom = {"Cart", "  Wheel", "    Hex nut M8", "  Handle", "    Hex nut M8", "    Bolt M8"};
  std::vector<std::string> warnings;
  EXPECT_EQ(Tree(DataPath("cart.csv"), error, {}, &warnings), bom) << error;
  EXPECT_TRUE(warnings.empty());
  const QString bomDb = ScratchPath("bom.db");
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(DataPath("cart.csv"), bomDb, {}, why, nullptr)) << why.ToUtf8();
  EXPECT_EQ(Tree(bomDb, error), bom) << error;
}

TEST_F(StructureFile, ACsvFileIsReadWithItsWarningsOrRefusedWhenStrict) {
  // Line 4 gives the nut another material than line 3 did.
  const QString csv = Write("warned.csv",
                            "Level,Part Number,Name,Material\n0,C-1,Cart,\n1,N-8,Nut,Steel\n1,N-8,Nut,Brass\n");
  std::string error;
  std::vector<std::string> warnings;
  // Two rows for the same part under one parent stay two nodes, told apart by ".1" and ".2"; the
  // conflicting material doesn't drop the second.
  EXPECT_EQ(Tree(csv, error, {}, &warnings), (std::vector<std::string>{"Cart", "  Nut.1", "  Nut.2"})) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(csv.toStdString() + ":4: warning: ", 0), 0u) << warnings[0];

  ZEMPLMStructureFile::Options strict;
  strict.Strict = true;
  warnings.clear();
  EXPECT_TRUE(Tree(csv, error, strict, &warnings).empty());
  EXPECT_EQ(error.rfind(csv.toStdString() + ":4:", 0), 0u) << error;

  const QString db = ScratchPath("warned.db");
  // A file left under this name would make the later check for its absence fail even if the
  // refused import wrote nothing.
  QFile::remove(db);
  ZEMUnicodeString why;
  EXPECT_FALSE(ZEMPLMStructureFile::ImportToFile(csv, db, strict, why, &warnings));
  EXPECT_EQ(why.ToUtf8().rfind(csv.toStdString() + ":4:", 0), 0u) << why.ToUtf8();
  EXPECT_FALSE(QFile::exists(db));
  // Emptied again so that the count below covers the lenient import alone, whatever the strict one
  // added.
  warnings.clear();
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(csv, db, {}, why, &warnings)) << why.ToUtf8();
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(StructureFile, AFileThatIsNoStructureIsRefusedNamingIt) {
  // A directory with a repository's suffix: the name looks right, so the refusal has to come from
  // its not being a file.
  const QString dir = ScratchPath("folder.db");
  QDir().mkpath(dir);
  // The text would read as CSV under a .csv name, but it has no certain header and .odt selects no
  // format.
  const QString notes = Write("notes.odt", "Level,Part Number\n0,A\n");
  // The header selects the STEP reader and the text then breaks off inside the HEADER section, so
  // the failure comes from reading, not detection. Only the path and colon of its message are
  // pinned.
  const QString badStep = Write("cut.stp", "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n");
  // These bytes match no header, so the .db name selects the repository reader, which then has to
  // reject the contents.
  const QString badDb = Write("bad.db", QByteArray(3000, 'x'));
  struct Case {
    QString path;
    std::string message;
  } cases[] = {
      {ScratchPath("missing.stp"), ScratchPath("missing.stp").toStdString() + ": no such file"},
      {dir, dir.toStdString() + ": not a file"},
      {notes, notes.toStdString() + ": not a product structure this program reads"},
      {badStep, badStep.toStdString() + ":"},
      {badDb, badDb.toStdString() + ": not a repository"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    std::string error;
    EXPECT_TRUE(Tree(c.path, error).empty());
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    // All cases share this target name, so it is removed each time to keep one case's leftover
    // from failing the next.
    const QString db = ScratchPath("refused.db");
    QFile::remove(db);
    ZEMUnicodeString why;
    EXPECT_FALSE(ZEMPLMStructureFile::ImportToFile(c.path, db, {}, why, nullptr));
    // For imports only the leading path is checked; the full expected message is compared on
    // opening.
    EXPECT_EQ(why.ToUtf8().rfind(c.path.toStdString(), 0), 0u) << why.ToUtf8();
    EXPECT_FALSE(QFile::exists(db)) << "nothing is left behind";
  }
}
}  // namespace

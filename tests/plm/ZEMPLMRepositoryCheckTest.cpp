// Opening a damaged repository: each kind of damage the JSON import would refuse is refused
// at the door, naming the table, the row and the problem; a structure deeper than the
// import's limit is refused too, before any walk of the tree.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepositoryCheck.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

class RepositoryCheck : public ZEMLeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), Sample(), error)) << error.ToUtf8();
  }
  static QString Sample() { return ScratchPath("check-sample.db"); }
  // A copy of the sample's repository with the statements applied.
  static QString Damaged(const std::string& sql) {
    QString path = ScratchPath("check-damaged.db");
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(Sample(), path));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << sql;
    sqlite3_free(message);
    sqlite3_close(db);
    return path;
  }
  // The message of a refused opening, or "" when it opened.
  static std::string OpenError(const QString& path) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (SUCCEEDED(ZEMPLMSession::Open(path, session, error))) {
      session->Close();
      session->Release();
      return "";
    }
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(ZEMPLMSession::GetCurrent(), nullptr);
    return error.ToUtf8();
  }
  static std::string ExportError(const QString& path) {
    ZEMUnicodeString error;
    QString out = ScratchPath("check-export.json");
    return ZEMPLMJsonExport::ExportToFile(path, out, error) ? "" : error.ToUtf8();
  }
};

// Attribute numbers by name, so that the cases read as what they damage.
std::string Attribute(const char* name) {
  return std::string("(SELECT min(id) FROM attributes WHERE name = '") + name + "')";
}
// Gives the first value of that attribute another text.
std::string SetValue(const char* attribute, const char* value) {
  return std::string("UPDATE object_values SET value = '") + value +
         "' WHERE attribute = " + Attribute(attribute) +
         " AND object = (SELECT min(object) FROM object_values WHERE attribute = " +
         Attribute(attribute) + ")";
}

TEST_F(RepositoryCheck, DamageIsRefusedNamingTableRowAndProblem) {
  ASSERT_EQ(OpenError(Sample()), "");
  // Node 3 ("Top Tube") is an occurrence under node 2, using instance 5 and reference 4.
  struct Case {
    std::string sql;
    const char* row;  // the start of the row's name
    const char* problem;
    bool exportRefuses = true;
  } cases[] = {
      {SetValue("V_modified", "abc"), "table object_values, row (gate 0, object ",
       "value \"abc\" of attribute \"V_modified\" is not a date"},
      {SetValue("V_weight", "1e99999"), "table object_values",
       "value \"1e99999\" of attribute \"V_weight\" is not a real"},
      {SetValue("V_partCount", "1.5"), "table object_values", "is not an integer"},
      {SetValue("V_purchased", "yes"), "table object_values", "is not \"true\" or \"false\""},
      {SetValue("V_maturity", "ZZZ"), "table object_values",
       "value \"ZZZ\" of attribute \"V_maturity\" is not a key"},
      {"INSERT INTO object_values VALUES(0, 5, " + Attribute("V_color") + ", 'Red')",
       "table object_values, row (gate 0, object 5",
       "\"V_color\" is not an attribute of type \"BikInstance\""},
      {"UPDATE nodes SET gate = 99 WHERE seq = 3", "table nodes, row (gate 99, seq 3)",
       "the gate is not a lazy type"},
      {"UPDATE nodes SET gate = 16 WHERE seq = 3", "table nodes, row (gate 16, seq 3)",
       "the gate should be 0"},
      {"UPDATE nodes SET gate = 'x' WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "the gate is not stored as an integer", false},
      {"UPDATE objects SET gate = 16 WHERE id = 4; UPDATE object_values SET gate = 16 WHERE object "
       "= 4",
       "table objects, row (gate 16, id 4)", "the gate should be 0, that of node 3"},
      {"UPDATE nodes SET second = 9999 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "an object number is out of range"},
      {"DELETE FROM object_values WHERE object = 4; DELETE FROM objects WHERE id = 4",
       "table nodes, row (gate 0, seq 3)", "object 4 has no row"},
      {"UPDATE nodes SET first = 7, second = 6 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "object 6 is used first here, but 4 comes next"},
      {"UPDATE nodes SET parent = 7 WHERE seq = 4", "table nodes, row (gate 0, seq 4)",
       "the parent is not an ancestor"},
      {"UPDATE nodes SET parent = 3 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "the parent is not an ancestor"},
      {"DELETE FROM nodes WHERE seq = 3", "table nodes", "no row for node 3 of 220"},
      {"UPDATE info SET value = '221' WHERE key = 'nodeCount'", "table nodes",
       "no row for node 221 of 221"},
      // The counts size the session's tables before any row is read.
      {"UPDATE info SET value = '4294967294' WHERE key = 'nodeCount'", "the node count",
       "larger than the file can hold"},
      {"UPDATE objects SET id = 4294967000 WHERE id = 4", "object ids", "out of range"},
      {"UPDATE nodes SET kind = 9 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "kind 9 is unknown"},
      {"UPDATE nodes SET kind = 0 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "the objects do not fit"},
      {"UPDATE nodes SET flags = 8 WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "flags 8 are unknown"},
      {"UPDATE nodes SET key = 'bicycle' WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "key \"bicycle\" is given twice"},
      {"UPDATE nodes SET label = x'4142' WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "column label does not hold a text"},
      {"UPDATE nodes SET label = CAST(x'c0af' AS TEXT) WHERE seq = 3",
       "table nodes, row (gate 0, seq 3)", "the label is not UTF-8"},
      // A lazy gate's rows are checked when the repository opens, not when a completion reads them.
      {"UPDATE nodes SET label = CAST(x'ff' AS TEXT) WHERE gate = 16 AND seq = (SELECT min(seq) "
       "FROM nodes WHERE gate = 16)",
       "table nodes, row (gate 16, seq ", "the label is not UTF-8"},
      {"UPDATE info SET value = 'V_nobody' WHERE key = 'reservedByAttribute'", "table info",
       "no type has an attribute \"V_nobody\""},
      {"UPDATE types SET abstract = 2 WHERE id = 7", "table types, row (id 7)",
       "a flag is not 0 or 1"},
  };
  const std::string prefix =
      ScratchPath("check-damaged.db").toStdString() + ": the file is damaged (";
  for (const Case& c : cases) {
    QString path = Damaged(c.sql);
    std::string error = OpenError(path);
    EXPECT_EQ(error.rfind(prefix + c.row, 0), 0u) << c.sql << "\ngot: " << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.sql << "\ngot: " << error;
    if (c.exportRefuses) {
      EXPECT_EQ(ExportError(path).rfind(prefix, 0), 0u) << c.sql;
    }
  }
}

// A chain of nodes, each the only child of the one before, written directly: the JSON
// import would refuse it when too deep. Every node uses the root's reference.
QString Chain(const char* name, int nodes) {
  QString path = ScratchPath(name);
  ZEMUnicodeString error;
  ZEMPLMDictionary dictionary;
  ZEMPLMType::Definition reference, instance;
  reference.Name = "R";
  reference.Super = "PLMCoreReference";
  instance.Name = "I";
  instance.Super = "PLMCoreInstance";
  EXPECT_TRUE(dictionary.AddType(reference, {}, error) && dictionary.AddType(instance, {}, error) &&
              dictionary.Finish(error))
      << error.ToUtf8();
  auto repository = ZEMPLMRepositoryFactory::Create(path, {}, error);
  EXPECT_TRUE(repository && repository->WriteDictionary(dictionary, error))
      << error.ToUtf8();
  bool ok = repository && repository->WriteInfo("document", "Chain") &&
            repository->WriteInfo("nodeCount", std::to_string(nodes));
  ok = ok && repository->WriteObject({0, 1, 7, {}});
  for (std::int64_t seq = 1; ok && seq <= nodes; ++seq) {
    if (seq > 1) ok = repository->WriteObject({0, seq, 8, {}});
    ZEMPLMRepository::NodeRow row;
    row.Seq = seq;
    row.Parent = seq - 1;
    row.Kind = ZEMPLMRepository::Node_Occurrence;
    row.Label = "n";
    row.First = seq > 1 ? seq : 0;
    row.Second = 1;
    ok = ok && repository->WriteNode(row);
  }
  EXPECT_TRUE(ok && repository->Commit(error)) << error.ToUtf8();
  return path;
}

TEST_F(RepositoryCheck, DeeperThanTheImportsLimitIsRefusedAtTheDoor) {
  const int levels = ZEMPLMRepository::MaxDepth;
  QString deepest = Chain("chain-deepest.db", levels + 1);  // the root and `levels` below it
  QString deeper = Chain("chain-deeper.db", levels + 2);
  EXPECT_EQ(OpenError(deepest), "");
  EXPECT_EQ(ExportError(deepest), "");
  const std::string wanted =
      deeper.toStdString() +
      ": the structure is deeper than 2000 levels, the most this program reads"
      " (table nodes, row (gate 0, seq " +
      std::to_string(levels + 2) + "))";
  EXPECT_EQ(OpenError(deeper), wanted);
  EXPECT_EQ(ExportError(deeper), wanted);
  // An import checks the nodes as they come, in tree order: the same limit, the same message.
  const QString copy = ScratchPath("chain-copy.db");
  ZEMUnicodeString error;
  EXPECT_TRUE(ZEMPLMStructureFile::ImportToFile(deepest, copy, {}, error, nullptr)) << error.ToUtf8();
  EXPECT_FALSE(ZEMPLMStructureFile::ImportToFile(deeper, copy, {}, error, nullptr));
  EXPECT_EQ(error.ToUtf8(), wanted);
  QFile::remove(copy);
  QFile::remove(deepest);
  QFile::remove(deeper);
}
}  // namespace

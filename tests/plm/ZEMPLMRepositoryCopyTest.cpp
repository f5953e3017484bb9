// Importing a repository into another: the rows go to the target as they are read and the
// copy holds the source's rows as stored; a source that fails the checks is refused with
// the check's message and the repository already at the target's place is left as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepositoryCopy.h"
#include "host/plm/memory/ZEMPLMMemoryRepository.h"
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"
#include "host/sys/ZEMProgress.h"
#include "tests/plm/ZEMPLMCopyTestSupport.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

using Repo = ZEMPLMRepository;

class RepositoryCopy : public ZEMLeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), Sample(), error)) << error.ToUtf8();
    // Shared leaf references without ids, and a lazy gate.
    ASSERT_TRUE(ZEMPLMGenerator::Generate(Generated(), {3000, 6, 8, 7}, error)) << error.ToUtf8();
  }
  static QString Sample() { return ScratchPath("copy-sample.db"); }
  static QString Generated() { return ScratchPath("copy-generated.db"); }

  static QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }
};

TEST_F(RepositoryCopy, TheCopyHoldsTheSourcesRowsAndExportsAsTheSource) {
  for (const QString& source : {Sample(), Generated()}) {
    SCOPED_TRACE(source.toStdString());
    const QString target = ScratchPath("copy-target.db");
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(source, target, {}, error, nullptr)) << error.ToUtf8();
    const std::vector<std::string> rows = StoredRows(source);
    ASSERT_GT(rows.size(), 100u) << rows.front();
    // Row for row: shared objects keep having no id (an id is made up only in an export).
    EXPECT_EQ(StoredRows(target), rows);
    const std::string exported = ExportedText(source);
    ASSERT_EQ(exported.rfind("{", 0), 0u) << exported;
    EXPECT_EQ(ExportedText(target), exported);
    // A repository imported onto itself (--force) is replaced by its own copy.
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(target, target, {}, error, nullptr)) << error.ToUtf8();
    EXPECT_EQ(StoredRows(target), rows);
    EXPECT_FALSE(QFile::exists(target + ".part"));
    QFile::remove(target);
  }
}

// A source that counts the rows it gives, and a target that notes at each row written how
// many rows had been read before it that are not written yet.
class CountingSource : public ZEMPLMSQLiteRepository {
 public:
  bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) override {
    return ZEMPLMSQLiteRepository::ForEachObjectAll([&](const ObjectRow& row) {
      ++Rows;
      visit(row);
    });
  }
  bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit) override {
    return ZEMPLMSQLiteRepository::ForEachValueAll([&](const ValueRow& row) {
      ++Rows;
      visit(row);
    });
  }
  bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) override {
    return ZEMPLMSQLiteRepository::ForEachNodeAll([&](const NodeRow& row) {
      ++Rows;
      visit(row);
    });
  }
  std::int64_t Rows = 0;
};

class WatchingTarget : public ZEMPLMMemoryRepository {
 public:
  explicit WatchingTarget(const CountingSource& source) : ZEMPLMMemoryRepository("target"), _Source(source) {}
  bool WriteObject(const ObjectRow& row) override { return Note() && ZEMPLMMemoryRepository::WriteObject(row); }
  bool WriteValue(const ValueRow& row) override { return Note() && ZEMPLMMemoryRepository::WriteValue(row); }
  bool WriteNode(const NodeRow& row) override { return Note() && ZEMPLMMemoryRepository::WriteNode(row); }
  std::int64_t Written = 0, MostBehind = 0;

 private:
  bool Note() {
    ++Written;
    MostBehind = std::max(MostBehind, _Source.Rows - Written);
    return true;
  }
  const CountingSource& _Source;  // borrowed
};

TEST_F(RepositoryCopy, EachRowIsWrittenBeforeTheNextIsRead) {
  CountingSource source;
  ZEMUnicodeString error;
  ASSERT_TRUE(source.OpenForReading(Generated(), error)) << error.ToUtf8();
  WatchingTarget target(source);
  ASSERT_TRUE(target.CreateInMemory(error));
  ASSERT_TRUE(ZEMPLMRepositoryCopy::Copy(source, target, error)) << error.ToUtf8();
  EXPECT_GT(source.Rows, 3000);
  EXPECT_EQ(target.Written, source.Rows);
  EXPECT_EQ(target.MostBehind, 0) << "rows were held before they were written";
  ASSERT_TRUE(target.Commit(error)) << error.ToUtf8();
  std::string copied;
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(target, copied, error)) << error.ToUtf8();
  EXPECT_EQ(copied, ExportedText(Generated()));
}

// Asks the work to stop as soon as it begins, as the desktop's Cancel does.
class CancelAtOnceSink : public ZEMProgress::Sink {
 public:
  void OnProgressBegin(const ZEMUnicodeString&, std::int64_t) override { ZEMProgress::RequestCancel(); }
  void OnProgressUpdate(const ZEMUnicodeString&, std::int64_t, std::int64_t) override {}
  void OnProgressEnd() override {}
};

TEST_F(RepositoryCopy, ACanceledImportLeavesNothing) {
  const QString target = ScratchPath("copy-canceled.db");
  QFile::remove(target);
  CancelAtOnceSink sink;
  ZEMProgress::ScopedSink scoped(&sink);
  ZEMProgress task(ZEMUnicodeString("importing"), 0, true);
  ZEMUnicodeString error;
  EXPECT_FALSE(ZEMPLMStructureFile::ImportToFile(Generated(), target, {}, error, nullptr));
  EXPECT_EQ(error.ToUtf8(), Generated().toStdString() + ": canceled");
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_FALSE(QFile::exists(target + ".part"));
}

TEST_F(RepositoryCopy, ABadSourceIsRefusedAndTheTargetKeepsWhatItHeld) {
  // Node 3 ("Top Tube") is an occurrence under node 2, using instance 5 and reference 4;
  // the sample has 220 nodes. The nodes are checked as they come, in tree order.
  struct Case {
    const char* sql;
    const char* row;  // the start of the row's name in the message
    const char* problem;
  } cases[] = {
      {"UPDATE nodes SET parent = 7 WHERE seq = 4", "table nodes, row (gate 0, seq 4)",
       "the parent is not an ancestor of the node before it"},
      {"UPDATE nodes SET parent = 0 WHERE seq = 4", "table nodes, row (gate 0, seq 4)",
       "the parent is not an ancestor"},
      {"DROP INDEX objects_by_id; INSERT INTO objects VALUES(16, 4, 8, NULL)", "table objects, row (gate ",
       "the id is given twice"},
      {"UPDATE nodes SET key = 'bicycle' WHERE seq = 3", "table nodes, row (gate 0, seq 3)",
       "key \"bicycle\" is given twice"},
      {"UPDATE objects SET key = 'tyre' WHERE id = 4", "table objects, row (gate 0, id 42)",
       "key \"tyre\" is given twice"},
      {"UPDATE objects SET type = 99 WHERE id = 4", "table objects, row (gate 0, id 4)",
       "type 99 is not a type of the dictionary"},
      {"INSERT INTO object_values VALUES(0, 5, 999, 'x')", "table object_values, row (gate 0, object 5",
       "attribute 999 is not of the dictionary"},
      {"INSERT INTO object_values SELECT 0, 5, (SELECT min(id) FROM attributes WHERE name = 'V_color'), 'Red'",
       "table object_values, row (gate 0, object 5", "\"V_color\" is not an attribute of type \"BikInstance\""},
      {"UPDATE object_values SET value = 'abc' WHERE attribute = (SELECT min(id) FROM attributes WHERE name = "
       "'V_modified')",
       "table object_values, row (gate 0, object ", "is not a date"},
      {"UPDATE info SET value = 'V_nobody' WHERE key = 'reservedByAttribute'", "table info",
       "no type has an attribute \"V_nobody\""},
      {"UPDATE types SET super = 99 WHERE id = 7", "", "a super type number is unknown"},
      // Node 19 stands for node 25 ("front-wheel"), which comes later.
      {"UPDATE nodes SET target = 3 WHERE seq = 19", "table nodes, row (gate 0, seq 19)",
       "it stands for no node with an id"},
      {"DELETE FROM nodes WHERE seq = 3", "table nodes", "no row for node 3 of 220"},
      // Found only once every row was written.
      {"UPDATE nodes SET key = NULL WHERE seq = 25", "table nodes, row (gate 0, seq 19)",
       "it stands for no node with an id"},
      {"INSERT INTO objects SELECT 0, max(id) + 1, 8, NULL FROM objects", "table objects, row (gate 0, id ",
       "no node uses the object"},
      {"UPDATE info SET value = '221' WHERE key = 'nodeCount'", "table nodes", "no row for node 221 of 221"},
      {"DELETE FROM nodes WHERE seq = 220", "table nodes", "no row for node 220 of 220"},
  };
  const QString damaged = ScratchPath("copy-damaged.db");
  const QString target = ScratchPath("copy-kept.db");
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(Generated(), target, {}, error, nullptr)) << error.ToUtf8();
  const QByteArray before = Digest(target);
  ASSERT_FALSE(before.isEmpty());
  const std::string prefix = damaged.toStdString() + ": the file is damaged (";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    QFile::remove(damaged);
    ASSERT_TRUE(QFile::copy(Sample(), damaged));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(damaged).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);

    EXPECT_FALSE(ZEMPLMStructureFile::ImportToFile(damaged, target, {}, error, nullptr));
    const std::string why = error.ToUtf8();
    EXPECT_EQ(why.rfind(prefix + c.row, 0), 0u) << why;
    EXPECT_NE(why.find(c.problem), std::string::npos) << why;
    EXPECT_EQ(Digest(target), before) << "the repository at the target's place was changed";
    EXPECT_FALSE(QFile::exists(target + ".part"));
  }
  QFile::remove(damaged);
  QFile::remove(target);
}
}  // namespace

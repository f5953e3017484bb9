// Importing repositories to and from the test server row by row: a file into the server and
// the server's structure into a file hold the source's rows and export as it does; a bad
// file is refused and the server keeps the structure it had, without a row of the refused one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "tests/plm/ZEMPLMCopyTestSupport.h"
#include "tests/plm/ZEMPLMTestSupport.h"
#include "tests/support/ZEMTestOnServer.h"

namespace {

class RepositoryCopyOnServer : public ZEMTestOnServer {
 protected:
  // The message when refused, "" when imported.
  std::string Import(const QString& from, const QString& to, const QString& structure) {
    ZEMPLMStructureFile::Options options;
    options.Structure = structure;
    ZEMUnicodeString error;
    if (ZEMPLMStructureFile::ImportToFile(from, to, options, error, nullptr)) return "";
    return error.ToUtf8().empty() ? "refused without a message" : error.ToUtf8();
  }
  // Rows of the structures' tables, whatever version they belong to.
  std::string Count(const char* table) {
    std::string result;
    const std::string sql = std::string("SELECT count(*) FROM selectunder.") + table;
    PGconn* conn = PQconnectdb(_Uri.toStdString().c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    result = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
    return result;
  }
};

TEST_F(RepositoryCopyOnServer, AFileToTheServerAndBackHoldsTheSourcesRows) {
  const QString file = ScratchPath("server-copy-source.db");
  const QString back = ScratchPath("server-copy-back.db");
  ZEMUnicodeString error;
  // Shared leaf references without ids, and a lazy gate.
  ASSERT_TRUE(ZEMPLMGenerator::Generate(file, {3000, 6, 8, 7}, error)) << error.ToUtf8();
  const std::vector<std::string> rows = StoredRows(file);
  const std::string exported = ExportedText(file);
  ASSERT_EQ(exported.rfind("{", 0), 0u) << exported;

  ASSERT_EQ(Import(file, _Uri, "generated"), "");
  EXPECT_EQ(StoredRows(_Uri, "generated"), rows);
  EXPECT_EQ(ExportedText(_Uri, "generated"), exported);
  // Another structure beside it, so that the server's copy is chosen by name.
  ASSERT_EQ(Import(SamplePath(), _Uri, "bicycle"), "");
  ASSERT_EQ(Import(_Uri, back, "generated"), "");
  EXPECT_EQ(StoredRows(back), rows);
  EXPECT_EQ(ExportedText(back), exported);
  // A structure copied on the server under another name.
  ASSERT_EQ(Import(_Uri, _Uri, "bicycle"), "");
  EXPECT_EQ(ExportedText(_Uri, "bicycle"), ExportedText(SamplePath()));
  EXPECT_NE(Import(_Uri, back, {}).find("several structures"), std::string::npos);
  QFile::remove(file);
  QFile::remove(back);
}

TEST_F(RepositoryCopyOnServer, ABadFileIsRefusedAndTheServerKeepsItsStructure) {
  const QString good = ScratchPath("server-copy-good.db");
  const QString bad = ScratchPath("server-copy-bad.db");
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), good, error)) << error.ToUtf8();
  ASSERT_EQ(Import(good, _Uri, "s"), "");
  const std::string kept = ExportedText(_Uri, "s");
  const std::string nodes = Count("nodes"), objects = Count("objects"), values = Count("object_values");
  // Damage found at a row, and damage found only once every row was written.
  const char* damage[] = {
      "UPDATE nodes SET parent = 7 WHERE seq = 4",
      "INSERT INTO objects SELECT 0, max(id) + 1, 8, NULL FROM objects",
  };
  for (const char* sql : damage) {
    SCOPED_TRACE(sql);
    QFile::remove(bad);
    ASSERT_TRUE(QFile::copy(good, bad));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(bad).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    for (const char* structure : {"s", "t"}) {
      EXPECT_EQ(Import(bad, _Uri, structure).rfind(bad.toStdString() + ": the file is damaged (table ", 0), 0u);
      EXPECT_EQ(ExportedText(_Uri, "s"), kept);
      std::vector<std::string> names;
      EXPECT_TRUE(ZEMPLMRepositoryFactory::ListStructures(_Uri, names, error));
      EXPECT_EQ(names, std::vector<std::string>{"s"});
      EXPECT_EQ(Count("nodes"), nodes);
      EXPECT_EQ(Count("objects"), objects);
      EXPECT_EQ(Count("object_values"), values);
    }
  }
  QFile::remove(good);
  QFile::remove(bad);
}
}  // namespace

// Opening repositories: what is refused and how it is said, that reading writes nothing,
// and that names and values never become SQL.
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

// Checks the SQLite repository at its door, working on scratch files made from the imported
// sample, from raw bytes or from plain SQL. The helpers build a file, change it behind the
// repository's back with a separate SQLite connection, and fetch the message of a refused opening.
// The tests then open the result through the repository or a session and compare messages, file
// digests or the texts read back. A session has to be closed and released before its test ends.
class Repository : public ZEMLeakCheckedTest {
 protected:
  QString Imported(const char* name) {
    QString path = ScratchPath(name);
    ZEMUnicodeString error;
    EXPECT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), path, error)) << error.ToUtf8();
    return path;
  }
  // sqlite3_open creates an absent file, which is how the foreign database comes about. A failed
  // ASSERT leaves only this helper, so the calling test runs on.
  static void Sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  static QByteArray Hash(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }
  static std::string OpenError(const QString& path) {
    ZEMPLMSQLiteRepository repository;
    ZEMUnicodeString error;
    EXPECT_FALSE(repository.OpenForReading(path, error));
    return error.ToUtf8();
  }
};

TEST_F(Repository, RefusedFilesNameTheFileAndTheProblem) {
  QString text = ScratchPath("notes.db");
  {
    QFile file(text);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(8192, 'n'));
  }
  QString foreign = ScratchPath("foreign.db");
  // A file left by an earlier run would already hold table t, and CREATE TABLE would fail.
  QFile::remove(foreign);
  Sql(foreign, "CREATE TABLE t(x)");
  QString newer = Imported("newer.db");
  Sql(newer, "PRAGMA user_version = 7");
  QString damaged = Imported("damaged.db");
  {
    QFile file(damaged);
    file.open(QIODevice::ReadWrite);
    // Writing from the middle leaves the SQLite header at the start intact, so the file still
    // passes as a database and the damage lies in its later pages.
    file.seek(file.size() / 2);
    file.write(QByteArray(8192, '\x13'));
  }
  QString missingTable = Imported("missing-table.db");
  Sql(missingTable, "DROP TABLE type_extensions");
  struct Case {
    QString path;
    const char* problem;
  } cases[] = {
      {ScratchPath("absent.db"), "no such file"},
      {text, "not a repository (not an SQLite database)"},
      {foreign, "not a repository (an SQLite database of another application)"},
      {newer, "a repository of version 7; this program reads version 1"},
      {damaged, "the file is damaged"},
      {missingTable, "table type_extensions is missing"},
  };
  for (const Case& c : cases) {
    std::string error = OpenError(c.path);
    // rfind with position 0 matches only at the start, so the message must begin with the path;
    // the problem may stand anywhere after it.
    EXPECT_EQ(error.rfind(c.path.toStdString() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  }
  // The same damaged file through a session: a failed opening must hand out no session and leave
  // none current.
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  EXPECT_LT(ZEMPLMSession::Open(damaged, session, error), 0);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(ZEMPLMSession::GetCurrent(), nullptr);
}

TEST_F(Repository, ReadingWritesNothing) {
  QString path = Imported("read-only.db");
  QByteArray before = Hash(path);
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Open(path, session, error), S_OK) << error.ToUtf8();
  ZEMListValZEMString types{"BikShape"};
  // Completing a type takes the reading past what opening does, so the digest below covers that
  // too.
  EXPECT_EQ(session->Complete(types, {}), S_OK);
  session->Close();
  session->Release();
  EXPECT_EQ(Hash(path), before);
  EXPECT_FALSE(QFile::exists(path + "-journal"));
  ZEMPLMSQLiteRepository repository;
  ASSERT_TRUE(repository.OpenForReading(path, error));
  // Refused both through the repository's own method and as raw SQL on its handle, so the
  // connection itself must be read-only.
  EXPECT_FALSE(repository.WriteInfo("document", "changed"));
  EXPECT_NE(sqlite3_exec(repository.Handle(), "DELETE FROM info", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(Repository, NamesAndValuesStayData) {
  const char* hostile = "x'); DROP TABLE nodes; --";
  // The hostile name holds no double quote or backslash, so it can be spliced into the JSON
  // unescaped. It appears twice, as the type's name and as the root reference's type, and the two
  // must agree.
  std::string json = std::string(R"({"format": "selectunder-structure", "version": 1, "document": "d'; DELETE FROM info; --",
    "types": [{"name": ")") + hostile + R"(", "display": "It's \"quoted\"", "super": "PLMCoreReference",
               "attributes": [{"id": "a'b", "kind": "string"}]}],
    "root": {"label": "Robert'); DROP TABLE objects;--", "reference": {"type": ")" + hostile +
                     R"(", "attrs": {"a'b": "O'Brien \"x\"; '1'='1"}}}})";
  QString path = ScratchPath("hostile.db");
  ZEMUnicodeString error;
  {
    // The inner scope ends the writing repository after its commit, before the session opens the
    // file.
    ZEMPLMSQLiteRepository repository;
    ASSERT_TRUE(repository.Create(path, error));
    ASSERT_TRUE(ZEMPLMJsonImport::ImportText(json, "hostile.json", repository, error)) << error.ToUtf8();
    ASSERT_TRUE(repository.Commit(error)) << error.ToUtf8();
  }
  ZEMPLMSession* session = nullptr;
  // Opening is itself a check: a dropped table would have the file refused.
  ASSERT_EQ(ZEMPLMSession::Open(path, session, error), S_OK) << error.ToUtf8();
  EXPECT_EQ(session->GetDocumentLabel().ToUtf8(), "d'; DELETE FROM info; --");
  ZEMPLMType* type = session->GetDictionary()->FindType(hostile);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetDisplayName().ToUtf8(), "It's \"quoted\"");
  ZEMBaseUnknown_var root;
  session->GetRootNode(root);
  EXPECT_EQ(Label(root), "Robert'); DROP TABLE objects;--");
  session->Close();
  session->Release();
}
}  // namespace

// The tool on a team's server: import into it, select and export from it, structures by
// name, list, and the faults a user meets there (exit 2, one line, no password).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/cli/ZEMCliToolRun.h"
#include "tests/support/ZEMTestOnServer.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class ToolOnServer : public ZEMTestOnServer {
 protected:
  ToolRun Run(const QStringList& arguments) {
    return RunTool(QString::fromUtf8(SU_SELECTUNDER), arguments, _Prefs.path(), {}, true);
  }
  static QString Sample() { return QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json"; }
  static QString Bike() {
    return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/scenarios/data/structure.json";
  }

  QTemporaryDir _Prefs;
};

TEST_F(ToolOnServer, ImportThenSelectFromTheServerAsFromAFile) {
  ASSERT_EQ(Run({"import", Sample(), _Uri}).code, 0);
  const QStringList select = {"--type", "Part", "--attribute", "Name", "--value", "*"};
  const ToolRun fromFile = Run(QStringList{"select", Sample()} + select);
  const ToolRun fromServer = Run(QStringList{"select", _Uri} + select);
  EXPECT_EQ(fromServer.code, 0) << fromServer.err;
  EXPECT_EQ(fromServer.out, fromFile.out);
  EXPECT_FALSE(fromFile.OutLines().empty());
  const ToolRun list = Run({"list", _Uri});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.OutLines(), Lines{"Road Bicycle 56"});
}

TEST_F(ToolOnServer, SeveralStructuresAreChosenByName) {
  ASSERT_EQ(Run({"import", Sample(), _Uri}).code, 0);
  ASSERT_EQ(Run({"import", Bike(), _Uri, "--structure", "bike"}).code, 0);
  EXPECT_EQ(Run({"list", _Uri}).OutLines(), (Lines{"Road Bicycle 56", "bike"}));
  const ToolRun ambiguous = Run({"select", _Uri, "--list", "types"});
  EXPECT_EQ(ambiguous.code, 2);
  EXPECT_NE(
      ambiguous.err.find("several structures (Road Bicycle 56, bike): choose one with --structure"),
      std::string::npos)
      << ambiguous.err;
  const QString out = _Prefs.filePath("bike.json");
  const ToolRun exported = Run({"export", _Uri, out, "--structure", "bike"});
  EXPECT_EQ(exported.code, 0) << exported.err;
  const QString again = _Prefs.filePath("again.json");
  ASSERT_EQ(Run({"export", Bike(), again}).code, 0);
  QFile a(out), b(again);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
  const ToolRun picked = Run({"select", _Uri, "--structure", "bike", "--list", "types"});
  EXPECT_EQ(picked.code, 0) << picked.err;
  EXPECT_EQ(picked.out, Run({"select", Bike(), "--list", "types"}).out);
  EXPECT_FALSE(picked.OutLines().empty());
  // A file holds one structure, named after its document.
  const QString db = _Prefs.filePath("bike.db");
  ASSERT_EQ(Run({"import", Bike(), db}).code, 0);
  EXPECT_EQ(Run({"list", db}).OutLines(), Lines{"Test bike"});
  const ToolRun other = Run({"select", db, "--structure", "bike", "--list", "types"});
  EXPECT_EQ(other.code, 2);
  EXPECT_NE(other.err.find("no structure \"bike\" in this file (it holds \"Test bike\")"),
            std::string::npos)
      << other.err;
}

TEST_F(ToolOnServer, ServerFaultsExitTwoWithOneLineAndNoPassword) {
  ASSERT_EQ(Run({"import", Sample(), _Uri}).code, 0);
  const std::size_t at = _Server.find('@');
  const std::string host = _Server.substr(at + 1, _Server.find('/', at) - at - 1);
  struct Case {
    QStringList Arguments;
    const char* Says;
  };
  // The server asks every login for its password before it looks for the database.
  const QString missing = QString::fromStdString(ZEMTestPostgres::WithDatabase(_Server, "no_such_db"));
  const QString refused =
      QString::fromStdString("postgresql://nobody:S3cretPw@" + host + "/postgres");
  const QString away = "postgresql://postgres:S3cretPw@127.0.0.1:1/postgres";
  const Case cases[] = {
      {{"select", missing, "--pick", "x"}, "database \"no_such_db\" does not exist"},
      {{"list", refused}, "password authentication failed for user \"nobody\""},
      {{"export", away, _Prefs.filePath("x.json")}, "Connection refused"},
      {{"import", Sample(), QString::fromStdString(ZEMTestPostgres::WithParameters(_Server, "structure=x&password=S3cretPw"))},
       "invalid URI query parameter"},
      {{"select", _Uri, "--structure", "none", "--pick", "x"},
       "no structure \"none\" in this database"},
      {{"import", Sample(), _Uri, "--structure"}, "missing value after --structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    const ToolRun run = Run(c.Arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.Says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("S3cretPw"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

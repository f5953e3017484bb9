// The team repository on the test server: structures by name, imports replacing a structure
// atomically while readers keep their snapshot, change notices, the faults a user meets
// (with clear messages that never show a password), a read-only role, and a session that
// outlives a restart of its server.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <QFile>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/base/ZEMList.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "host/plm/postgres/ZEMPLMPostgresRepository.h"
#include "tests/plm/ZEMPLMTestSupport.h"
#include "tests/support/ZEMTestDatabase.h"
#include "tests/support/ZEMTestTempDir.h"

namespace {

QString Bicycle() { return SamplePath(); }
QString Bike() { return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/scenarios/data/structure.json"; }

// The JSON export of a structure file or repository location.
std::string Exported(const QString& location, const QString& structure = {}) {
  ZEMPLMStructureFile::Options options;
  options.Structure = structure;
  std::unique_ptr<ZEMPLMRepository> repository;
  ZEMUnicodeString error;
  std::string text;
  if (!ZEMPLMStructureFile::ImportToMemory(location, options, repository, error, nullptr) ||
      !ZEMPLMJsonExport::ExportText(*repository, text, error))
    return "error: " + error.ToUtf8();
  return text;
}

// The URI with another user part ("name:password").
std::string WithUser(const std::string& uri, const std::string& user) {
  const std::size_t start = uri.find("://") + 3;
  return uri.substr(0, start) + user + uri.substr(uri.find('@', start));
}

// Waits up to a second for the socket to become readable.
bool Readable(int socket) {
  pollfd fd{socket, POLLIN, 0};
  return socket >= 0 && ::poll(&fd, 1, 1000) == 1;
}

class PostgresRepository : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
    std::string why;
    _Server = ZEMTestPostgres::ServerUri(why);
    ASSERT_FALSE(_Server.empty()) << why;
    _pDatabase = std::make_unique<ZEMTestDatabase>(_Server);
    ASSERT_EQ(_pDatabase->Error(), "");
    _Uri = QString::fromStdString(_pDatabase->Uri());
    ZEMLeakCheckedTest::SetUp();
  }
  void TearDown() override {
    ZEMLeakCheckedTest::TearDown();
    _pDatabase.reset();
  }
  // Imports the file under the name (empty: the document's); the message when refused.
  std::string Import(const QString& file, const QString& structure, const QString& uri = {}) {
    ZEMPLMStructureFile::Options options;
    options.Structure = structure;
    ZEMUnicodeString error;
    if (ZEMPLMStructureFile::ImportToFile(file, uri.isEmpty() ? _Uri : uri, options, error,
                                          nullptr))
      return "";
    return error.ToUtf8().empty() ? "refused without a message" : error.ToUtf8();
  }
  std::vector<std::string> List() {
    std::vector<std::string> names;
    ZEMUnicodeString error;
    EXPECT_TRUE(ZEMPLMRepositoryFactory::ListStructures(_Uri, names, error)) << error.ToUtf8();
    return names;
  }

  std::string _Server;
  std::unique_ptr<ZEMTestDatabase> _pDatabase;
  QString _Uri;
};

TEST_F(PostgresRepository, StructuresAreChosenByNameAndTheOnlyOneIsTheDefault) {
  EXPECT_EQ(List(), std::vector<std::string>{});
  EXPECT_NE(Exported(_Uri).find("no structure has been imported"), std::string::npos)
      << Exported(_Uri);
  // Import names a structure after its document unless told otherwise.
  ASSERT_EQ(Import(Bicycle(), {}), "");
  EXPECT_EQ(List(), std::vector<std::string>{"Road Bicycle 56"});
  EXPECT_EQ(Exported(_Uri), Exported(Bicycle()));
  ASSERT_EQ(Import(Bike(), "bike"), "");
  EXPECT_EQ(List(), (std::vector<std::string>{"Road Bicycle 56", "bike"}));
  const std::string several = Exported(_Uri);
  EXPECT_NE(several.find("several structures (Road Bicycle 56, bike): choose one with --structure"),
            std::string::npos)
      << several;
  EXPECT_EQ(Exported(_Uri, "bike"), Exported(Bike()));
  EXPECT_EQ(Exported(_Uri, "Road Bicycle 56"), Exported(Bicycle()));
  EXPECT_NE(
      Exported(_Uri, "x'; DROP TABLE selectunder.nodes; --").find("no structure \"x'; DROP TABLE"),
      std::string::npos);
  EXPECT_EQ(Exported(_Uri, "bike"), Exported(Bike())) << "a name is a value, never a statement";
}

TEST_F(PostgresRepository, AReaderKeepsItsSnapshotWhileAnImportReplacesTheStructure) {
  ASSERT_EQ(Import(Bicycle(), "s"), "");
  ZEMUnicodeString error;
  auto before = ZEMPLMRepositoryFactory::OpenForReading(_Uri, "s", error);
  ASSERT_TRUE(before) << error.ToUtf8();
  // An import under way: written, not committed. A reader opening now sees the old one.
  auto importing = ZEMPLMRepositoryFactory::Create(_Uri, "s", error);
  ASSERT_TRUE(importing) << error.ToUtf8();
  std::unique_ptr<ZEMPLMRepository> bike;
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToMemory(Bike(), {}, bike, error, nullptr))
      << error.ToUtf8();
  std::string bikeText;
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*bike, bikeText, error));
  ASSERT_TRUE(ZEMPLMJsonImport::ImportText(bikeText, "bike.json", *importing, error))
      << error.ToUtf8();
  auto during = ZEMPLMRepositoryFactory::OpenForReading(_Uri, "s", error);
  ASSERT_TRUE(during) << error.ToUtf8();
  ASSERT_TRUE(importing->Commit(error)) << error.ToUtf8();
  auto after = ZEMPLMRepositoryFactory::OpenForReading(_Uri, "s", error);
  ASSERT_TRUE(after) << error.ToUtf8();
  // Every table read after the commit still gives the old structure to the older readers.
  std::string text;
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*before, text, error)) << error.ToUtf8();
  EXPECT_EQ(text, Exported(Bicycle()));
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*during, text, error)) << error.ToUtf8();
  EXPECT_EQ(text, Exported(Bicycle()));
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*after, text, error)) << error.ToUtf8();
  EXPECT_EQ(text, bikeText);
  EXPECT_EQ(List(), std::vector<std::string>{"s"});
}

TEST_F(PostgresRepository, AnImportThatFailsLeavesTheStructureAsItWas) {
  ASSERT_EQ(Import(Bicycle(), "s"), "");
  const QString bad = ScratchPath("bad.json");
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"format": "selectunder-structure", "version": 1, "document": "d", "types": [], "root": {}})");
  }
  EXPECT_NE(Import(bad, "s"), "");
  EXPECT_EQ(Exported(_Uri, "s"), Exported(Bicycle()));
  ZEMUnicodeString error;
  {
    auto abandoned = ZEMPLMRepositoryFactory::Create(_Uri, "s", error);
    ASSERT_TRUE(abandoned) << error.ToUtf8();
    EXPECT_TRUE(abandoned->WriteInfo("document", "half"));
  }
  EXPECT_EQ(Exported(_Uri, "s"), Exported(Bicycle()));
}

TEST_F(PostgresRepository, ASessionLearnsThatItsStructureWasReplaced) {
  ASSERT_EQ(Import(Bicycle(), "mine"), "");
  ASSERT_EQ(Import(Bike(), "other"), "");
  ZEMPLMStructureFile::Options options;
  options.Structure = "mine";
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Read(_Uri, options, session, error, nullptr), S_OK) << error.ToUtf8();
  const int socket = session->ChangeSocket();
  ASSERT_GE(socket, 0);
  EXPECT_FALSE(session->TakeChange()) << "nothing happened yet";
  // Another structure's import is not this session's change.
  ASSERT_EQ(Import(Bike(), "other"), "");
  ASSERT_TRUE(Readable(socket));
  EXPECT_FALSE(session->TakeChange());
  ASSERT_EQ(Import(Bike(), "mine"), "");
  ASSERT_TRUE(Readable(socket));
  EXPECT_TRUE(session->TakeChange());
  EXPECT_FALSE(session->TakeChange()) << "a change is taken once";
  EXPECT_EQ(session->GetDocumentLabel().ToUtf8(), "Road Bicycle 56")
      << "the session keeps what it read";
  session->Close();
  session->Release();
  // A file is never told.
  ASSERT_EQ(ZEMPLMSession::Read(Bicycle(), session, error), S_OK) << error.ToUtf8();
  EXPECT_EQ(session->ChangeSocket(), -1);
  EXPECT_FALSE(session->TakeChange());
  session->Close();
  session->Release();
}

TEST_F(PostgresRepository, AReadOnlyRoleSelectsAndExportsButCannotImport) {
  ASSERT_EQ(Import(Bicycle(), {}), "");
  const std::string role = ZEMTestPostgres::UniqueName("reader");
  const std::string db = _pDatabase->Name();
  const std::string grants = "CREATE ROLE " + role +
                             " LOGIN PASSWORD 'r3ad0nly';"
                             "GRANT CONNECT ON DATABASE " +
                             db + " TO " + role +
                             ";"
                             "GRANT USAGE ON SCHEMA selectunder TO " +
                             role +
                             ";"
                             "GRANT SELECT ON ALL TABLES IN SCHEMA selectunder TO " +
                             role + ";";
  ASSERT_EQ(ZEMTestPostgres::Exec(_pDatabase->Uri(), grants), "");
  const QString reader = QString::fromStdString(WithUser(_pDatabase->Uri(), role + ":r3ad0nly"));
  EXPECT_EQ(Exported(reader), Exported(Bicycle()));
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Open(reader, session, error), S_OK) << error.ToUtf8();
  EXPECT_EQ(session->GetLocation().toStdString().find("r3ad0nly"), std::string::npos);
  session->Close();
  session->Release();
  const std::string refused = Import(Bike(), "bike", reader);
  EXPECT_NE(refused.find("permission denied"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("r3ad0nly"), std::string::npos) << refused;
  EXPECT_EQ(List(), std::vector<std::string>{"Road Bicycle 56"});
  ZEMTestPostgres::Exec(_pDatabase->Uri(), "REVOKE ALL ON ALL TABLES IN SCHEMA selectunder FROM " +
                                               role + "; REVOKE ALL ON SCHEMA selectunder FROM " +
                                               role + "; REVOKE ALL ON DATABASE " + db + " FROM " +
                                               role);
  _pDatabase.reset();
  ZEMTestPostgres::Exec(_Server, "DROP ROLE " + role);
}

TEST_F(PostgresRepository, ConnectionFaultsAreOneClearLineWithoutThePassword) {
  struct Case {
    std::string Uri;
    const char* Says;
  };
  const Case cases[] = {
      {ZEMTestPostgres::WithDatabase(_Server, "no_such_database"),
       "database \"no_such_database\" does not exist"},
      {WithUser(_Server, "nobody:Wr0ngPass"), "password authentication failed for user \"nobody\""},
      {_Server + "?password=Wr0ngPass&structure=x", "invalid URI query parameter"},
      {"postgresql://postgres:Wr0ngPass@127.0.0.1:1/postgres", "Connection refused"},
      {"postgresql://postgres:Wr0ngPass@127.0.0.1:port/postgres", "invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Says);
    ZEMUnicodeString error;
    EXPECT_FALSE(ZEMPLMRepositoryFactory::OpenForReading(QString::fromStdString(c.Uri), {}, error));
    const std::string message = error.ToUtf8();
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    EXPECT_EQ(message.find("Wr0ngPass"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(
        message.rfind(
            ZEMPLMRepositoryFactory::Displayed(QString::fromStdString(c.Uri)).toStdString() + ": ",
            0),
        0u)
        << message;
  }
}

// A server of its own, restarted under an open session.
TEST(PostgresRestart, AnOpenSessionReadsOnAfterItsServerComesBack) {
  if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
  const char* scripts = std::getenv("SU_SCRIPTS_DIR");
  ASSERT_NE(scripts, nullptr);
  ZEMTestTempDir dir("su-pg-restart");
  ASSERT_TRUE(dir.IsValid());
  // The server runs as another user where the test runs as root: it must reach its folder.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string script = std::string(scripts) + "/postgres.sh";
  auto run = [&](const char* action) {
    std::string line;
    FILE* out = ::popen((script + " " + action + " " + dir.Path() + "/server 2>&1").c_str(), "r");
    if (!out) return std::string();
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) line = buffer;
    ::pclose(out);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  };
  const std::string uri = run("start");
  ASSERT_EQ(uri.rfind("postgresql://", 0), 0u) << uri;
  const long live = ZEMBaseUnknown::GetLiveObjectCount();
  {
    const QString server = QString::fromStdString(uri);
    ZEMPLMStructureFile::Options options;
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(Bike(), server, options, error, nullptr))
        << error.ToUtf8();
    // A session open on the server, then the server restarted under it: the completion of
    // the lazy type reads after the restart, in the same session.
    ZEMPLMSession* session = nullptr;
    ASSERT_EQ(ZEMPLMSession::Read(server, options, session, error, nullptr), S_OK)
        << error.ToUtf8();
    const std::size_t before = session->GetLoadedNodeCount();
    run("stop");
    run("start");
    EXPECT_EQ(session->Complete(ZEMListValZEMString{"Washer"}, {}), S_OK);
    EXPECT_GT(session->GetLoadedNodeCount(), before) << "the washers came in after the restart";
    session->Close();
    session->Release();
    // A server that stays away: one clear line once the tries are spent.
    auto repository = ZEMPLMRepositoryFactory::OpenForReading(server, {}, error);
    ASSERT_TRUE(repository) << error.ToUtf8();
    run("stop");
    std::string text;
    EXPECT_FALSE(ZEMPLMJsonExport::ExportText(*repository, text, error));
    EXPECT_NE(error.ToUtf8().find("the server went away and does not answer"), std::string::npos)
        << error.ToUtf8();
  }
  run("stop");
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

}  // namespace

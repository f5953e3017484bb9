// The team repository on the test server: structures by name, imports replacing a structure
// atomically while readers keep their snapshot, change notices, the faults a user meets
// (with clear messages that never show a password), a read-only role, a session that
// outlives a restart of its server, and reads of one branch at a time that give what the
// whole reads give.
#include <gtest/gtest.h>
#include <poll.h>

#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/base/ZEMList.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "host/plm/postgres/ZEMPGConnection.h"
#include "host/plm/postgres/ZEMPGResult.h"
#include "host/plm/postgres/ZEMPGStatement.h"
#include "host/plm/postgres/ZEMPLMPostgresRepository.h"
#include "tests/plm/ZEMPLMCopyTestSupport.h"
#include "tests/plm/ZEMPLMTestSupport.h"
#include "tests/support/ZEMTestOnServer.h"
#include "tests/support/ZEMTestOwnServer.h"

namespace {

QString Bicycle() { return SamplePath(); }
QString Bike() { return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/scenarios/data/structure.json"; }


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

ZEMBaseUnknown_var Root(ZEMPLMSession* session) {
  ZEMBaseUnknown_var root;
  session->GetRootNode(root);
  return root;
}

// A node row as one comparable line.
std::string Line(const ZEMPLMRepository::NodeRow& row) {
  return std::to_string(row.Gate) + "/" + std::to_string(row.Seq) + "<" +
         std::to_string(row.Parent) + " " + std::to_string(row.Kind) + " " + std::string(row.Label) +
         " " + std::string(row.Key) + " " + std::to_string(row.Flags) + " " +
         std::to_string(row.First) + "," + std::to_string(row.Second) + "," +
         std::to_string(row.Target) + "\n";
}

class PostgresRepository : public ZEMTestOnServer {
 protected:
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

};

TEST_F(PostgresRepository, StructuresAreChosenByNameAndTheOnlyOneIsTheDefault) {
  EXPECT_EQ(List(), std::vector<std::string>{});
  EXPECT_NE(ExportedText(_Uri).find("no structure has been imported"), std::string::npos)
      << ExportedText(_Uri);
  // Import names a structure after its document unless told otherwise.
  ASSERT_EQ(Import(Bicycle(), {}), "");
  EXPECT_EQ(List(), std::vector<std::string>{"Road Bicycle 56"});
  EXPECT_EQ(ExportedText(_Uri), ExportedText(Bicycle()));
  ASSERT_EQ(Import(Bike(), "bike"), "");
  EXPECT_EQ(List(), (std::vector<std::string>{"Road Bicycle 56", "bike"}));
  const std::string several = ExportedText(_Uri);
  EXPECT_NE(several.find("several structures (Road Bicycle 56, bike): choose one with --structure"),
            std::string::npos)
      << several;
  EXPECT_EQ(ExportedText(_Uri, "bike"), ExportedText(Bike()));
  EXPECT_EQ(ExportedText(_Uri, "Road Bicycle 56"), ExportedText(Bicycle()));
  EXPECT_NE(
      ExportedText(_Uri, "x'; DROP TABLE selectunder.nodes; --").find("no structure \"x'; DROP TABLE"),
      std::string::npos);
  EXPECT_EQ(ExportedText(_Uri, "bike"), ExportedText(Bike())) << "a name is a value, never a statement";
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
  EXPECT_EQ(text, ExportedText(Bicycle()));
  ASSERT_TRUE(ZEMPLMJsonExport::ExportText(*during, text, error)) << error.ToUtf8();
  EXPECT_EQ(text, ExportedText(Bicycle()));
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
  EXPECT_EQ(ExportedText(_Uri, "s"), ExportedText(Bicycle()));
  ZEMUnicodeString error;
  {
    auto abandoned = ZEMPLMRepositoryFactory::Create(_Uri, "s", error);
    ASSERT_TRUE(abandoned) << error.ToUtf8();
    EXPECT_TRUE(abandoned->WriteInfo("document", "half"));
  }
  EXPECT_EQ(ExportedText(_Uri, "s"), ExportedText(Bicycle()));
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
  EXPECT_EQ(ExportedText(reader), ExportedText(Bicycle()));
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
      {ZEMTestPostgres::WithParameters(_Server, "password=Wr0ngPass&structure=x"),
       "invalid URI query parameter"},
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

TEST_F(PostgresRepository, ReadsOfOneBranchGiveWhatTheWholeReadsGive) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMUnicodeString error;
  auto repository = ZEMPLMRepositoryFactory::OpenForReading(_Uri, "bike", error);
  ASSERT_TRUE(repository) << error.ToUtf8();
  ASSERT_TRUE(repository->HasChildIndex()) << "the schema makes the index of children";
  // What the whole reads give, by gate: the rows in order, the children of each parent,
  // the objects and values.
  std::map<std::int64_t, std::vector<ZEMPLMRepository::NodeRow>> nodes;
  std::vector<std::string> texts;  // the rows' texts live as long as the callback only
  ASSERT_TRUE(repository->ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
    texts.push_back(Line(row));
    nodes[row.Gate].push_back(row);
  }));
  ASSERT_GE(nodes.size(), 2u) << "the sample has a lazy gate";
  std::map<std::int64_t, std::string> objects, values;
  ASSERT_TRUE(repository->ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& row) {
    objects[row.Gate] += std::to_string(row.Id) + ":" + std::to_string(row.Type) + ":" +
                         std::string(row.Key) + "\n";
  }));
  ASSERT_TRUE(repository->ForEachValueAll([&](const ZEMPLMRepository::ValueRow& row) {
    values[row.Gate] += std::to_string(row.Object) + ":" + std::to_string(row.Attribute) + "=" +
                        std::string(row.Value) + "\n";
  }));
  // Each gate's lines in the order of its rows.
  std::map<std::int64_t, std::vector<std::string>> lines;
  for (const std::string& text : texts)
    lines[std::stoll(text.substr(0, text.find('/')))].push_back(text);

  for (auto& [gate, gateLines] : lines) {
    SCOPED_TRACE("gate " + std::to_string(gate));
    const std::vector<ZEMPLMRepository::NodeRow>& rows = nodes[gate];
    std::map<std::int64_t, std::string> children;
    std::map<std::int64_t, std::int64_t> counts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      children[rows[i].Parent] += gateLines[i];
      ++counts[rows[i].Parent];
    }
    for (const auto& [parent, expected] : children) {
      std::string got;
      ASSERT_TRUE(repository->ForEachChild(
          gate, parent, [&](const ZEMPLMRepository::NodeRow& row) { got += Line(row); }));
      EXPECT_EQ(got, expected) << "children of " << parent;
    }
    std::string none;
    EXPECT_TRUE(repository->ForEachChild(gate, rows.back().Seq + 1000000,
                                         [&](const ZEMPLMRepository::NodeRow& row) { none += Line(row); }));
    EXPECT_EQ(none, "");
    // Ranges: the whole span, a middle slice, one position, an empty one.
    const std::int64_t low = rows.front().Seq, high = rows.back().Seq, mid = (low + high) / 2;
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {low, high}, {mid - 3, mid + 3}, {mid, mid}, {high + 1, high + 10}};
    for (const auto& [from, to] : ranges) {
      SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
      std::string expected, got;
      std::map<std::int64_t, std::int64_t> expectedCounts, gotCounts;
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Seq >= from && rows[i].Seq <= to) expected += gateLines[i];
      for (const auto& [parent, count] : counts)
        if (parent >= from && parent <= to) expectedCounts[parent] = count;
      ASSERT_TRUE(repository->ForEachNodeIn(
          gate, from, to, [&](const ZEMPLMRepository::NodeRow& row) { got += Line(row); }));
      EXPECT_EQ(got, expected);
      ASSERT_TRUE(repository->ForEachChildCount(
          gate, from, to, [&](std::int64_t parent, std::int64_t count) { gotCounts[parent] = count; }));
      EXPECT_EQ(gotCounts, expectedCounts);
    }
    // Every id: the objects and values of a range give what the gate's whole read gives.
    std::string gotObjects, gotValues;
    ASSERT_TRUE(repository->ForEachObjectIn(gate, 0, 1 << 30, [&](const ZEMPLMRepository::ObjectRow& row) {
      gotObjects += std::to_string(row.Id) + ":" + std::to_string(row.Type) + ":" +
                    std::string(row.Key) + "\n";
    }));
    ASSERT_TRUE(repository->ForEachValueIn(gate, 0, 1 << 30, [&](const ZEMPLMRepository::ValueRow& row) {
      gotValues += std::to_string(row.Object) + ":" + std::to_string(row.Attribute) + "=" +
                   std::string(row.Value) + "\n";
    }));
    EXPECT_EQ(gotObjects, objects[gate]);
    EXPECT_EQ(gotValues, values[gate]);
    for (std::size_t i : {std::size_t{0}, rows.size() - 1}) {
      std::string got;
      bool found = false;
      ASSERT_TRUE(repository->ReadNode(
          gate, rows[i].Seq, [&](const ZEMPLMRepository::NodeRow& row) { got = Line(row); }, found));
      EXPECT_TRUE(found);
      EXPECT_EQ(got, gateLines[i]);
    }
    bool found = true;
    EXPECT_TRUE(repository->ReadNode(gate, high + 1, [](const ZEMPLMRepository::NodeRow&) {}, found));
    EXPECT_FALSE(found);
  }
  repository.reset();

  // Sessions: one reading whole and one by branch see the same tree, and the by-branch one
  // opened with only what the tree shows.
  ZEMPLMStructureFile::Options whole, branch;
  whole.Structure = branch.Structure = "bike";
  whole.Rows = ZEMPLMStructureFile::Reading_Whole;
  branch.Rows = ZEMPLMStructureFile::Reading_ByBranch;
  ZEMPLMSession *wholeSession = nullptr, *branchSession = nullptr;
  ASSERT_EQ(ZEMPLMSession::Read(_Uri, whole, wholeSession, error, nullptr), S_OK) << error.ToUtf8();
  ASSERT_EQ(ZEMPLMSession::Read(_Uri, branch, branchSession, error, nullptr), S_OK)
      << error.ToUtf8();
  EXPECT_FALSE(wholeSession->IsReadByBranch());
  EXPECT_TRUE(branchSession->IsReadByBranch());
  EXPECT_LT(branchSession->GetLoadedNodeCount(), wholeSession->GetLoadedNodeCount());
  {
    ZEMBaseUnknown_var wholeRoot = Root(wholeSession), branchRoot = Root(branchSession);
    EXPECT_EQ(SubtreeText(branchRoot), SubtreeText(wholeRoot));
    EXPECT_EQ(branchSession->GetLoadedNodeCount(), wholeSession->GetLoadedNodeCount());
    // The lazy type comes in the same way.
    const std::size_t shown = branchSession->GetLoadedNodeCount();
    EXPECT_EQ(wholeSession->Complete(ZEMListValZEMString{"BikShape"}, {}), S_OK);
    EXPECT_EQ(branchSession->Complete(ZEMListValZEMString{"BikShape"}, {}), S_OK);
    EXPECT_GT(branchSession->GetLoadedNodeCount(), shown) << "the shapes came in";
    EXPECT_EQ(SubtreeText(branchRoot), SubtreeText(wholeRoot));
    EXPECT_TRUE(branchSession->GetReadError().IsEmpty()) << branchSession->GetReadError().ToUtf8();
  }
  for (ZEMPLMSession* session : {wholeSession, branchSession}) {
    session->Close();
    session->Release();
  }
}

// Every by-branch read of the sample, as text: each parent's children, a gate's positions,
// child counts, objects and values, and single objects with their values.
std::string BranchReads(ZEMPLMRepository& repository) {
  std::map<std::int64_t, std::set<std::int64_t>> parents;  // by gate
  std::string text;
  const bool all = repository.ForEachNodeAll(
      [&](const ZEMPLMRepository::NodeRow& row) { parents[row.Gate].insert(row.Parent); });
  if (!all) return "error: " + repository.Problem().ToUtf8();
  auto line = [&text](const ZEMPLMRepository::NodeRow& row) { text += Line(row); };
  auto object = [&text](const ZEMPLMRepository::ObjectRow& row) {
    text += std::to_string(row.Gate) + "/" + std::to_string(row.Id) + ":" +
            std::to_string(row.Type) + ":" + std::string(row.Key) + "\n";
  };
  auto value = [&text](const ZEMPLMRepository::ValueRow& row) {
    text += std::to_string(row.Gate) + "/" + std::to_string(row.Object) + ":" +
            std::to_string(row.Attribute) + "=" + std::string(row.Value) + "\n";
  };
  // Ranges over the keys stored, so that each of the parts a range is read in holds rows.
  std::int64_t high = 0, maxId = 0;
  for (const auto& [gate, ofGate] : parents) high = std::max(high, *ofGate.rbegin());
  bool ok = repository.ReadMaxObjectId(maxId);
  for (const auto& [gate, ofGate] : parents) {
    for (std::int64_t parent : ofGate) ok = ok && repository.ForEachChild(gate, parent, line);
    ok = ok && repository.ForEachNodeIn(gate, 1, high + 1, line);
    ok = ok &&
         repository.ForEachChildCount(gate, 0, high, [&](std::int64_t parent, std::int64_t count) {
           text += std::to_string(parent) + "#" + std::to_string(count) + "\n";
         });
    ok = ok && repository.ForEachObjectIn(gate, 1, maxId, object) &&
         repository.ForEachValueIn(gate, 1, maxId, value);
  }
  for (std::int64_t id = 1; ok && id <= 40; ++id) ok = repository.ReadObject(id, object, value);
  return ok ? text : "error: " + repository.Problem().ToUtf8();
}

// The reads of one branch come from the server in pages: whatever the page's size, and
// where a parent's children or an object's values span pages, they give the same rows.
TEST_F(PostgresRepository, ReadsOfOneBranchGiveTheSameRowsInPagesOfAnySize) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository repository("bike");
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.OpenForReading(_Uri, error)) << error.ToUtf8();
  const std::string expected = BranchReads(repository);
  ASSERT_EQ(expected.find("error:"), std::string::npos) << expected;
  for (int rows : {1, 2, 3, 7}) {
    SCOPED_TRACE("pages of " + std::to_string(rows));
    repository.SetPageRows(rows);
    EXPECT_EQ(BranchReads(repository), expected);
  }
}

// Integers come as decimal text in the by-branch reads and in binary elsewhere: both give
// the same numbers, the extremes and a null (as 0) too.
TEST_F(PostgresRepository, IntegersReadAsTextGiveWhatBinaryGives) {
  ZEMPGConnection connection;
  ASSERT_TRUE(connection.Open(_Uri.toStdString())) << connection.Error();
  const std::int64_t values[] = {0, 7, -1, -42, 1234567890123, INT64_MAX, INT64_MIN};
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "binary");
    for (std::int64_t value : values) {
      ZEMPGStatement query(
          "SELECT $1::bigint, NULL::bigint, ($1::bigint % 30000)::int2, ($1::bigint % 2000000000)::int4");
      query.Bind(value);
      if (text) query.TextResults();
      ZEMPGResult result = connection.Run(query);
      ASSERT_TRUE(result.IsOk()) << connection.Error();
      EXPECT_EQ(result.Int(0, 0), value);
      EXPECT_EQ(result.Int(0, 1), 0);
      EXPECT_EQ(result.Int(0, 2), value % 30000);
      EXPECT_EQ(result.Int(0, 3), value % 2000000000);
    }
  }
}

// A pipelined read after one streamed row by row, or after one run whole, gives its whole
// results (libpq kept the single-row mode of a streamed read for the next pipeline).
TEST_F(PostgresRepository, PipelinedReadsGiveWholeResultsAfterAnyOtherRead) {
  ZEMPGConnection connection;
  ASSERT_TRUE(connection.Open(_Uri.toStdString())) << connection.Error();
  auto series = [](const char* name) {
    ZEMPGStatement statement("SELECT generate_series(1, $1::int)");
    statement.Prepared(name).Bind(std::int64_t{5});
    return statement;
  };
  const ZEMPGStatement first = series("su_test_first"), second = series("su_test_second");
  // Prepared before, so that nothing runs between the read before and the pipeline.
  ASSERT_TRUE(connection.Run(first).IsOk()) << connection.Error();
  ASSERT_TRUE(connection.Run(second).IsOk()) << connection.Error();
  const struct {
    const char* what;
    std::function<bool()> before;
  } cases[] = {
      {"streamed", [&] { return connection.Stream(series("su_test_first"), [](const ZEMPGResult&) {}); }},
      {"run whole", [&] { return connection.Run(first).IsOk(); }},
      {"pipelined", [&] { return connection.Send({&first}) && connection.Next().IsOk(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.before()) << connection.Error();
    ASSERT_TRUE(connection.Send({&first, &second})) << connection.Error();
    for (int i = 0; i < 2; ++i) {
      const ZEMPGResult result = connection.Next();
      ASSERT_TRUE(result.IsOk()) << connection.Error();
      EXPECT_EQ(result.Status(), PGRES_TUPLES_OK);
      EXPECT_EQ(result.Rows(), 5) << "result " << i;
    }
  }
}

// A range is read in parts on two connections, with the read likely asked for next sent
// behind it. The second connection takes its own snapshot: opened after the structure was
// replaced, it is not used, and the reader still gives the rows it opened on.
TEST_F(PostgresRepository, ReadsOfOneBranchKeepTheReadersVersionWhenTheStructureIsReplaced) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository early("bike"), late("bike");
  ZEMUnicodeString error;
  ASSERT_TRUE(early.OpenForReading(_Uri, error)) << error.ToUtf8();
  ASSERT_TRUE(late.OpenForReading(_Uri, error)) << error.ToUtf8();
  const std::string before = BranchReads(early);  // its second connection opens now
  ASSERT_EQ(before.find("error:"), std::string::npos) << before;
  ASSERT_EQ(Import(Bike(), "bike"), "");
  EXPECT_EQ(BranchReads(late), before) << "a connection opened after the replacement";
  EXPECT_EQ(BranchReads(early), before) << "a connection opened before it";
}

// The second connection lost alone (its backend ended): its parts are read on the reader,
// and a new one is opened for the next range.
TEST_F(PostgresRepository, ReadsOfOneBranchGoOnWhenTheSecondConnectionIsLost) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository repository("bike");
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.OpenForReading(_Uri, error)) << error.ToUtf8();
  const std::string expected = BranchReads(repository);
  ASSERT_EQ(expected.find("error:"), std::string::npos) << expected;
  // The reader, the listener and the helper: the helper is the last one in a transaction.
  const std::string endHelper =
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database()"
      " AND state = 'idle in transaction' AND pid <> pg_backend_pid()"
      " ORDER BY backend_start DESC LIMIT 1";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ZEMTestPostgres::Exec(_pDatabase->Uri(), endHelper), "");
    EXPECT_EQ(BranchReads(repository), expected) << "round " << round;
  }
}

// The backends of the test's database in a transaction (the readers and their helpers).
int InTransaction(const std::string& uri) {
  ZEMPGConnection connection;
  if (!connection.Open(uri)) return -1;
  ZEMPGResult result = connection.Run(ZEMPGStatement(
      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
      " AND state = 'idle in transaction'"));
  return result.IsOk() && result.Rows() == 1 ? static_cast<int>(result.Int(0, 0)) : -1;
}

// A range is read on as many connections as set, each reading its parts, and gives the
// same rows on any count.
TEST_F(PostgresRepository, ARangeIsReadOnTheConnectionsSet) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMUnicodeString error;
  std::string expected;
  // All kept open, so that no backend that ends is counted.
  std::vector<std::unique_ptr<ZEMPLMPostgresRepository>> readers;
  for (int connections : {1, 2, 3, 4, ZEMPLMPostgresRepository::MaxConnections + 5}) {
    SCOPED_TRACE(std::to_string(connections) + " connections");
    readers.push_back(std::make_unique<ZEMPLMPostgresRepository>("bike"));
    ZEMPLMPostgresRepository& repository = *readers.back();
    repository.SetConnections(connections);
    const int before = InTransaction(_pDatabase->Uri());
    ASSERT_GE(before, 0);
    ASSERT_TRUE(repository.OpenForReading(_Uri, error)) << error.ToUtf8();
    const std::string text = BranchReads(repository);
    ASSERT_EQ(text.find("error:"), std::string::npos) << text;
    if (expected.empty()) expected = text;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(InTransaction(_pDatabase->Uri()) - before,
              std::min(connections, ZEMPLMPostgresRepository::MaxConnections));
  }
}

// The environment's count of connections: a number is kept within the bounds, any other
// text leaves the default.
TEST(PostgresConnections, TheEnvironmentSetsTheCountOfConnections) {
  const struct {
    const char* value;
    int connections;
  } cases[] = {
      {"2", 2},
      {"1", 1},
      {"0", 1},
      {"99", ZEMPLMPostgresRepository::MaxConnections},
      {"2x", ZEMPLMPostgresRepository::DefaultConnections},
      {"", ZEMPLMPostgresRepository::DefaultConnections},
      {nullptr, ZEMPLMPostgresRepository::DefaultConnections},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      ::setenv("SELECTUNDER_PG_CONNECTIONS", c.value, 1);
    else
      ::unsetenv("SELECTUNDER_PG_CONNECTIONS");
    EXPECT_EQ(ZEMPLMPostgresRepository("s").GetConnections(), c.connections);
  }
  ::unsetenv("SELECTUNDER_PG_CONNECTIONS");
}

// A range in three parts on three connections, one or both helpers lost (their backends
// ended): the lost ones' parts are read on the reader, and new helpers open for the next
// range.
TEST_F(PostgresRepository, ARangeOnThreeConnectionsIsReadWhenAHelperIsLost) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository repository("bike");
  repository.SetConnections(3);
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.OpenForReading(_Uri, error)) << error.ToUtf8();
  const std::string expected = BranchReads(repository);
  ASSERT_EQ(expected.find("error:"), std::string::npos) << expected;
  // The reader and the helpers are the backends in a transaction, the newest first.
  const struct {
    const char* what;
    const char* which;
  } cases[] = {
      {"the newest helper", "LIMIT 1"},
      {"the older helper", "OFFSET 1 LIMIT 1"},
      {"both helpers", "LIMIT 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZEMTestPostgres::Exec(
                  _pDatabase->Uri(),
                  std::string("SELECT pg_terminate_backend(pid) FROM (SELECT pid FROM pg_stat_activity"
                              " WHERE datname = current_database() AND state = 'idle in transaction'"
                              " AND pid <> pg_backend_pid() ORDER BY backend_start DESC ") +
                      c.which + ") ended"),
              "");
    std::int64_t high = 0;
    ASSERT_TRUE(repository.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
      if (row.Gate == 0) high = std::max(high, row.Seq);
    }));
    // The first read after the loss is a range in three parts.
    std::string nodes, whole;
    ASSERT_TRUE(repository.ForEachNodeIn(
        0, 1, high, [&](const ZEMPLMRepository::NodeRow& row) { nodes += Line(row); }))
        << repository.Problem().ToUtf8();
    ASSERT_TRUE(repository.ForEachNode(
        0, [&](const ZEMPLMRepository::NodeRow& row) { whole += Line(row); }));
    EXPECT_EQ(nodes, whole);
    EXPECT_EQ(BranchReads(repository), expected);
  }
}

// What was sent ahead and is asked for after other reads, with other keys, or not at all,
// gives the rows a plain read gives.
TEST_F(PostgresRepository, AReadSentAheadGivesWhatAPlainReadGives) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository repository("bike");
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.OpenForReading(_Uri, error)) << error.ToUtf8();
  std::int64_t high = 0;
  ASSERT_TRUE(repository.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
    if (row.Gate == 0) high = std::max(high, row.Seq);
  }));
  std::string text;
  auto nodes = [&](std::int64_t from, std::int64_t to) {
    return repository.ForEachNodeIn(
        0, from, to, [&](const ZEMPLMRepository::NodeRow& row) { text += Line(row); });
  };
  auto counts = [&](std::int64_t from, std::int64_t to) {
    return repository.ForEachChildCount(0, from, to, [&](std::int64_t parent, std::int64_t count) {
      text += std::to_string(parent) + "#" + std::to_string(count) + "\n";
    });
  };
  auto objects = [&](std::int64_t from, std::int64_t to) {
    return repository.ForEachObjectIn(0, from, to, [&](const ZEMPLMRepository::ObjectRow& row) {
      text += std::to_string(row.Id) + ":" + std::to_string(row.Type) + "\n";
    });
  };
  auto values = [&](std::int64_t from, std::int64_t to) {
    return repository.ForEachValueIn(0, from, to, [&](const ZEMPLMRepository::ValueRow& row) {
      text += std::to_string(row.Object) + ":" + std::to_string(row.Attribute) + "=" +
              std::string(row.Value) + "\n";
    });
  };
  auto object = [&](std::int64_t id) {
    return repository.ReadObject(
        id, [&](const ZEMPLMRepository::ObjectRow& row) { text += std::to_string(row.Id) + "\n"; },
        [&](const ZEMPLMRepository::ValueRow& row) { text += std::string(row.Value) + "\n"; });
  };
  // Each read alone, where nothing was sent ahead of it.
  const std::int64_t mid = high / 2;
  std::map<std::string, std::string> plain;
  const struct {
    const char* name;
    std::function<bool()> read;
  } reads[] = {
      {"counts", [&] { return counts(mid - 1, high); }},
      {"values", [&] { return values(2, 30); }},
      {"nodes", [&] { return nodes(2, mid); }},
      {"object", [&] { return object(3); }},
  };
  for (const auto& read : reads) {
    text.clear();
    ASSERT_TRUE(read.read()) << read.name << ": " << repository.Problem().ToUtf8();
    ASSERT_FALSE(text.empty()) << read.name;
    plain[read.name] = text;
  }
  const struct {
    const char* what;
    std::function<bool()> ahead;  // sends a read ahead
    const char* asked;            // then asked for
  } cases[] = {
      {"the counts asked for next", [&] { return nodes(mid, high); }, "counts"},
      {"the values asked for next", [&] { return objects(2, 30); }, "values"},
      {"other counts", [&] { return nodes(mid + 1, high - 1); }, "counts"},
      {"other values", [&] { return objects(3, 30); }, "values"},
      {"a read between", [&] { return objects(2, 30) && object(3); }, "values"},
      {"another range", [&] { return nodes(mid, high); }, "nodes"},
      {"an object", [&] { return objects(2, 30); }, "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.ahead()) << repository.Problem().ToUtf8();
    text.clear();
    for (const auto& read : reads) {
      if (std::string(read.name) == c.asked) {
        ASSERT_TRUE(read.read());
      }
    }
    EXPECT_EQ(text, plain[c.asked]);
  }
}

// The stated node count is held against the highest position stored (which a session
// sizes its tables by): up to it the structure opens, beyond it it is refused.
TEST_F(PostgresRepository, AStatedNodeCountBeyondTheRowsIsRefused) {
  const std::string highest = "(SELECT max(seq) FROM selectunder.nodes)";
  const struct {
    std::string value;
    bool opens;
  } cases[] = {
      {highest + "::text", true},
      {"(" + highest + " + 1)::text", false},
      {"'12x'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    _pDatabase = std::make_unique<ZEMTestDatabase>(_Server);
    ASSERT_EQ(_pDatabase->Error(), "");
    _Uri = QString::fromStdString(_pDatabase->Uri());
    ASSERT_EQ(Import(Bicycle(), "bike"), "");
    ASSERT_EQ(ZEMTestPostgres::Exec(_pDatabase->Uri(), "UPDATE selectunder.info SET value = " +
                                                           c.value + " WHERE key = 'nodeCount'"),
              "");
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    ZEMPLMStructureFile::Options options;
    const HRESULT opened = ZEMPLMSession::Read(_Uri, options, session, error, nullptr);
    EXPECT_EQ(opened == S_OK, c.opens) << error.ToUtf8();
    if (opened == S_OK) {
      session->Close();
      session->Release();
    } else {
      EXPECT_NE(error.ToUtf8().find("the node count is missing or wrong"), std::string::npos)
          << error.ToUtf8();
    }
  }
}

// A server of its own, restarted under an open session.
TEST(PostgresRestart, AnOpenSessionReadsOnAfterItsServerComesBack) {
  if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
  const ZEMTestOwnServer own("su-pg-restart");
  ASSERT_TRUE(own.IsValid()) << own.Problem();
  auto run = [&](const char* action) { return own.Run(action); };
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

// A session reading by branch on a server of its own: a branch asked for after the server
// was restarted is read on a new connection, and a structure replaced meanwhile is refused.
TEST(PostgresRestart, ABranchIsReadAfterTheServerComesBack) {
  if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
  const ZEMTestOwnServer own("su-pg-branch");
  ASSERT_TRUE(own.IsValid()) << own.Problem();
  auto run = [&](const char* action) { return own.Run(action); };
  const std::string uri = run("start");
  ASSERT_EQ(uri.rfind("postgresql://", 0), 0u) << uri;
  const long live = ZEMBaseUnknown::GetLiveObjectCount();
  {
    const QString server = QString::fromStdString(uri);
    ZEMPLMStructureFile::Options whole, branch;
    whole.Rows = ZEMPLMStructureFile::Reading_Whole;
    branch.Rows = ZEMPLMStructureFile::Reading_ByBranch;
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(Bicycle(), server, whole, error, nullptr))
        << error.ToUtf8();
    ZEMPLMSession *wholeSession = nullptr, *branchSession = nullptr, *lateSession = nullptr;
    ASSERT_EQ(ZEMPLMSession::Read(server, whole, wholeSession, error, nullptr), S_OK)
        << error.ToUtf8();
    ASSERT_EQ(ZEMPLMSession::Read(server, branch, branchSession, error, nullptr), S_OK)
        << error.ToUtf8();
    ASSERT_EQ(ZEMPLMSession::Read(server, branch, lateSession, error, nullptr), S_OK)
        << error.ToUtf8();
    // The other branches read before the restart, with the statements the connection had
    // then; Fork's after it, on the new one.
    for (const ZEMBaseUnknown_var& child : Children(Root(branchSession)))
      if (Label(child) != "Fork") Children(child);
    run("stop");
    run("start");
    {
      ZEMBaseUnknown_var wholeRoot = Root(wholeSession), branchRoot = Root(branchSession);
      ZEMBaseUnknown_var fork = Child(branchRoot, "Fork");
      ASSERT_TRUE(fork);
      const std::size_t before = branchSession->GetLoadedNodeCount();
      EXPECT_EQ(ChildLabels(fork), ChildLabels(Child(wholeRoot, "Fork")));
      EXPECT_GT(branchSession->GetLoadedNodeCount(), before) << "Fork's branch was read now";
      EXPECT_TRUE(branchSession->GetReadError().IsEmpty()) << branchSession->GetReadError().ToUtf8();
      EXPECT_EQ(SubtreeText(branchRoot), SubtreeText(wholeRoot));
    }
    // Restarted again and the structure replaced meanwhile: the branch is not read from
    // another structure's rows, and the message says why.
    run("stop");
    run("start");
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(Bicycle(), server, whole, error, nullptr))
        << error.ToUtf8();
    {
      ZEMBaseUnknown_var fork = Child(Root(lateSession), "Fork");
      ASSERT_TRUE(fork);
      EXPECT_TRUE(Children(fork).empty());
      EXPECT_NE(lateSession->GetReadError().ToUtf8().find("was replaced meanwhile; open it again"),
                std::string::npos)
          << lateSession->GetReadError().ToUtf8();
    }
    for (ZEMPLMSession* session : {wholeSession, branchSession, lateSession}) {
      session->Close();
      session->Release();
    }
  }
  run("stop");
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

// The objects that a range of positions or a parent's children name are read ahead; one by
// one they give what a plain read gives, also for an object whose row is missing.
TEST_F(PostgresRepository, ObjectsReadAheadGiveWhatAPlainReadGives) {
  ASSERT_EQ(Import(Bicycle(), "bike"), "");
  ZEMPLMPostgresRepository ahead("bike"), plain("bike");
  ZEMUnicodeString error;
  ASSERT_TRUE(ahead.OpenForReading(_Uri, error)) << error.ToUtf8();
  ASSERT_TRUE(plain.OpenForReading(_Uri, error)) << error.ToUtf8();
  // Nodes of gate 0 that name objects, and the highest id.
  std::vector<ZEMPLMRepository::NodeRow> rows;
  std::vector<std::string> labels;
  ASSERT_TRUE(ahead.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
    if (row.Gate == 0 && row.First > 0 && row.Second > 0) {
      rows.push_back(row);
      labels.emplace_back(row.Label);
    }
  }));
  ASSERT_GE(rows.size(), 4u);
  std::int64_t maxId = 0;
  ASSERT_TRUE(ahead.ReadMaxObjectId(maxId));
  auto object = [](ZEMPLMRepository& repository, std::int64_t id) {
    std::string text;
    const bool found = repository.ReadObject(
        id,
        [&](const ZEMPLMRepository::ObjectRow& row) {
          text += std::to_string(row.Gate) + "/" + std::to_string(row.Id) + ":" +
                  std::to_string(row.Type) + ":" + std::string(row.Key) + "\n";
        },
        [&](const ZEMPLMRepository::ValueRow& row) {
          text += std::to_string(row.Gate) + "/" + std::to_string(row.Object) + ":" +
                  std::to_string(row.Attribute) + "=" + std::string(row.Value) + "\n";
        });
    return (found ? "found\n" : "absent\n") + text;
  };
  auto none = [](const auto&) {};
  const ZEMPLMRepository::NodeRow& node = rows[rows.size() / 2];
  // A range of positions names the node's objects; the objects read next are another range.
  ASSERT_TRUE(ahead.ForEachNodeIn(0, node.Seq, node.Seq + 1, none));
  const std::int64_t from = std::max(node.First, node.Second) + 1;
  ASSERT_TRUE(ahead.ForEachObjectIn(0, from, std::max(from + 1, maxId), none));
  for (std::int64_t id : {node.First, node.Second, node.First, from}) {
    SCOPED_TRACE("object " + std::to_string(id) + " after a range");
    EXPECT_EQ(object(ahead, id), object(plain, id));
  }
  // Named again by a range once given: not read ahead again, and still read when asked for.
  ASSERT_TRUE(ahead.ForEachNodeIn(0, node.Seq, node.Seq + 1, none));
  ASSERT_TRUE(ahead.ForEachObjectIn(0, from, std::max(from + 1, maxId), none));
  for (std::int64_t id : {node.First, node.Second, from}) {
    SCOPED_TRACE("object " + std::to_string(id) + " given before");
    EXPECT_EQ(object(ahead, id), object(plain, id));
  }
  // A parent's children name theirs; one of them has lost its row.
  const ZEMPLMRepository::NodeRow& child = rows.back();
  std::vector<std::int64_t> named;
  ASSERT_TRUE(ahead.ForEachChild(0, child.Parent, [&](const ZEMPLMRepository::NodeRow& row) {
    for (std::int64_t id : {row.First, row.Second})
      if (id > 0) named.push_back(id);
  }));
  // The lowest, so that objects read ahead follow it.
  const std::int64_t lost = *std::min_element(named.begin(), named.end());
  ASSERT_EQ(ZEMTestPostgres::Exec(_pDatabase->Uri(), "DELETE FROM selectunder.objects WHERE id = " +
                                                         std::to_string(lost)),
            "");
  ZEMPLMPostgresRepository late("bike"), latePlain("bike");
  ASSERT_TRUE(late.OpenForReading(_Uri, error)) << error.ToUtf8();
  ASSERT_TRUE(latePlain.OpenForReading(_Uri, error)) << error.ToUtf8();
  ASSERT_TRUE(late.ForEachObjectIn(0, 1, 2, none));  // opens the helper
  ASSERT_TRUE(late.ForEachChild(0, child.Parent, none));
  EXPECT_EQ(object(late, lost), "absent\n");
  for (std::int64_t id : named) {
    SCOPED_TRACE("object " + std::to_string(id) + " after children");
    EXPECT_EQ(object(late, id), object(latePlain, id));
  }
  // The readers opened before see the row in their snapshot, read ahead or not.
  ASSERT_TRUE(ahead.ForEachChild(0, child.Parent, none));
  EXPECT_EQ(object(ahead, lost), object(plain, lost));
  EXPECT_NE(object(plain, lost), "absent\n");
}

// A server restarted between a range read and the read sent ahead of it: the results
// left on the two connections are gone, and the read is made again after the reconnect.
TEST(PostgresRestart, AReadSentAheadIsReadAgainAfterTheServerComesBack) {
  if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
  const ZEMTestOwnServer own("su-pg-ahead");
  ASSERT_TRUE(own.IsValid()) << own.Problem();
  auto run = [&](const char* action) { return own.Run(action); };
  const std::string uri = run("start");
  ASSERT_EQ(uri.rfind("postgresql://", 0), 0u) << uri;
  const QString server = QString::fromStdString(uri);
  ZEMPLMStructureFile::Options options;
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(Bicycle(), server, options, error, nullptr))
      << error.ToUtf8();
  ZEMPLMPostgresRepository repository("");
  ASSERT_TRUE(repository.OpenForReading(server, error)) << error.ToUtf8();
  std::string text;
  auto nodes = [&] {
    return repository.ForEachNodeIn(0, 2, 60, [](const ZEMPLMRepository::NodeRow&) {});
  };
  auto counts = [&] {
    return repository.ForEachChildCount(0, 1, 60, [&](std::int64_t parent, std::int64_t count) {
      text += std::to_string(parent) + "#" + std::to_string(count) + "\n";
    });
  };
  auto objects = [&] {
    return repository.ForEachObjectIn(0, 1, 40, [](const ZEMPLMRepository::ObjectRow&) {});
  };
  auto values = [&] {
    return repository.ForEachValueIn(0, 1, 40, [&](const ZEMPLMRepository::ValueRow& row) {
      text += std::to_string(row.Object) + "=" + std::string(row.Value) + "\n";
    });
  };
  const struct {
    const char* what;
    std::function<bool()> ahead, asked;
  } cases[] = {{"counts", nodes, counts}, {"values", objects, values}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text.clear();
    ASSERT_TRUE(c.ahead() && c.asked()) << repository.Problem().ToUtf8();
    const std::string expected = text;
    ASSERT_FALSE(expected.empty());
    text.clear();
    ASSERT_TRUE(c.ahead()) << repository.Problem().ToUtf8();
    run("stop");
    run("start");
    EXPECT_TRUE(c.asked()) << repository.Problem().ToUtf8();
    EXPECT_EQ(text, expected);
  }
  repository.Close();
  run("stop");
}

}  // namespace

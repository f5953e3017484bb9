// A session that reads a repository one branch at a time: what it holds after opening and
// after a branch is asked for, a damaged row refused when its branch is read, and walks that
// see what a session reading the whole file sees.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <string>

#include "host/base/ZEMList.h"
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMNavNode.h"
#include "host/plm/ZEMPLMSession.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

ZEMPLMStructureFile::Options Reading(ZEMPLMStructureFile::Reading rows) {
  ZEMPLMStructureFile::Options options;
  options.Rows = rows;
  return options;
}

void Sql(const QString& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "") << sql;
  sqlite3_free(message);
  sqlite3_close(db);
}

// Nodes a tree shows once it is built: the root and the children of every node shown
// expanded, down from the root.
std::size_t Shown(ZEMBaseUnknown* node) {
  std::size_t count = 1;
  auto plm = ZEMQueryVar<ZEMPLMNavNode>(node);
  if (plm && plm->IsInitiallyExpanded())
    for (const ZEMBaseUnknown_var& child : Children(node)) count += Shown(child);
  return count;
}

class SessionReading : public ZEMLeakCheckedTest {
 protected:
  void TearDown() override {
    TearDownSessions();
    ZEMLeakCheckedTest::TearDown();
  }
  // Both sessions on the file, the whole one current.
  void TearDownSessions() {
    for (ZEMPLMSession*& session : {std::ref(_pWhole), std::ref(_pBranch)}) {
      if (!session) continue;
      session->Close();
      session->Release();
      session = nullptr;
    }
  }
  void OpenBoth(const QString& path) {
    ZEMUnicodeString error;
    ASSERT_EQ(ZEMPLMSession::Open(path, Reading(ZEMPLMStructureFile::Reading_Whole), _pWhole, error,
                                  nullptr),
              S_OK)
        << error.ToUtf8();
    ASSERT_EQ(ZEMPLMSession::Read(path, Reading(ZEMPLMStructureFile::Reading_ByBranch), _pBranch,
                                  error, nullptr),
              S_OK)
        << error.ToUtf8();
    ASSERT_FALSE(_pWhole->IsReadByBranch());
    ASSERT_TRUE(_pBranch->IsReadByBranch());
  }
  static ZEMBaseUnknown_var Root(ZEMPLMSession* session) {
    ZEMBaseUnknown_var root;
    session->GetRootNode(root);
    return root;
  }
  static QString Sample(const char* name) {
    QString path = ScratchPath(name);
    ZEMUnicodeString error;
    EXPECT_TRUE(ZEMPLMJsonImport::ImportToFile(SamplePath(), path, error)) << error.ToUtf8();
    return path;
  }

  ZEMPLMSession* _pWhole = nullptr;   // counted
  ZEMPLMSession* _pBranch = nullptr;  // counted
};

TEST_F(SessionReading, OpensWithWhatTheTreeShowsAndReadsABranchWhenAskedFor) {
  QString path = Sample("reading-sample.db");
  OpenBoth(path);
  ZEMBaseUnknown_var wholeRoot = Root(_pWhole), branchRoot = Root(_pBranch);
  const std::size_t shown = Shown(wholeRoot);
  ASSERT_LT(shown, _pWhole->GetLoadedNodeCount()) << "the sample has collapsed branches";
  EXPECT_EQ(_pBranch->GetLoadedNodeCount(), shown);

  // Fork is shown collapsed: its children are read the first time they are asked for, with
  // the rest of its subtree (small enough to be read in one range), and nothing else.
  ZEMBaseUnknown_var wholeFork = Child(wholeRoot, "Fork"), branchFork = Child(branchRoot, "Fork");
  ASSERT_TRUE(wholeFork && branchFork);
  const std::size_t before = _pBranch->GetLoadedNodeCount();
  const std::vector<std::string> labels = ChildLabels(branchFork);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels, ChildLabels(wholeFork));
  const std::string below = SubtreeText(wholeFork);  // a line a node, Fork's first
  const auto subtree = static_cast<std::size_t>(std::count(below.begin(), below.end(), '\n') - 1);
  EXPECT_EQ(_pBranch->GetLoadedNodeCount(), before + subtree);
  ChildLabels(branchFork);
  EXPECT_EQ(_pBranch->GetLoadedNodeCount(), before + subtree) << "a branch is read once";
  EXPECT_TRUE(_pBranch->GetReadError().IsEmpty());
  QFile::remove(path);
}

TEST_F(SessionReading, ADamagedRowInACollapsedBranchIsRefusedWhenTheBranchIsRead) {
  // The first child of Fork, and the objects it uses.
  const std::string child =
      "(SELECT min(seq) FROM nodes WHERE parent = (SELECT seq FROM nodes WHERE label = 'Fork'))";
  const std::string instance = "(SELECT first FROM nodes WHERE seq = " + child + ")";
  struct Case {
    std::string sql;
    const char* row;  // the start of the row's name
    const char* problem;
  } cases[] = {
      {"UPDATE nodes SET label = CAST(x'ff' AS TEXT) WHERE seq = " + child,
       "table nodes, row (gate 0, seq ", "the label is not UTF-8"},
      {"UPDATE nodes SET kind = 9 WHERE seq = " + child, "table nodes, row (gate 0, seq ",
       "kind 9 is unknown"},
      {"UPDATE nodes SET kind = 0 WHERE seq = " + child, "table nodes, row (gate 0, seq ",
       "the objects do not fit"},
      // A node before Fork in tree order made its child.
      {"UPDATE nodes SET parent = (SELECT seq FROM nodes WHERE label = 'Fork') WHERE label = 'Top "
       "Tube'",
       "table nodes, the children of node ", "the parent is not an ancestor"},
      {"UPDATE nodes SET first = 999999 WHERE seq = " + child, "table nodes, row (gate 0, seq ",
       "an object number is out of range"},
      {"UPDATE object_values SET value = CAST(x'c0af' AS TEXT) WHERE object = " + instance +
           " AND attribute = (SELECT min(attribute) FROM object_values WHERE object = " + instance +
           ")",
       "table object_values, row (gate 0, object ", "the value is not UTF-8"},
      {"UPDATE objects SET type = 999 WHERE id = " + instance, "table objects, row (gate 0, id ",
       "is not a type of the dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    QString path = Sample("reading-damaged.db");
    Sql(path, c.sql);
    ZEMUnicodeString error;
    ASSERT_EQ(ZEMPLMSession::Open(path, Reading(ZEMPLMStructureFile::Reading_ByBranch), _pBranch,
                                  error, nullptr),
              S_OK)
        << "the damage is in a branch not read at open: " << error.ToUtf8();
    std::vector<std::string> told;
    _pBranch->SetReadFailedHandler(
        [&](const ZEMUnicodeString& message) { told.push_back(message.ToUtf8()); });
    ZEMBaseUnknown_var root = Root(_pBranch);
    const std::size_t loaded = _pBranch->GetLoadedNodeCount();
    EXPECT_TRUE(Children(Child(root, "Fork")).empty());
    EXPECT_EQ(_pBranch->GetLoadedNodeCount(), loaded) << "nothing of the branch is kept";
    const std::string message = _pBranch->GetReadError().ToUtf8();
    EXPECT_EQ(message.rfind(path.toStdString() + ": the file is damaged (" + c.row, 0), 0u)
        << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    EXPECT_EQ(told, std::vector<std::string>{message});
    // The other branches read on.
    EXPECT_FALSE(Children(Child(root, "Brakes")).empty());
    EXPECT_EQ(_pBranch->GetReadError().ToUtf8(), message);
    root = nullptr;
    _pBranch->Close();
    _pBranch->Release();
    _pBranch = nullptr;
    QFile::remove(path);
  }
}

TEST_F(SessionReading, AWalkBelowCollapsedNodesSeesWhatAWholeReadSees) {
  struct Case {
    std::int64_t nodes;
    int depth, fanout;
    std::uint64_t seed;
    int expandedLevels;
    bool completeFirst;  // the lazy nodes come in before the branches are read
  } cases[] = {
      {1, 0, 1, 1, 0, false},
      {40, 3, 5, 2, 0, false},
      {40, 3, 5, 2, 0, true},
      {200, 4, 6, 3, 1, true},
      {200, 6, 3, 4, 2, false},
      {500, 8, 4, 5, 1, true},
      {500, 2, 40, 6, -1, true},
      {90, 89, 1, 7, 3, true},
      // Subtrees larger than ZEMPLMSession::SubtreeReadUpTo near the root: read child by child
      // there.
      {6000, 13, 2, 8, 1, true},
      {6000, 13, 2, 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.nodes << " nodes, seed " << c.seed << ", expanded " << c.expandedLevels);
    QString path = ScratchPath("reading-walk.db");
    ZEMUnicodeString error;
    ZEMPLMGenerator::Settings settings{c.nodes, c.depth, c.fanout, c.seed};
    settings.ExpandedLevels = c.expandedLevels;
    ASSERT_TRUE(ZEMPLMGenerator::Generate(path, settings, error)) << error.ToUtf8();
    OpenBoth(path);
    ZEMBaseUnknown_var wholeRoot = Root(_pWhole), branchRoot = Root(_pBranch);
    const ZEMListValZEMString shapes{"GenShape"};
    if (c.completeFirst) {
      ASSERT_EQ(_pWhole->Complete(shapes, {}), S_OK);
      ASSERT_EQ(_pBranch->Complete(shapes, {}), S_OK);
    }
    EXPECT_EQ(SubtreeText(branchRoot), SubtreeText(wholeRoot));
    if (!c.completeFirst) {
      ASSERT_EQ(_pWhole->Complete(shapes, {}), S_OK);
      ASSERT_EQ(_pBranch->Complete(shapes, {}), S_OK);
      EXPECT_EQ(SubtreeText(branchRoot), SubtreeText(wholeRoot));
    }
    EXPECT_EQ(_pBranch->GetLoadedNodeCount(), _pWhole->GetLoadedNodeCount());
    EXPECT_EQ(_pBranch->GetLoadedObjectCount(), _pWhole->GetLoadedObjectCount());
    EXPECT_TRUE(_pBranch->GetReadError().IsEmpty()) << _pBranch->GetReadError().ToUtf8();
    wholeRoot = branchRoot = nullptr;
    TearDownSessions();
    QFile::remove(path);
  }
}

// The labels lie back to back in chunks, each ending where the next node's begins, and an
// object's values follow its first one in the chunks of value texts: over a structure whose
// texts fill many chunks, every label and every value reads back whole, in both reads, also
// those a completion brings in after the others.
TEST_F(SessionReading, EveryLabelAndValueReadsBackWholeAcrossTheChunks) {
  const QString path = ScratchPath("reading-labels.db");
  ZEMUnicodeString error;
  ZEMPLMGenerator::Settings settings{6000, 6, 6, 11};
  settings.ExpandedLevels = 2;
  ASSERT_TRUE(ZEMPLMGenerator::Generate(path, settings, error)) << error.ToUtf8();
  OpenBoth(path);
  for (ZEMPLMSession* session : {_pWhole, _pBranch}) {
    SCOPED_TRACE(session == _pWhole ? "read whole" : "read by branch");
    ASSERT_EQ(session->Complete({"GenShape"}, {}), S_OK);
    // Tree order is the order of the positions the labels name: "Root", then
    // "Instance.<seq>" or "Shape.<seq>" with seq rising by one a node.
    std::vector<ZEMBaseUnknown_var> stack{Root(session)};
    std::int64_t seq = 0;
    while (!stack.empty()) {
      ZEMBaseUnknown_var node = stack.back();
      stack.pop_back();
      ++seq;
      const std::string label = Label(node);
      const std::string expected = seq == 1 ? "Root"
                                   : label.rfind("Shape.", 0) == 0
                                       ? "Shape." + std::to_string(seq)
                                       : "Instance." + std::to_string(seq);
      ASSERT_EQ(label, expected);
      // The generator's values: the name first, then numbers and a maturity.
      if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node); occurrence && seq > 1) {
        ZEMBaseUnknown_var first, second;
        occurrence->GetFirstRelatedObject(first);
        occurrence->GetSecondRelatedObject(second);
        ASSERT_EQ(ObjectValuesText(first), "V_Name=" + label + ";");
        const std::string values = ObjectValuesText(second);
        const QRegularExpression shape(
            "^V_Name=(Product|Part) \\d+;V_number=\\d+;V_maturity=(IN_WORK|FROZEN|RELEASED);"
            "V_modified=\\d+;(V_mass=\\d+(\\.\\d+)?;)?$");
        ASSERT_TRUE(shape.match(QString::fromStdString(values)).hasMatch()) << values;
      }
      std::vector<ZEMBaseUnknown_var> children = Children(node);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    EXPECT_EQ(seq, 6000);
  }
}

// A node's children come in together (a branch), one by one in tree order (a whole read),
// or later among those there (a completion's nodes, before or after their branch is read):
// however they came, a walk meets every node once, in tree order. Wide nodes take many
// children among those loaded before.
TEST_F(SessionReading, AWalkMeetsEveryNodeInTreeOrderHoweverItsChildrenCameIn) {
  struct Case {
    std::int64_t nodes;
    int depth, fanout;
    std::uint64_t seed;
    int expandedLevels;
    bool completeFirst;
  } cases[] = {
      {3000, 2, 70, 21, -1, false},
      {3000, 2, 70, 22, 0, true},
      {3000, 3, 25, 23, 1, false},
      {900, 6, 6, 24, 2, true},
  };
  const QString path = ScratchPath("reading-order.db");
  for (const Case& c : cases) {
    ZEMUnicodeString error;
    ZEMPLMGenerator::Settings settings{c.nodes, c.depth, c.fanout, c.seed};
    settings.ExpandedLevels = c.expandedLevels;
    ASSERT_TRUE(ZEMPLMGenerator::Generate(path, settings, error)) << error.ToUtf8();
    OpenBoth(path);
    for (ZEMPLMSession* session : {_pWhole, _pBranch}) {
      SCOPED_TRACE(testing::Message() << c.nodes << " nodes, seed " << c.seed << ", read "
                                      << (session == _pWhole ? "whole" : "by branch"));
      // Else the branches are all read first (the text of the tree), the lazy nodes then.
      if (!c.completeFirst) SubtreeText(Root(session));
      ASSERT_EQ(session->Complete({"GenShape"}, {}), S_OK);
      // The labels name the positions.
      std::vector<ZEMBaseUnknown_var> stack{Root(session)};
      std::int64_t seq = 0;
      while (!stack.empty()) {
        const std::string label = Label(stack.back());
        std::vector<ZEMBaseUnknown_var> children = Children(stack.back());
        stack.pop_back();
        ++seq;
        ASSERT_EQ(label.substr(label.rfind('.') + 1), seq == 1 ? "Root" : std::to_string(seq));
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
      }
      EXPECT_EQ(seq, c.nodes);
    }
    TearDownSessions();
    QFile::remove(path);
  }
}

// A short text that recurs is stored once and shared by the values that meet it again. A
// branch refused after its values came in takes its texts back, shared ones included: a
// later branch with the same text stores it anew and reads it back.
TEST_F(SessionReading, ASharedTextOfARefusedBranchIsNotSharedAfterIt) {
  auto instanceUnder = [](const char* label) {
    return "(SELECT first FROM nodes WHERE seq = (SELECT min(seq) FROM nodes WHERE parent = "
           "(SELECT seq "
           "FROM nodes WHERE label = '" +
           std::string(label) + "')))";
  };
  QString path = Sample("reading-shared.db");
  for (const char* label : {"Fork", "Brakes"})
    Sql(path, "UPDATE object_values SET value = 'Zq7' WHERE object = " + instanceUnder(label));
  // Fork's first child is refused after its objects were read.
  Sql(path,
      "UPDATE nodes SET kind = 9 WHERE seq = (SELECT min(seq) FROM nodes WHERE parent = (SELECT "
      "seq FROM "
      "nodes WHERE label = 'Fork'))");
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Open(path, Reading(ZEMPLMStructureFile::Reading_ByBranch), _pBranch,
                                error, nullptr),
            S_OK)
      << error.ToUtf8();
  ZEMBaseUnknown_var root = Root(_pBranch);
  EXPECT_TRUE(Children(Child(root, "Fork")).empty());
  ASSERT_FALSE(_pBranch->GetReadError().IsEmpty());
  std::vector<ZEMBaseUnknown_var> brakes = Children(Child(root, "Brakes"));
  ASSERT_FALSE(brakes.empty());
  auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(brakes.front());
  ASSERT_TRUE(occurrence);
  ZEMBaseUnknown_var instance;
  occurrence->GetFirstRelatedObject(instance);
  const std::string values = ObjectValuesText(instance);
  EXPECT_NE(values.find("=Zq7;"), std::string::npos) << values;
  root = nullptr;
  brakes.clear();
  occurrence = nullptr;
  instance = nullptr;
}

TEST_F(SessionReading, AFakeIdentifiersNodeInACollapsedBranchIsReadWhenAskedFor) {
  // The link under Frame made to stand for the first node under Brakes (collapsed).
  QString path = Sample("reading-link.db");
  const std::string brake =
      "(SELECT min(seq) FROM nodes WHERE parent = (SELECT seq FROM nodes WHERE label = 'Brakes'))";
  Sql(path, "UPDATE nodes SET key = 'brake-node' WHERE seq = " + brake +
                "; UPDATE nodes SET target = " + brake + " WHERE label = 'Front Wheel (link)'");
  OpenBoth(path);
  std::string labels[2];
  int i = 0;
  for (ZEMPLMSession* session : {_pWhole, _pBranch}) {
    auto link = ZEMQueryVar<ZEMIImmFakeIdentifier>(
        Child(Child(Root(session), "Frame"), "Front Wheel (link)"));
    ASSERT_TRUE(link);
    ZEMBaseUnknown_var target;
    EXPECT_EQ(link->GetIdentifiedObject(target), S_OK);
    labels[i++] = Label(target);
  }
  EXPECT_FALSE(labels[0].empty());
  EXPECT_EQ(labels[1], labels[0]);
  EXPECT_EQ(SubtreeText(Root(_pBranch)), SubtreeText(Root(_pWhole)));
  QFile::remove(path);
}

TEST_F(SessionReading, AFileWithoutTheIndexOfChildrenIsReadWhole) {
  QString path = Sample("reading-no-index.db");
  Sql(path, "DROP INDEX nodes_by_parent");
  ZEMUnicodeString error;
  ASSERT_EQ(ZEMPLMSession::Open(path, Reading(ZEMPLMStructureFile::Reading_ByBranch), _pBranch,
                                error, nullptr),
            S_OK)
      << error.ToUtf8();
  EXPECT_FALSE(_pBranch->IsReadByBranch());
  ASSERT_EQ(ZEMPLMSession::Read(path, Reading(ZEMPLMStructureFile::Reading_Whole), _pWhole, error,
                                nullptr),
            S_OK);
  EXPECT_EQ(_pBranch->GetLoadedNodeCount(), _pWhole->GetLoadedNodeCount());
  QFile::remove(path);
}
}  // namespace

// Objects of one type with their values' attributes in different sequences (some a start of
// another, some not), a text shared among them, a branch refused after its objects' values
// were read: every object lists its own attributes with its own values, in both reads.
TEST_F(SessionReading, ObjectsOfATypeWithDifferentAttributesListTheirOwn) {
  const QString json = ScratchPath("reading-layouts.json");
  {
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "selectunder-structure", "version": 1, "document": "D",
      "types": [
        {"name": "P", "super": "PLMCoreReference", "attributes": [
          {"id": "a", "kind": "string"}, {"id": "b", "kind": "string"}, {"id": "c", "kind": "string"}]},
        {"name": "I", "super": "PLMCoreInstance", "attributes": [
          {"id": "x", "kind": "string"}, {"id": "y", "kind": "string"}]}],
      "root": {"label": "R", "expanded": true,
        "reference": {"type": "P", "attrs": {"a": "r.a", "b": "r.b", "c": "Same"}},
        "children": [
          {"label": "A", "children": [
            {"label": "a1", "instance": {"type": "I", "attrs": {"x": "a1.x"}},
             "reference": {"type": "P", "attrs": {"a": "a1.a", "c": "Same"}}},
            {"label": "a2", "instance": {"type": "I", "attrs": {}},
             "reference": {"type": "P", "attrs": {"b": "a2.b"}}}]},
          {"label": "B", "children": [
            {"label": "b1", "instance": {"type": "I", "attrs": {"x": "b1.x", "y": "b1.y"}},
             "reference": {"type": "P", "attrs": {"a": "b1.a", "b": "b1.b"}}},
            {"label": "b2", "instance": {"type": "I", "attrs": {"y": "b2.y"}},
             "reference": {"type": "P", "attrs": {"a": "b2.a", "c": "Same"}}},
            {"label": "b3", "instance": {"type": "I", "attrs": {}},
             "reference": {"type": "P", "attrs": {"c": "b3.c"}}},
            {"label": "b4", "instance": {"type": "I", "attrs": {"x": "b4.x"}},
             "reference": {"type": "P", "attrs": {"a": "b4.a", "b": "b4.b", "c": "Same"}}}]}]}})");
  }
  const char* const a = "A\n a1 [x=a1.x;|a=a1.a;c=Same;]\n a2 [|b=a2.b;]\n";
  const char* const b =
      "B\n b1 [x=b1.x;y=b1.y;|a=b1.a;b=b1.b;]\n b2 [y=b2.y;|a=b2.a;c=Same;]\n b3 [|c=b3.c;]\n"
      " b4 [x=b4.x;|a=b4.a;b=b4.b;c=Same;]\n";
  struct Case {
    ZEMPLMStructureFile::Reading rows;
    bool refuseA;  // A's first child damaged: read by branch, A's objects are read, then dropped
  } cases[] = {{ZEMPLMStructureFile::Reading_Whole, false}, {ZEMPLMStructureFile::Reading_ByBranch, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuseA ? "by branch, A refused" : "whole");
    const QString path = ScratchPath("reading-layouts.db");
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMJsonImport::ImportToFile(json, path, error)) << error.ToUtf8();
    if (c.refuseA)
      Sql(path,
          "UPDATE nodes SET kind = 9 WHERE seq = (SELECT min(seq) FROM nodes WHERE parent = (SELECT "
          "seq FROM nodes WHERE label = 'A'))");
    ASSERT_EQ(ZEMPLMSession::Open(path, Reading(c.rows), _pBranch, error, nullptr), S_OK)
        << error.ToUtf8();
    ZEMBaseUnknown_var root = Root(_pBranch);
    EXPECT_EQ(SubtreeText(Child(root, "A")), c.refuseA ? "A\n" : a);
    EXPECT_EQ(_pBranch->GetReadError().IsEmpty(), !c.refuseA) << _pBranch->GetReadError().ToUtf8();
    EXPECT_EQ(SubtreeText(Child(root, "B")), b);
    const std::string all = SubtreeText(root);
    EXPECT_EQ(all.substr(0, all.find('\n') + 1), "R [-|a=r.a;b=r.b;c=Same;]\n") << all;
    root = nullptr;
    TearDownSessions();
    QFile::remove(path);
  }
  QFile::remove(json);
}

// The repository held in memory: rows read back as written in the orders the interface
// states, rows sharing a key refused, the counts checked, and files opened through it giving
// the same sessions as through SQLite, with rows a reader got wrong still refused.
#include "host/plm/memory/ZEMPLMMemoryRepository.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepositoryCheck.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

using Repo = ZEMPLMRepository;
using Lines = std::vector<std::string>;

// Renders a row as a short token made of its key columns, so an expected order can be listed as
// plain text: a node with gate 16 and seq 3 gives "n16.3". Labels, parents and types do not go in,
// so a comparison by these names says nothing about them.
std::string Name(const Repo::NodeRow& r) { return "n" + std::to_string(r.Gate) + "." + std::to_string(r.Seq); }
std::string Name(const Repo::ObjectRow& r) { return "o" + std::to_string(r.Gate) + "." + std::to_string(r.Id); }
// Values need three numbers, as their key is gate, object and attribute: "v16.5.2" is attribute 2
// of object 5 in gate 16.
std::string Name(const Repo::ValueRow& r) {
  return "v" + std::to_string(r.Gate) + "." + std::to_string(r.Object) + "." + std::to_string(r.Attribute);
}

// Builds a node row with the given key and the seq before it as parent, so seq 1 gets parent 0 and
// consecutive seqs form a chain. Columns not set here keep the defaults of the row type.
Repo::NodeRow NodeAt(std::int64_t gate, std::int64_t seq, std::string_view label = "x") {
  Repo::NodeRow row;
  row.Gate = gate;
  row.Seq = seq;
  row.Parent = seq - 1;
  row.Label = label;
  return row;
}

// The helpers are static and keep no state, so each test works on repositories of its own and the
// tests do not depend on their order.
class MemoryRepository : public ZEMLeakCheckedTest {
 protected:
  // Rows of three gates, written out of key order and with the gates mixed, as a reader of a
  // structure with lazy types writes them.
  static void WriteMixedRows(ZEMPLMMemoryRepository& repository) {
    // A failed ASSERT leaves this helper but not the calling test, which would go on with a partly
    // filled repository.
    ZEMUnicodeString error;
    ASSERT_TRUE(repository.CreateInMemory(error));
    // The seqs 1 to 6 are each used once across the gates, so tree order has to weave the gates
    // together: 3 belongs to gate 16 but comes between 2 and 4 of gate 0.
    for (auto [gate, seq] : {std::pair{0, 1}, {0, 2}, {0, 4}, {16, 3}, {16, 6}, {20, 5}})
      ASSERT_TRUE(repository.WriteNode(NodeAt(gate, seq)));
    // Ids are unique over all gates, and gate 0 gets 3 before 1, so the order of writing is not
    // the order of reading.
    for (auto [gate, id] : {std::pair{0, 3}, {0, 1}, {16, 2}, {16, 5}, {20, 4}})
      ASSERT_TRUE(repository.WriteObject({gate, id, 7, {}}));
    // Objects 1 and 5 get attribute 2 before attribute 1, and object 3 of gate 0 comes after a row
    // of gate 16. Each of the three key columns therefore has to take part in the sorting.
    for (auto [gate, object, attribute] :
         {std::tuple{0, 1, 2}, {0, 1, 1}, {16, 2, 1}, {0, 3, 5}, {20, 4, 1}, {16, 5, 2}, {16, 5, 1}})
      ASSERT_TRUE(repository.WriteValue({gate, object, attribute, "v"}));
    // Info values are text, the count included; it matches the six node rows above.
    ASSERT_TRUE(repository.WriteInfo("nodeCount", "6"));
    ASSERT_TRUE(repository.Commit(error)) << error.ToUtf8();
  }

  // The tree's labels, the counts and the whole structure as the export writes it, of the
  // file opened as a session.
  struct Opened {
    // One line per node, parents before their children, indented by one space per level.
    Lines Tree;
    std::size_t Nodes = 0, Objects = 0, Bytes = 0;
    // Error stays empty when both the session and the export worked, so a test checks it before
    // comparing the other fields.
    std::string Document, Export, Error;
  };
  // Goes depth first and puts the depth into the line, so two trees with the same labels in the
  // same order but nested differently still compare unequal.
  static void Walk(ZEMBaseUnknown* node, int depth, Lines& oLines) {
    oLines.push_back(std::string(static_cast<std::size_t>(depth), ' ') + Label(node));
    for (auto& child : Children(node)) Walk(child, depth + 1, oLines);
  }
  // Takes the file through two separate paths: first as a session, for the tree and the counts,
  // then imported into a memory repository and exported as text. The path may name a source file
  // or a database, which lets one function serve both sides of a comparison.
  static Opened Open(const QString& path) {
    Opened opened;
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Read(path, session, error))) {
      opened.Error = error.ToUtf8();
      return opened;
    }
    {
      // The inner block ends the life of root before the session is closed below.
      ZEMBaseUnknown_var root;
      EXPECT_EQ(session->GetRootNode(root), S_OK);
      if (root) Walk(root, 0, opened.Tree);
    }
    // Read after the walk, so the figures include whatever visiting the tree has loaded, and
    // before Close, while the session still holds it.
    opened.Nodes = session->GetLoadedNodeCount();
    opened.Objects = session->GetLoadedObjectCount();
    opened.Bytes = session->GetMemoryBytes();
    opened.Document = session->GetDocumentLabel().ToUtf8();
    session->Close();
    session->Release();
    std::unique_ptr<Repo> repository;
    // The export runs only if the import succeeded, so the repository pointer is not used after a
    // failed import. An error from here leaves the tree and counts already gathered in place.
    if (!ZEMPLMStructureFile::ImportToMemory(path, {}, repository, error, nullptr) ||
        !ZEMPLMJsonExport::ExportText(*repository, opened.Export, error))
      opened.Error = error.ToUtf8();
    return opened;
  }
};

TEST_F(MemoryRepository, RowsComeBackByGateInKeyOrder) {
  ZEMPLMMemoryRepository repository;
  WriteMixedRows(repository);
  // Takes a function that runs one of the repository's reads with a visitor, and returns the names
  // in the order visited. The read itself must report success, even when it yields no row.
  auto nodes = [&](auto read) {
    Lines names;
    EXPECT_TRUE(read([&](const Repo::NodeRow& r) { names.push_back(Name(r)); }));
    return names;
  };
  auto objects = [&](auto read) {
    Lines names;
    EXPECT_TRUE(read([&](const Repo::ObjectRow& r) { names.push_back(Name(r)); }));
    return names;
  };
  auto values = [&](auto read) {
    Lines names;
    EXPECT_TRUE(read([&](const Repo::ValueRow& r) { names.push_back(Name(r)); }));
    return names;
  };
  using NodeVisit = std::function<void(const Repo::NodeRow&)>;
  using ObjectVisit = std::function<void(const Repo::ObjectRow&)>;
  using ValueVisit = std::function<void(const Repo::ValueRow&)>;
  // The reads run while the array is being initialised; the loop after it only compares. Gate 17
  // has no rows, which is an empty result and not a failure. Nodes and objects read over all gates
  // follow seq or id alone, so n16.3 precedes n0.4, whereas values and the reads that leave out
  // one gate go gate by gate.
  struct Case {
    const char* read;
    Lines rows;
    Lines expected;
  } cases[] = {
      {"nodes of gate 0", nodes([&](NodeVisit v) { return repository.ForEachNode(0, v); }), {"n0.1", "n0.2", "n0.4"}},
      {"nodes of gate 16", nodes([&](NodeVisit v) { return repository.ForEachNode(16, v); }), {"n16.3", "n16.6"}},
      {"nodes of a gate without rows", nodes([&](NodeVisit v) { return repository.ForEachNode(17, v); }), {}},
      {"nodes but gate 0", nodes([&](NodeVisit v) { return repository.ForEachNodeExcept(0, v); }),
       {"n16.3", "n16.6", "n20.5"}},
      {"nodes but gate 16", nodes([&](NodeVisit v) { return repository.ForEachNodeExcept(16, v); }),
       {"n0.1", "n0.2", "n0.4", "n20.5"}},
      {"all nodes, in tree order", nodes([&](NodeVisit v) { return repository.ForEachNodeAll(v); }),
       {"n0.1", "n0.2", "n16.3", "n0.4", "n20.5", "n16.6"}},
      {"objects of gate 0", objects([&](ObjectVisit v) { return repository.ForEachObject(0, v); }), {"o0.1", "o0.3"}},
      {"objects but gate 16", objects([&](ObjectVisit v) { return repository.ForEachObjectExcept(16, v); }),
       {"o0.1", "o0.3", "o20.4"}},
      {"all objects, by id", objects([&](ObjectVisit v) { return repository.ForEachObjectAll(v); }),
       {"o0.1", "o16.2", "o0.3", "o20.4", "o16.5"}},
      {"values of gate 0", values([&](ValueVisit v) { return repository.ForEachValue(0, v); }),
       {"v0.1.1", "v0.1.2", "v0.3.5"}},
      {"values but gate 0", values([&](ValueVisit v) { return repository.ForEachValueExcept(0, v); }),
       {"v16.2.1", "v16.5.1", "v16.5.2", "v20.4.1"}},
      {"all values, by gate, object and attribute", values([&](ValueVisit v) { return repository.ForEachValueAll(v); }),
       {"v0.1.1", "v0.1.2", "v0.3.5", "v16.2.1", "v16.5.1", "v16.5.2", "v20.4.1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rows, c.expected) << c.read;

  // One object with its own values only, found whatever its gate.
  Lines read;
  // Both visitors append to the same list, so the expected lines also fix that the object comes
  // before its values.
  auto object = [&](const Repo::ObjectRow& r) { read.push_back(Name(r)); };
  auto value = [&](const Repo::ValueRow& r) { read.push_back(Name(r)); };
  // Object 5 lies in gate 16 and is asked for by id alone. Its values were written as attribute 2,
  // then 1, and come back sorted.
  EXPECT_TRUE(repository.ReadObject(5, object, value));
  EXPECT_EQ(read, (Lines{"o16.5", "v16.5.1", "v16.5.2"}));
  read.clear();
  EXPECT_TRUE(repository.ReadObject(3, object, value));
  EXPECT_EQ(read, (Lines{"o0.3", "v0.3.5"}));
  read.clear();
  // Neither 6, past the largest id, nor 0, below the first, has a row: the read returns false and
  // calls neither visitor.
  EXPECT_FALSE(repository.ReadObject(6, object, value));
  EXPECT_FALSE(repository.ReadObject(0, object, value));
  EXPECT_TRUE(read.empty());
  // The largest id is in gate 16, while the last gate, 20, holds only object 4. Taking the last
  // row in gate order would give 4 instead of 5.
  std::int64_t maxId = 0;
  EXPECT_TRUE(repository.ReadMaxObjectId(maxId));
  EXPECT_EQ(maxId, 5);
}

TEST_F(MemoryRepository, EveryColumnComesBackAsWritten) {
  ZEMPLMMemoryRepository repository;
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.CreateInMemory(error));
  // Texts a database could mangle: an inner NUL, non-ASCII, a long one; the written views
  // go out of scope before the rows are read.
  {
    // The length 6 is given because a string built from the literal alone would end at the NUL, as
    // "Nut". The 70000 characters are more than a 16-bit length can count.
    const std::string label("Nut\0M8", 6), key = "Schlüssel-\xE2\x82\xAC", value(70000, 'q');
    Repo::NodeRow node;
    node.Gate = 16;
    node.Seq = 2;
    node.Parent = 1;
    node.Kind = Repo::Node_FakeIdentifier;
    node.Label = label;
    node.Key = key;
    node.Flags = Repo::NodeFlag_Expanded | Repo::NodeFlag_NotNavigable;
    node.First = 3;
    node.Second = 4;
    node.Target = 1;
    ASSERT_TRUE(repository.WriteNode(node));
    // Written after a row of a higher gate, with an empty label and no key set: empty texts have
    // to come back empty too.
    ASSERT_TRUE(repository.WriteNode(NodeAt(0, 1, "")));
    ASSERT_TRUE(repository.WriteObject({16, 4, 12, key}));
    ASSERT_TRUE(repository.WriteValue({16, 4, 9, value}));
    ASSERT_TRUE(repository.WriteInfo("document", label));
  }
  // The strings are gone by now, so the rows read below are right only if the repository took
  // copies while they were written.
  ASSERT_TRUE(repository.Commit(error)) << error.ToUtf8();
  int nodes = 0;
  EXPECT_TRUE(repository.ForEachNode(16, [&](const Repo::NodeRow& r) {
    ++nodes;
    // Compares the number columns in one go. The first 3 is the two flags combined, the second is
    // First.
    EXPECT_EQ(std::make_tuple(r.Gate, r.Seq, r.Parent, r.Kind, r.Flags, r.First, r.Second, r.Target),
              std::make_tuple(16, 2, 1, int{Repo::Node_FakeIdentifier}, 3, 3, 4, 1));
    EXPECT_EQ(r.Label, std::string_view("Nut\0M8", 6));
    EXPECT_EQ(r.Key, "Schlüssel-\xE2\x82\xAC");
  }));
  EXPECT_TRUE(repository.ForEachNode(0, [&](const Repo::NodeRow& r) {
    ++nodes;
    EXPECT_TRUE(r.Label.empty());
    EXPECT_TRUE(r.Key.empty());
  }));
  // The checks inside the visitors would pass unnoticed if no row were visited; the count proves
  // that both nodes were.
  EXPECT_EQ(nodes, 2);
  EXPECT_TRUE(repository.ReadObject(
      4,
      [&](const Repo::ObjectRow& r) {
        EXPECT_EQ(std::make_tuple(r.Gate, r.Id, r.Type), std::make_tuple(16, 4, 12));
        EXPECT_EQ(r.Key, "Schlüssel-\xE2\x82\xAC");
      },
      [&](const Repo::ValueRow& r) {
        EXPECT_EQ(r.Attribute, 9);
        EXPECT_EQ(r.Value, std::string(70000, 'q'));
      }));
  std::string document;
  bool found = false;
  EXPECT_TRUE(repository.ReadInfo("document", document, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(document, std::string("Nut\0M8", 6));
  // An absent key is no failure: the read returns true, reports found as false and empties the
  // text, which still held the document label from the read before.
  EXPECT_TRUE(repository.ReadInfo("absent", document, found));
  EXPECT_FALSE(found);
  EXPECT_TRUE(document.empty());
}

TEST_F(MemoryRepository, TwoRowsWithOneKeyAreRefusedAtCommit) {
  struct Case {
    const char* name;
    std::function<void(ZEMPLMMemoryRepository&)> write;
    const char* problem;  // empty: committed
  } cases[] = {
      {"a node twice",
       [](auto& r) {
         // The two equal keys have another row between them, so comparing each row with the one
         // written just before would not find them.
         r.WriteNode(NodeAt(0, 1));
         r.WriteNode(NodeAt(0, 2));
         r.WriteNode(NodeAt(0, 1));
       },
       "two rows for node (gate 0, seq 1)"},
      // Nodes are keyed by gate and seq: the check, not the store, refuses a seq in two gates.
      {"a seq in two gates",
       [](auto& r) {
         r.WriteNode(NodeAt(0, 1));
         r.WriteNode(NodeAt(16, 1));
       },
       ""},
      {"an object twice in one gate",
       [](auto& r) {
         // The types differ, 7 and 8, but the key alone decides that these are two rows for one
         // object.
         r.WriteObject({0, 1, 7, {}});
         r.WriteObject({0, 1, 8, {}});
       },
       "two rows for object 1"},
      {"an object id in two gates",
       [](auto& r) {
         // Unlike a node's seq, an object id may appear once over all gates, since objects are
         // looked up by id without a gate.
         r.WriteObject({0, 2, 7, {}});
         r.WriteObject({0, 1, 7, {}});
         r.WriteObject({16, 2, 7, {}});
       },
       "two rows for object 2"},
      {"an object id in two gates, in key order",
       [](auto& r) {
         // These rows already rise by gate and id, so nothing is out of order; the repeated id has
         // to be noticed all the same.
         r.WriteObject({0, 1, 7, {}});
         r.WriteObject({16, 1, 7, {}});
       },
       "two rows for object 1"},
      {"a node twice in a row",
       [](auto& r) {
         r.WriteNode(NodeAt(0, 1));
         r.WriteNode(NodeAt(0, 1));
       },
       "two rows for node (gate 0, seq 1)"},
      {"a value twice",
       [](auto& r) {
         // Attribute 3 of object 1 returns after attribute 4, with a different text. The text does
         // not make it another row.
         r.WriteValue({0, 1, 3, "a"});
         r.WriteValue({0, 1, 4, "b"});
         r.WriteValue({0, 1, 3, "c"});
       },
       "two rows for value (object 1, attribute 3)"},
      {"one attribute of two objects", [](auto& r) {
         r.WriteValue({0, 1, 3, "a"});
         r.WriteValue({0, 2, 3, "a"});
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZEMPLMMemoryRepository repository(QStringLiteral("bom.csv"));
    ZEMUnicodeString error;
    ASSERT_TRUE(repository.CreateInMemory(error));
    // The results of the writes are not looked at, as the refusal is expected from Commit.
    c.write(repository);
    const bool committed = repository.Commit(error);
    // An empty problem text means the commit should succeed. A refused commit also leaves the
    // repository no longer open, so its rows cannot be read by mistake.
    EXPECT_EQ(committed, !*c.problem);
    EXPECT_EQ(repository.IsOpen(), committed);
    if (*c.problem) {
      // The name given to the constructor leads the message, which tells a user which source the
      // rows came from.
      EXPECT_EQ(error.ToUtf8(), std::string("bom.csv: ") + c.problem);
    }
  }
}

// Numbers are kept in 32 bits, as a session holds them: a row with another is refused as
// it is written, naming the row, rather than kept changed.
TEST_F(MemoryRepository, NumbersNoSessionHoldsAreRefusedWhenWritten) {
  // This is 4294967296, one more than 32 unsigned bits hold, so Big - 1 is the largest number
  // accepted.
  constexpr std::int64_t Big = std::int64_t{1} << 32;
  // The key of this row is in range and only First is too large, so the message can still name the
  // row by its key. The next row does the same with a negative number.
  Repo::NodeRow farFirst = NodeAt(0, 2);
  farFirst.First = Big;
  Repo::NodeRow negativeTarget = NodeAt(16, 3);
  negativeTarget.Target = -1;
  // The accepted cases sit at the ends of the range: a seq of 4294967295 and a value row made of
  // zeros. The refused numbers are printed uncut, as with Big * 4, which is 17179869184.
  struct Case {
    std::function<bool(ZEMPLMMemoryRepository&)> write;
    const char* problem;  // empty: written
  } cases[] = {
      {[](auto& r) { return r.WriteNode(NodeAt(0, -1)); }, "table nodes, row (gate 0, seq -1): a number is out of range"},
      {[&](auto& r) { return r.WriteNode(farFirst); }, "table nodes, row (gate 0, seq 2): a number is out of range"},
      {[&](auto& r) { return r.WriteNode(negativeTarget); }, "table nodes, row (gate 16, seq 3): a number is out of range"},
      {[](auto& r) { return r.WriteNode(NodeAt(0, Big - 1)); }, ""},
      {[](auto& r) { return r.WriteObject({-2, 1, 7, {}}); }, "table objects, row (gate -2, id 1): a number is out of range"},
      {[](auto& r) { return r.WriteObject({0, 1, Big, {}}); }, "table objects, row (gate 0, id 1): a number is out of range"},
      {[](auto& r) { return r.WriteValue({0, 1, Big * 4, "x"}); },
       "table object_values, row (gate 0, object 1, attribute 17179869184): a number is out of range"},
      {[](auto& r) { return r.WriteValue({0, 0, 0, ""}); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    ZEMPLMMemoryRepository repository(QStringLiteral("bom.csv"));
    ZEMUnicodeString error;
    ASSERT_TRUE(repository.CreateInMemory(error));
    // The refusal comes from the write itself, without a commit, and its text is then fetched
    // through Problem().
    EXPECT_EQ(c.write(repository), !*c.problem);
    if (*c.problem) {
      EXPECT_EQ(repository.Problem().ToUtf8(), std::string("bom.csv: the file is damaged (") + c.problem + ")");
    }
  }
}

// Takes one repository through its states in order: not created, being created, committed, created
// again and closed. Each step relies on the state the one before left behind.
TEST_F(MemoryRepository, RowsAreWrittenWhileCreatingAndReadOnceCommitted) {
  ZEMPLMMemoryRepository repository;
  ZEMUnicodeString error;
  std::string text;
  bool found = false;
  auto any = [](const Repo::NodeRow&) {};
  // Not created: nothing is written or read.
  EXPECT_FALSE(repository.IsOpen());
  EXPECT_FALSE(repository.WriteNode(NodeAt(0, 1)));
  EXPECT_FALSE(repository.WriteInfo("nodeCount", "1"));
  EXPECT_FALSE(repository.ForEachNodeAll(any));
  EXPECT_FALSE(repository.Commit(error));
  EXPECT_NE(error.ToUtf8().find("nothing to commit"), std::string::npos) << error.ToUtf8();
  // It has no location.
  EXPECT_FALSE(repository.OpenForReading(ScratchPath("any.db"), error));
  EXPECT_NE(error.ToUtf8().find("no location"), std::string::npos) << error.ToUtf8();
  EXPECT_FALSE(repository.Create(ScratchPath("any.db"), error));
  EXPECT_NE(error.ToUtf8().find("no location"), std::string::npos) << error.ToUtf8();
  // The refused Create must not have left a file behind.
  EXPECT_FALSE(QFile::exists(ScratchPath("any.db")));
  // Being created: written, not yet read.
  ASSERT_TRUE(repository.CreateInMemory(error));
  // IsOpen is already true while rows are being written, although reads are still refused, so it
  // does not tell whether the rows can be read.
  EXPECT_TRUE(repository.IsOpen());
  EXPECT_TRUE(repository.WriteNode(NodeAt(0, 1)));
  EXPECT_TRUE(repository.WriteInfo("nodeCount", "1"));
  EXPECT_FALSE(repository.ForEachNodeAll(any));
  EXPECT_FALSE(repository.ReadInfo("nodeCount", text, found));
  // Committed: read, no longer written.
  ASSERT_TRUE(repository.Commit(error));
  EXPECT_FALSE(repository.WriteNode(NodeAt(0, 2)));
  EXPECT_FALSE(repository.WriteInfo("nodeCount", "2"));
  int rows = 0;
  EXPECT_TRUE(repository.ForEachNodeAll([&](const Repo::NodeRow&) { ++rows; }));
  // Still one row and, below, still the count "1": the writes refused after the commit changed
  // nothing.
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(repository.ReadInfo("nodeCount", text, found));
  EXPECT_EQ(text, "1");
  // Created again: the rows before are gone.
  ASSERT_TRUE(repository.CreateInMemory(error));
  // A commit without any rows succeeds, and reading then visits nothing and still returns true.
  ASSERT_TRUE(repository.Commit(error));
  rows = 0;
  EXPECT_TRUE(repository.ForEachNodeAll([&](const Repo::NodeRow&) { ++rows; }));
  EXPECT_EQ(rows, 0);
  repository.Close();
  EXPECT_FALSE(repository.IsOpen());
  EXPECT_FALSE(repository.ForEachNodeAll(any));
}

TEST_F(MemoryRepository, TheCountsAreThoseTheRowsCanHold) {
  // The stated count is held against the rows as an upper limit: 4 with 3 rows is refused, 2 with
  // 3 rows is read. 4294967295 counts as wrong in itself, while 4294967294 is a possible number
  // that is merely too large for the rows.
  struct Case {
    const char* nodeCount;  // null: no row
    int nodes, objects;
    const char* problem;  // empty: read
  } cases[] = {
      {"3", 3, 2, ""},
      {"2", 3, 0, ""},  // fewer than the rows: the check names the rows in excess
      {nullptr, 3, 2, "the node count is missing or wrong"},
      {"", 3, 2, "the node count is missing or wrong"},
      {"3x", 3, 2, "the node count is missing or wrong"},
      {"0", 3, 2, "the node count is missing or wrong"},
      {"-1", 3, 2, "the node count is missing or wrong"},
      {"4294967295", 3, 2, "the node count is missing or wrong"},
      {"4", 3, 2, "the node count 4 is larger than the 3 nodes held"},
      {"4294967294", 3, 2, "is larger than the 3 nodes held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodeCount ? c.nodeCount : "(none)");
    ZEMPLMMemoryRepository repository;
    ZEMUnicodeString error;
    ASSERT_TRUE(repository.CreateInMemory(error));
    for (int seq = 1; seq <= c.nodes; ++seq) repository.WriteNode(NodeAt(0, seq));
    for (int id = 1; id <= c.objects; ++id) repository.WriteObject({0, id, 7, {}});
    if (c.nodeCount) repository.WriteInfo("nodeCount", c.nodeCount);
    ASSERT_TRUE(repository.Commit(error));
    // Started at -1, which no successful read gives, so the checks below show that both numbers
    // were really set.
    std::int64_t nodes = -1, maxObject = -1;
    EXPECT_EQ(repository.ReadCounts(nodes, maxObject, error), !*c.problem);
    if (*c.problem) {
      EXPECT_NE(error.ToUtf8().find(c.problem), std::string::npos) << error.ToUtf8();
    } else {
      // The case without a count expects a problem, so nodeCount is not null here.
      EXPECT_EQ(nodes, std::stoll(c.nodeCount));
      // The ids written run from 1 to c.objects, so the largest id equals their number, and is 0
      // when there are none.
      EXPECT_EQ(maxObject, c.objects);
    }
  }
  // An object id past what the nodes can use would size a session's tables by it.
  ZEMPLMMemoryRepository repository;
  ZEMUnicodeString error;
  ASSERT_TRUE(repository.CreateInMemory(error));
  repository.WriteNode(NodeAt(0, 1));
  // The id fits in 32 bits, so the write and the commit take it; the refusal comes from
  // ReadCounts, which weighs it against the single node.
  repository.WriteObject({0, 4000000000, 7, {}});
  repository.WriteInfo("nodeCount", "1");
  ASSERT_TRUE(repository.Commit(error));
  std::int64_t nodes = 0, maxObject = 0;
  EXPECT_FALSE(repository.ReadCounts(nodes, maxObject, error));
  EXPECT_NE(error.ToUtf8().find("object ids out of range"), std::string::npos) << error.ToUtf8();
}

TEST_F(MemoryRepository, TheDictionaryComesBackAsWritten) {
  ZEMUnicodeString error;
  std::unique_ptr<Repo> sample;
  // The sample serves as the source of a real dictionary, so there is no need to build one by
  // hand.
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToMemory(SamplePath(), {}, sample, error, nullptr)) << error.ToUtf8();
  ZEMPLMDictionary written;
  ASSERT_TRUE(sample->ReadDictionary(written, error)) << error.ToUtf8();
  ZEMPLMMemoryRepository repository;
  ASSERT_TRUE(repository.CreateInMemory(error));
  ASSERT_TRUE(repository.WriteDictionary(written, error)) << error.ToUtf8();
  ASSERT_TRUE(repository.Commit(error));
  ZEMPLMDictionary read;
  ASSERT_TRUE(repository.ReadDictionary(read, error)) << error.ToUtf8();
  ASSERT_EQ(read.TypeCount(), written.TypeCount());
  ASSERT_EQ(read.AttributeCount(), written.AttributeCount());
  // Two empty dictionaries would pass the comparisons below without checking an attribute.
  EXPECT_GT(read.AttributeCount(), 0u);
  // Types and attributes are numbered from 1, so the loops include the count itself. The numbers
  // must survive the round trip, because object and value rows refer to types and attributes by
  // them.
  for (std::uint32_t t = 1; t <= read.TypeCount(); ++t) {
    EXPECT_EQ(read.TypeByNumber(t)->GetName().Std(), written.TypeByNumber(t)->GetName().Std());
    EXPECT_EQ(read.TypeByNumber(t)->IsLazyType(), written.TypeByNumber(t)->IsLazyType());
  }
  for (std::uint32_t a = 1; a <= read.AttributeCount(); ++a) {
    const auto& r = read.AttributeByNumber(a)->GetDefinition();
    const auto& w = written.AttributeByNumber(a)->GetDefinition();
    EXPECT_EQ(r.Id.Std(), w.Id.Std());
    EXPECT_EQ(r.Kind, w.Kind);
    EXPECT_EQ(r.EnumValues.size(), w.EnumValues.size());
    // The two dictionaries hold type objects of their own, so owners are compared by type number
    // and not by pointer.
    EXPECT_EQ(read.TypeNumber(read.AttributeOwner(a)), written.TypeNumber(written.AttributeOwner(a)));
  }
  EXPECT_EQ(read.GetReservedByAttribute().Std(), written.GetReservedByAttribute().Std());
}

TEST_F(MemoryRepository, AFileOpensToTheSameSessionAsItsSQLiteImport) {
  const QString data = QString::fromUtf8(SU_SOURCE_DIR) + "/tests/cli/data/";
  // A generated structure with lazy gates, as a JSON file.
  const QString generatedDb = ScratchPath("memory-generated.db");
  const QString generated = ScratchPath("memory-generated.json");
  {
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMGenerator::Generate(generatedDb, {3000, 6, 8, 7}, error)) << error.ToUtf8();
    // The pointer is tested before it is dereferenced, so a failed opening ends in the message and
    // not in a crash.
    auto repository = ZEMPLMRepositoryFactory::OpenForReading(generatedDb, {}, error);
    std::string text;
    ASSERT_TRUE(repository && ZEMPLMJsonExport::ExportText(*repository, text, error)) << error.ToUtf8();
    // The file is closed at the end of this block, which writes out its buffer before the path is
    // read below.
    QFile file(generated);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  const QString files[] = {SamplePath(), data + "cart.stp", data + "cart.csv",
                           QString::fromUtf8(SU_SOURCE_DIR) + "/../shared/testdata/step/as1-oc-214.stp", generated};
  // Each file is opened twice, once directly and once as the database imported from it, and
  // everything gathered by Open has to agree.
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    if (!QFile::exists(path)) continue;  // the shared test data is not everywhere
    const QString db = ScratchPath("memory-same.db");
    ZEMUnicodeString error;
    // The same database name serves for each file, so an import has to take the place of the one
    // before.
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(path, db, {}, error, nullptr)) << error.ToUtf8();
    const Opened memory = Open(path), sqlite = Open(db);
    ASSERT_EQ(memory.Error, "");
    ASSERT_EQ(sqlite.Error, "");
    // Two trees that are both empty or hold just a root would be equal without proving much.
    EXPECT_GT(memory.Tree.size(), 1u);
    EXPECT_EQ(memory.Tree, sqlite.Tree);
    EXPECT_EQ(memory.Nodes, sqlite.Nodes);
    EXPECT_EQ(memory.Objects, sqlite.Objects);
    // The memory a session reports must not depend on where its rows came from.
    EXPECT_EQ(memory.Bytes, sqlite.Bytes);
    EXPECT_EQ(memory.Document, sqlite.Document);
    EXPECT_EQ(memory.Export, sqlite.Export);
  }
  // The lazy rows come in by completion alike.
  std::size_t loaded[2] = {};
  // The JSON file was exported from this very database, so both paths lead to the same structure.
  const QString paths[2] = {generated, generatedDb};
  for (int i = 0; i < 2; ++i) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    ASSERT_EQ(ZEMPLMSession::Read(paths[i], session, error), S_OK) << error.ToUtf8();
    // Taken before Complete, so the check further down shows that lazy rows did come in; otherwise
    // two sessions that loaded nothing would agree.
    const std::size_t before = session->GetLoadedNodeCount();
    ZEMListValZEMString shapes{"GenShape"};
    EXPECT_EQ(session->Complete(shapes, {}), S_OK);
    loaded[i] = session->GetLoadedNodeCount();
    EXPECT_GT(loaded[i], before);
    session->Close();
    session->Release();
  }
  EXPECT_EQ(loaded[0], loaded[1]);
}

// A reader that writes a wrong row: the rows of the sample copied into memory with one
// changed are refused by the check, naming the row, as those of a damaged database are.
TEST_F(MemoryRepository, RowsAReaderGotWrongAreRefused) {
  ZEMUnicodeString error;
  const QString db = ScratchPath("memory-check.db");
  ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(SamplePath(), db, {}, error, nullptr)) << error.ToUtf8();
  auto source = ZEMPLMRepositoryFactory::OpenForReading(db, {}, error);
  ASSERT_TRUE(source) << error.ToUtf8();
  ZEMPLMDictionary dictionary;
  ASSERT_TRUE(source->ReadDictionary(dictionary, error));
  // Value rows name their attribute by number, so the number of "V_modified" is looked up first.
  // The test on modified keeps the first match, and 0 means none was found.
  std::int64_t modified = 0;
  for (std::uint32_t a = 1; a <= dictionary.AttributeCount(); ++a)
    if (!modified && dictionary.AttributeByNumber(a)->Id().Std() == "V_modified") modified = a;
  ASSERT_GT(modified, 0);
  // Node 3 ("Top Tube") is an occurrence under node 2, using instance 5 and reference 4.
  struct Case {
    const char* name;
    std::function<bool(Repo::NodeRow&)> node;  // false: the row is left out
    std::function<bool(Repo::ObjectRow&)> object;
    std::function<bool(Repo::ValueRow&)> value;
    const char* message;
  } cases[] = {
      {"a value of the wrong kind", nullptr, nullptr,
       [&](Repo::ValueRow& r) {
         // Changes each value of this attribute, in whatever object it occurs.
         if (r.Attribute == modified) r.Value = "abc";
         return true;
       },
       "value \"abc\" of attribute \"V_modified\" is not a date"},
      {"a gate that is no lazy type",
       [](Repo::NodeRow& r) {
         if (r.Seq == 3) r.Gate = 99;
         return true;
       },
       nullptr, nullptr, "table nodes, row (gate 99, seq 3): the gate is not a lazy type"},
      {"a parent out of tree order",
       [](Repo::NodeRow& r) {
         // Node 7 comes later in tree order than node 4, and a parent has to come before its
         // children.
         if (r.Seq == 4) r.Parent = 7;
         return true;
       },
       nullptr, nullptr, "table nodes, row (gate 0, seq 4): the parent is not an ancestor"},
      {"a node left out", [](Repo::NodeRow& r) { return r.Seq != 3; }, nullptr, nullptr,
       "the node count 220 is larger than the 219 nodes held"},
      {"an object in a lazy gate", nullptr,
       [](Repo::ObjectRow& r) {
         // The object's values are moved to gate 16 along with it below, so object and values
         // still agree and the conflict left is the one with the gate of node 3.
         if (r.Id == 4) r.Gate = 16;
         return true;
       },
       [](Repo::ValueRow& r) {
         if (r.Object == 4) r.Gate = 16;
         return true;
       },
       "table objects, row (gate 16, id 4): the gate should be 0, that of node 3"},
      {"an unknown kind",
       [](Repo::NodeRow& r) {
         if (r.Seq == 3) r.Kind = 9;
         return true;
       },
       nullptr, nullptr, "table nodes, row (gate 0, seq 3): kind 9 is unknown"},
      {"an object no node uses first", nullptr, [](Repo::ObjectRow& r) { return r.Id != 4; },
       [](Repo::ValueRow& r) { return r.Object != 4; }, "object 4 has no row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZEMPLMMemoryRepository copy(QStringLiteral("reader.csv"));
    ASSERT_TRUE(copy.CreateInMemory(error));
    ASSERT_TRUE(copy.WriteDictionary(dictionary, error));
    // The node count is copied as the source states it. In the case that leaves out node 3 it
    // stays at 220 while 219 rows are written, which is what the message reports.
    for (const char* key : {"document", "nodeCount"}) {
      std::string value;
      bool found = false;
      ASSERT_TRUE(source->ReadInfo(key, value, found) && found);
      copy.WriteInfo(key, value);
    }
    // The visitor gets a row it may not change, so the case works on a copy. Returning false from
    // the case's function skips the write.
    bool read = source->ForEachObjectAll([&](const Repo::ObjectRow& row) {
      Repo::ObjectRow r = row;
      if (!c.object || c.object(r)) copy.WriteObject(r);
    });
    // Once a read has failed, the later ones are skipped and the failure is kept for the ASSERT
    // after them.
    read = read && source->ForEachValueAll([&](const Repo::ValueRow& row) {
      Repo::ValueRow r = row;
      if (!c.value || c.value(r)) copy.WriteValue(r);
    });
    read = read && source->ForEachNodeAll([&](const Repo::NodeRow& row) {
      Repo::NodeRow r = row;
      if (!c.node || c.node(r)) copy.WriteNode(r);
    });
    ASSERT_TRUE(read);
    // The commit succeeds in each case: it refuses repeated keys, and these rows have none. The
    // damage comes to light when the export reads them.
    ASSERT_TRUE(copy.Commit(error)) << error.ToUtf8();
    std::string text;
    ASSERT_FALSE(ZEMPLMJsonExport::ExportText(copy, text, error));
    const std::string message = error.ToUtf8();
    // Searching backwards from position 0 matches only at the start, so this checks that the
    // message begins with the repository's name.
    EXPECT_EQ(message.rfind("reader.csv: the file is damaged (", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

}  // namespace

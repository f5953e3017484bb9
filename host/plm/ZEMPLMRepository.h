#pragma once
// A repository: where a dictionary and a product structure are stored (the model is in
// docs/repository.md). The session, the importers, the exporter and the check talk to this
// interface only; ZEMPLMRepositoryFactory gives the implementation a location names (an
// SQLite file, or a PostgreSQL server for a postgresql:// URI).
//
// Reads are virtual one by one, so that an implementation can answer each from its own
// statements and new reads can be added beside them.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMDictionary;

class ZEMPLMRepository {
 public:
  static constexpr int SchemaVersion = 1;
  static constexpr std::int32_t ApplicationId = 0x53554E44;  // "SUND"
  // The deepest structure read (levels below the root), from JSON or from a repository.
  // Walks of the tree that recurse (the module's) stay well inside the stack at this depth.
  static constexpr int MaxDepth = 2000;

  enum NodeKind { Node_Plain = 0, Node_Occurrence = 1, Node_RepOccurrence = 2, Node_Component = 3, Node_FakeIdentifier = 4 };
  enum NodeFlags { NodeFlag_Expanded = 1, NodeFlag_NotNavigable = 2 };

  // Rows as stored. Texts are valid during the callback that receives them.
  struct NodeRow {
    std::int64_t Gate = 0;    // 0, or the lazy type that brings the node in
    std::int64_t Seq = 0;     // position in tree order, from 1 (the root)
    std::int64_t Parent = 0;  // the parent's Seq; 0 for the root
    int Kind = Node_Plain;
    std::string_view Label;
    std::string_view Key;     // the node's "id", empty when it has none
    int Flags = 0;
    std::int64_t First = 0;   // instance, representation or component object; 0 for none
    std::int64_t Second = 0;  // reference object of an occurrence
    std::int64_t Target = 0;  // Seq of the node a fake-identifier node stands for
  };
  struct ObjectRow {
    std::int64_t Gate = 0;  // the gate of the first node that uses the object
    std::int64_t Id = 0;
    std::int64_t Type = 0;  // type number in the dictionary
    std::string_view Key;   // the object's "id", empty when it has none
  };
  struct ValueRow {
    std::int64_t Gate = 0;
    std::int64_t Object = 0;
    std::int64_t Attribute = 0;  // attribute number in the dictionary
    std::string_view Value;
  };

  ZEMPLMRepository() = default;
  virtual ~ZEMPLMRepository();
  ZEMPLMRepository(const ZEMPLMRepository&) = delete;
  ZEMPLMRepository& operator=(const ZEMPLMRepository&) = delete;

  // Opens an existing repository for reading. On failure the message names the location and
  // the problem: missing, not a repository, another version, or damaged.
  virtual bool OpenForReading(const QString& location, ZEMUnicodeString& oError) = 0;
  // Starts a new structure that replaces the one at `location` when Commit succeeds.
  virtual bool Create(const QString& location, ZEMUnicodeString& oError) = 0;
  // Starts a new repository held in memory only (for structures opened from a file of
  // another format); false with a message where the kind cannot hold one.
  virtual bool CreateInMemory(ZEMUnicodeString& oError) = 0;
  // Finishes a created repository: stamps the version, commits, and puts it in place.
  // The repository stays open for reading.
  virtual bool Commit(ZEMUnicodeString& oError) = 0;
  // Closes; a created repository that was not committed leaves nothing behind.
  virtual void Close() = 0;

  virtual bool IsOpen() const = 0;
  // The location as the user may see it (a file path; a URI without its password).
  virtual const QString& GetPath() const = 0;
  // "<location>: <problem>" for the last failure (or `what` when given).
  virtual ZEMUnicodeString Problem(const char* what = nullptr) const = 0;

  virtual bool WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) = 0;
  virtual bool WriteInfo(const char* key, std::string_view value) = 0;
  virtual bool WriteNode(const NodeRow& row) = 0;
  virtual bool WriteObject(const ObjectRow& row) = 0;
  virtual bool WriteValue(const ValueRow& row) = 0;

  // Lets go of what was cached of the rows read so far: a check that read every row keeps
  // none of them.
  virtual void ReleaseCache() = 0;

  // Reads the dictionary into an empty one (it holds the core types only) and finishes it.
  virtual bool ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) = 0;
  // The highest object id (0 when there is none).
  virtual bool ReadMaxObjectId(std::int64_t& oId) = 0;
  // The stated node count (at least 1) and the highest object id, both within the range a
  // session can hold; false with a message otherwise or on a read failure.
  virtual bool ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError) = 0;
  // Empty and false in oFound when the key is absent.
  virtual bool ReadInfo(const char* key, std::string& oValue, bool& oFound) = 0;
  // Rows of one gate in key order (tree order for nodes, id order for objects and values);
  // the *Except forms read every other gate in key order, the *All forms every gate (nodes
  // in tree order). False on a read failure, and for a row whose column holds a value of
  // the wrong kind, which Problem() then names.
  virtual bool ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) = 0;
  virtual bool ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) = 0;
  virtual bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) = 0;
  virtual bool ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) = 0;
  virtual bool ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) = 0;
  virtual bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) = 0;
  virtual bool ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) = 0;
  virtual bool ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) = 0;
  virtual bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit) = 0;
  // One object and its values by id; false when it is absent or on a read failure.
  virtual bool ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                          const std::function<void(const ValueRow&)>& visitValue) = 0;

  // A socket that becomes readable when the repository may have been told that its
  // structure was replaced (a server's notification); -1 for a kind that is never told (a
  // file). Lets a front end wait for changes without polling.
  virtual int ChangeSocket() const { return -1; }
  // Consumes what arrived on ChangeSocket; true when the structure read was replaced. A
  // lost listening connection is replaced here, so ChangeSocket may give another socket (or
  // -1 while the server is away: call again later) after it.
  virtual bool TakeChange() { return false; }
  // Reads of one branch at a time, for a session that loads what the tree shows.
  // True when ForEachChild answers from an index (a cost of the children read, not of the
  // structure); false for a store written without one, whose session then reads every row
  // of gate 0 at open instead and never asks for the reads below (a kind without them
  // answers false to each).
  virtual bool HasChildIndex() { return false; }
  // The rows of gate `gate` whose parent is `parent` (0: the root), in tree order. False on a
  // read failure and for a row of the wrong kind, as ForEachNode.
  virtual bool ForEachChild(std::int64_t gate, std::int64_t parent, const std::function<void(const NodeRow&)>& visit) { return false; }
  // Rows of gate `gate` in key order with the key's number (seq, id, object) in [from, to]:
  // a subtree of gate 0 is one such range of positions, and the objects first used in it
  // (numbered in tree order) one range of ids. False on a read failure, as ForEachNode.
  virtual bool ForEachNodeIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                             const std::function<void(const NodeRow&)>& visit) { return false; }
  virtual bool ForEachObjectIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                               const std::function<void(const ObjectRow&)>& visit) { return false; }
  virtual bool ForEachValueIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                              const std::function<void(const ValueRow&)>& visit) { return false; }
  // For each parent in [from, to] that rows of gate `gate` give, the number of those rows,
  // by the index of children: what a read of a range of positions is held against.
  virtual bool ForEachChildCount(std::int64_t gate, std::int64_t from, std::int64_t to,
                                 const std::function<void(std::int64_t parent, std::int64_t count)>& visit) { return false; }
  // The row of gate `gate` and position `seq`; true with oFound false when there is none.
  virtual bool ReadNode(std::int64_t gate, std::int64_t seq, const std::function<void(const NodeRow&)>& visit,
                        bool& oFound) { return false; }

 protected:
  // The info row "nodeCount" as ReadCounts states it: a decimal number of at least 1 that a
  // session can hold (below 2^32). False for an absent, malformed or out-of-range count.
  static bool ParseNodeCount(bool found, std::string_view text, std::int64_t& oCount);
  // The first part of ReadCounts for a file: the stated node count (its text in oText) and
  // the highest object id, with the file's message when either cannot be read or the count
  // is wrong. The caller holds them against what the file holds.
  bool ReadFileCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, std::string& oText,
                      ZEMUnicodeString& oError);
};

#pragma once
// The checks a repository's rows pass before a session or an export trusts them: the rules
// the JSON import applies to what it writes, applied to what is read. Values of the
// attribute's kind (dates, numbers, booleans, enumeration keys), attributes of the object's
// type, known types and gates, references to existing objects, unique keys, UTF-8 texts,
// and the tree: every node once, parents before children in tree order, no deeper than
// ZEMPLMRepository::MaxDepth, each node's gate and each object's gate and number as the
// writer gives them. Memory: about 24 bytes a node and 9 an object, for the check's time;
// given the nodes in tree order, one bit a node and 9 bytes an object. The keys given are
// held too, to tell one given twice: as texts, or in tree order as 8 bytes of hash a key
// (Finish reads the keys again to name one given twice when two hashes meet).
//
// Rows are given in any order (objects of a gate before its values); Finish checks the
// tree. The first problem stops the check and names the table, the row and the problem.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/plm/ZEMPLMRepository.h"

class ZEMPLMAttribute;
class ZEMPLMDictionary;

class ZEMPLMRepositoryCheck {
 public:
  // How the rows come. Whole: every row (Object, Value, Node, Finish), nodes in any order.
  // InTreeOrder: the same, nodes by increasing seq (ForEachNodeAll's order), each checked
  // against the tree as it comes, so that no record of a node is kept. ByBranch: one branch
  // at a time as a session reads them (ObjectAsRead, ValueAsRead, NodeAsRead), and the check
  // keeps nothing by node or object.
  enum Rows { Rows_Whole, Rows_InTreeOrder, Rows_ByBranch };

  // nodeCount and maxObjectId as the repository states them; both were checked for range.
  ZEMPLMRepositoryCheck(ZEMPLMRepository& repository, const ZEMPLMDictionary& dictionary,
                        std::int64_t nodeCount, std::int64_t maxObjectId, Rows rows);
  // `whole`: Rows_Whole, else Rows_ByBranch.
  ZEMPLMRepositoryCheck(ZEMPLMRepository& repository, const ZEMPLMDictionary& dictionary,
                        std::int64_t nodeCount, std::int64_t maxObjectId, bool whole = true)
      : ZEMPLMRepositoryCheck(repository, dictionary, nodeCount, maxObjectId,
                              whole ? Rows_Whole : Rows_ByBranch) {}

  // Each is false once a problem is found (this row's or an earlier one).
  bool Object(const ZEMPLMRepository::ObjectRow& row);
  bool Value(const ZEMPLMRepository::ValueRow& row);
  bool Node(const ZEMPLMRepository::NodeRow& row);
  // Reads and checks the rows of every gate but `gate` (the caller gave those of `gate`).
  // Whole only: the other gates' nodes do not come in tree order.
  bool CheckOtherGates(std::int64_t gate);
  // Reads and checks every row.
  bool CheckAll();
  // The tree, once every row was given.
  bool Finish();

  // The checks of rows read one branch at a time: those of Object, Value and Node that the
  // row, its parent and its objects tell. What needs every row (each node once, objects
  // numbered by first use and all used, a fake identifier's node having an id) is left out.
  bool ObjectAsRead(const ZEMPLMRepository::ObjectRow& row);
  // `type`: the type number of the value's object (already checked).
  bool ValueAsRead(const ZEMPLMRepository::ValueRow& row, std::uint32_t type);
  // The node's parent is `parent` (its position; 0 for the root), `depth` levels below the
  // root, whose gate the node inherits when it has none of its own (-1: not known yet);
  // firstType and secondType are the type numbers of its objects (0: no row).
  bool NodeAsRead(const ZEMPLMRepository::NodeRow& row, std::int64_t parent, int depth,
                  std::int64_t inheritedGate, std::uint32_t firstType, std::uint32_t secondType);
  // Clears a failure, so that a session can go on reading other branches after one was refused.
  void Reset() {
    _Failed = false;
    _Error = ZEMUnicodeString();
  }

  // "FILE: the file is damaged (table T, row (...): PROBLEM)", or a read failure's message.
  const ZEMUnicodeString& GetError() const { return _Error; }

 private:
  struct NodeRec {
    std::uint32_t Parent = 0;
    std::uint32_t Gate = 0;
    std::uint32_t First = 0;
    std::uint32_t Second = 0;
    std::uint32_t Target = 0;
    std::uint8_t Kind = 0;
    bool Present = false;
    bool HasKey = false;
  };

  bool Damaged(const std::string& row, const std::string& problem);
  bool ReadFailed();
  bool TooDeep(const std::string& row);
  bool IsGate(std::int64_t gate) const;
  // What Object, Value and Node check of the row alone.
  bool ObjectRowSound(const ZEMPLMRepository::ObjectRow& row);
  bool ValueRowSound(const ZEMPLMRepository::ValueRow& row, std::uint32_t type);
  bool NodeRowSound(const ZEMPLMRepository::NodeRow& row);
  // The gate a node brings of its own: its reference's type when lazy, else its other object's.
  std::uint32_t OwnGate(const NodeRec& node) const;
  // The checks of node `seq` against the nodes before it in tree order, its parent among
  // them, and the objects used so far.
  bool InTree(std::uint32_t seq, const NodeRec& node);
  // A node with an id at `target`, which `seq` stands for: known once the target was given.
  bool StandsForAKey(std::uint32_t seq, const NodeRec& node);
  // False when the key was given before in its table (in tree order: left to Finish).
  bool FreshKey(std::unordered_set<std::string>& keys, std::vector<std::uint64_t>& hashes,
                std::string_view key);
  // In tree order: the keys given twice, found by their hashes and named by a second read.
  bool KeysOnce();

  ZEMPLMRepository& _Repository;
  const ZEMPLMDictionary& _Dictionary;
  std::int64_t _NodeCount;
  std::int64_t _MaxObjectId;
  std::vector<bool> _Lazy;                  // by type number: the type or a super type is lazy
  std::vector<std::vector<bool>> _Carries;  // [object type][attribute owner]: its attributes apply
  std::vector<std::uint32_t> _Owner;        // by attribute number: the declaring type's number
  std::vector<ZEMPLMAttribute*> _Attributes;  // by attribute number (borrowed)
  std::vector<bool> _Checked;                 // by attribute number: its values have a form
  std::vector<std::uint32_t> _ObjectType;     // by id; 0 while no row was given
  std::vector<std::uint32_t> _ObjectGate;     // by id
  std::vector<bool> _ObjectUsed;              // by id, while Finish walks the tree
  std::vector<NodeRec> _Nodes;                // by seq (whole, not in tree order)
  bool _InTreeOrder = false;
  std::uint32_t _NextSeq = 1;                 // in tree order: the seq the next node should have
  std::vector<bool> _HasKey;                  // in tree order: by seq, of the nodes given
  // In tree order: fake-identifier nodes that stand for a later node, checked by Finish.
  struct Later {
    std::uint32_t Seq, Gate, Target;
  };
  std::vector<Later> _LaterTargets;
  // The ancestors of the node before, the root first, with their gates.
  struct Ancestor {
    std::uint32_t Seq, Gate;
  };
  std::vector<Ancestor> _Path;
  std::uint32_t _LastObject = 0;  // objects are numbered in the order of their first use
  std::unordered_set<std::string> _NodeKeys, _ObjectKeys;  // not in tree order
  std::vector<std::uint64_t> _NodeKeyHashes, _ObjectKeyHashes;  // in tree order
  ZEMUnicodeString _Error;
  bool _Failed = false;
};

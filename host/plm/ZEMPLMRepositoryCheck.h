#pragma once
// The checks a repository's rows pass before a session or an export trusts them: the rules
// the JSON import applies to what it writes, applied to what is read. Values of the
// attribute's kind (dates, numbers, booleans, enumeration keys), attributes of the object's
// type, known types and gates, references to existing objects, unique keys, UTF-8 texts,
// and the tree: every node once, parents before children in tree order, no deeper than
// ZEMPLMRepository::MaxDepth, each node's gate and each object's gate and number as the
// writer gives them. Memory: about 24 bytes a node and 9 an object, for the check's time.
//
// Rows are given in any order (objects of a gate before its values); Finish checks the
// tree. The first problem stops the check and names the table, the row and the problem.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/plm/ZEMPLMRepository.h"

class ZEMPLMAttribute;
class ZEMPLMDictionary;

class ZEMPLMRepositoryCheck {
 public:
  // nodeCount and maxObjectId as the repository states them; both were checked for range.
  ZEMPLMRepositoryCheck(ZEMPLMRepository& repository, const ZEMPLMDictionary& dictionary,
                        std::int64_t nodeCount, std::int64_t maxObjectId);

  // Each is false once a problem is found (this row's or an earlier one).
  bool Object(const ZEMPLMRepository::ObjectRow& row);
  bool Value(const ZEMPLMRepository::ValueRow& row);
  bool Node(const ZEMPLMRepository::NodeRow& row);
  // Reads and checks the rows of every gate but `gate` (the caller gave those of `gate`).
  bool CheckOtherGates(std::int64_t gate);
  // Reads and checks every row.
  bool CheckAll();
  // The tree, once every row was given.
  bool Finish();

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
  bool IsGate(std::int64_t gate) const;
  // The gate a node brings of its own: its reference's type when lazy, else its other object's.
  std::uint32_t OwnGate(const NodeRec& node) const;

  ZEMPLMRepository& _Repository;
  const ZEMPLMDictionary& _Dictionary;
  std::int64_t _NodeCount;
  std::vector<bool> _Lazy;                  // by type number: the type or a super type is lazy
  std::vector<std::vector<bool>> _Carries;  // [object type][attribute owner]: its attributes apply
  std::vector<std::uint32_t> _Owner;        // by attribute number: the declaring type's number
  std::vector<ZEMPLMAttribute*> _Attributes;  // by attribute number (borrowed)
  std::vector<bool> _Checked;                 // by attribute number: its values have a form
  std::vector<std::uint32_t> _ObjectType;     // by id; 0 while no row was given
  std::vector<std::uint32_t> _ObjectGate;     // by id
  std::vector<bool> _ObjectUsed;              // by id, while Finish walks the tree
  std::vector<NodeRec> _Nodes;                // by seq
  std::unordered_set<std::string> _NodeKeys, _ObjectKeys;
  ZEMUnicodeString _Error;
  bool _Failed = false;
};

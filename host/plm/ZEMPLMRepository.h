#pragma once
// A repository: one SQLite file holding a dictionary and one product structure (the
// schema is in docs/repository.md). Opened for reading read-only, with SQLite's defensive
// settings and a quick_check; created into a side file that replaces the target only when
// complete. Every query is a fixed text with bound parameters.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/base/ZEMUnicodeString.h"

struct sqlite3;
class ZEMPLMDictionary;
class ZEMPLMStatement;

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

  ZEMPLMRepository();
  ~ZEMPLMRepository();
  ZEMPLMRepository(const ZEMPLMRepository&) = delete;
  ZEMPLMRepository& operator=(const ZEMPLMRepository&) = delete;

  // Opens an existing repository read-only. On failure the message names the file and the
  // problem: missing, not a repository, another version, or damaged.
  bool OpenForReading(const QString& path, ZEMUnicodeString& oError);
  // Starts a new repository that replaces `path` when Commit succeeds.
  bool Create(const QString& path, ZEMUnicodeString& oError);
  // Starts a new repository in memory (for structures opened from a JSON file).
  bool CreateInMemory(ZEMUnicodeString& oError);
  // Finishes a created repository: stamps the version, commits, and moves the file in place.
  // The repository stays open for reading.
  bool Commit(ZEMUnicodeString& oError);
  // Closes; a created repository that was not committed leaves no file behind.
  void Close();

  bool IsOpen() const { return _pDb != nullptr; }
  const QString& GetPath() const { return _Path; }
  sqlite3* Handle() const { return _pDb; }
  // "<file>: <problem>" for the last SQLite failure (or `what` when given).
  ZEMUnicodeString Problem(const char* what = nullptr) const;

  bool WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError);
  bool WriteInfo(const char* key, std::string_view value);
  bool WriteNode(const NodeRow& row);
  bool WriteObject(const ObjectRow& row);
  bool WriteValue(const ValueRow& row);

  // Lets go of the pages read so far: a check that read every row keeps none of them.
  void ReleaseCache();

  // Reads the dictionary into an empty one (it holds the core types only) and finishes it.
  bool ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError);
  // The highest object id (0 when there is none).
  bool ReadMaxObjectId(std::int64_t& oId);
  // The stated node count (at least 1) and the highest object id, both within the range a
  // session can hold; false with a message otherwise or on a read failure.
  bool ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError);
  // Empty and false in oFound when the key is absent.
  bool ReadInfo(const char* key, std::string& oValue, bool& oFound);
  // Rows of one gate in key order (tree order for nodes, id order for objects and values);
  // the *Except forms read every other gate in key order, the *All forms every gate (nodes
  // in tree order). False on a read failure, and for a row whose column holds a value of
  // the wrong storage class (an integer column a text, a text column a number), which
  // Problem() then names.
  bool ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit);
  bool ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit);
  bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit);
  bool ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit);
  bool ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit);
  bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit);
  bool ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit);
  bool ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit);
  bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit);
  // One object and its values by id; false when it is absent or on a read failure.
  bool ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                  const std::function<void(const ValueRow&)>& visitValue);

 private:
  bool Configure(ZEMUnicodeString& oError);
  bool Check(ZEMUnicodeString& oError);
  bool Exec(const char* sql);
  template <class Row>
  bool Visit(ZEMPLMStatement& statement, const std::function<void(const Row&)>& visit);
  ZEMPLMStatement* Writer(int which, const char* sql);

  sqlite3* _pDb = nullptr;
  QString _Path;       // the file named by the caller
  QString _WorkPath;   // the side file a created repository is written to
  bool _Creating = false;
  std::string _Damage;  // the first badly typed row read, for Problem()
  std::unique_ptr<ZEMPLMStatement> _pWriters[4];
};

#pragma once
// A repository held in plain arrays: what a structure read from a JSON, STEP or CSV file is
// opened into, so that a session reads the reader's rows without their being written into a
// database first. It has no location: it is only created in memory, filled through the
// Write* operations and committed; nothing of it outlives the object.
//
// Rows are kept as written and put in the interface's orders once, at Commit: nodes by
// (gate, seq), objects by (gate, id) with an index by id, values by (gate, object,
// attribute). The readers write in those orders already, which the writes note, so Commit
// then has nothing to do. Two rows with the same key make Commit fail, as they would the
// insert of a database; the rows' contents are left to ZEMPLMRepositoryCheck, as for every
// repository, except for numbers outside 0 .. 2^32 - 1, which no session holds: their
// writes fail.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMRepository.h"

class ZEMPLMMemoryRepository : public ZEMPLMRepository {
 public:
  // `name` is what messages name: the file the rows are read from, or "(memory)".
  explicit ZEMPLMMemoryRepository(const QString& name = QString());
  ~ZEMPLMMemoryRepository() override;

  // There is no location to open or create: both are refused with a message.
  bool OpenForReading(const QString& location, ZEMUnicodeString& oError) override;
  bool Create(const QString& location, ZEMUnicodeString& oError) override;
  bool CreateInMemory(ZEMUnicodeString& oError) override;
  // Sorts the rows into the reading orders; false when two rows share a key.
  bool Commit(ZEMUnicodeString& oError) override;
  void Close() override;

  bool IsOpen() const override { return _Open; }
  const QString& GetPath() const override { return _Path; }
  ZEMUnicodeString Problem(const char* what = nullptr) const override;

  bool WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) override;
  bool WriteInfo(const char* key, std::string_view value) override;
  bool WriteNode(const NodeRow& row) override;
  bool WriteObject(const ObjectRow& row) override;
  bool WriteValue(const ValueRow& row) override;

  // The rows are the repository: there is no cache to let go of.
  void ReleaseCache() override {}

  bool ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) override;
  bool ReadMaxObjectId(std::int64_t& oId) override;
  // As stated in the info rows; a node count above the node rows held, or an object id above
  // what they can use, is refused: a wrong count cannot make a session reserve more than the
  // rows could fill.
  bool ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError) override;
  bool ReadInfo(const char* key, std::string& oValue, bool& oFound) override;
  bool ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit) override;
  bool ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                  const std::function<void(const ValueRow&)>& visitValue) override;

 private:
  // Rows as kept: numbers in 32 bits (a session holds no more), texts in one of _Blocks.
  struct Node {
    std::uint32_t Gate, Seq, Parent, First, Second, Target;
    int Kind, Flags;
    std::uint32_t LabelSize, KeySize;
    const char* Label;
    const char* Key;
  };
  struct Object {
    std::uint32_t Gate, Id, Type, KeySize;
    const char* Key;
  };
  struct Value {
    std::uint32_t Gate, Object, Attribute, Size;
    const char* Text;
  };
  // One row of a dictionary table: numbers, texts and NULLs in the table's column order.
  struct Field {
    int Kind = 0;  // a ZEMPLMDictionaryRows::Field::Kind
    std::int64_t Int = 0;
    std::string Text;
  };
  using DictionaryRow = std::vector<Field>;
  // Whether the rows came in rising key order, and in rising seq or id order.
  struct WriteOrder {
    bool KeyRising = true;
    bool NumberRising = true;
    void Follow(bool keyRises, bool numberRises) {
      KeyRising = KeyRising && keyRises;
      NumberRising = NumberRising && numberRises;
    }
  };
  class Cursor;

  bool Writing() const { return _Open && _Creating; }
  bool Reading() const { return _Open && !_Creating; }
  bool Keep(std::string_view text, const char*& oText, std::uint32_t& oSize);
  // Whether every number is one a session can hold; else OutOfRange names the row for
  // Problem() and gives false.
  static bool Fits(std::initializer_list<std::int64_t> numbers);
  bool OutOfRange(const char* table, const std::string& row);
  NodeRow Row(const Node& node) const;
  ObjectRow Row(const Object& object) const;
  ValueRow Row(const Value& value) const;
  // The rows [begin, end) of an array sorted by gate that belong to `gate`.
  template <class Rows>
  static std::pair<std::size_t, std::size_t> GateRange(const Rows& rows, std::int64_t gate);
  template <class Rows, class Visit>
  bool VisitRange(const Rows& rows, std::size_t begin, std::size_t end, const Visit& visit) const;

  QString _Path;
  bool _Open = false;
  bool _Creating = false;
  std::string _Damage;  // what Commit refused, for Problem()
  // The rows' texts, one after the other in blocks that never move, and the rows in deques,
  // which grow without copying what they hold (millions of rows for a large file).
  std::vector<std::unique_ptr<char[]>> _Blocks;
  char* _pFree = nullptr;  // the unused end of the last block
  std::size_t _Left = 0;
  std::deque<Node> _Nodes;      // by (gate, seq) once committed
  std::deque<Object> _Objects;  // by (gate, id) once committed
  std::deque<Value> _Values;    // by (gate, object, attribute) once committed
  // Positions in _Nodes in seq order and in _Objects in id order; empty when that is the
  // array's own order (a structure without lazy gates).
  std::vector<std::uint32_t> _NodesBySeq, _ObjectsById;
  WriteOrder _NodeOrder, _ObjectOrder, _ValueOrder;
  std::map<std::string, std::string> _Info;
  std::vector<DictionaryRow> _Dictionary[4];  // by ZEMPLMDictionaryRows::Table
};

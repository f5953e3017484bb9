/*
 * Keeps a structure's nodes, objects, values and dictionary in memory and hands them back in
 * sorted order. CreateInMemory opens it for writing, the Write operations add rows, and Commit
 * sorts them and switches to reading: writes are refused after it, reads before it. Writing a row
 * also notes whether the keys still rise, which lets Commit skip the sort. Texts are copied into
 * blocks that stay in place until Close, and the rows point into them. Reads of one gate use
 * binary search and so rely on the orders Commit made.
 */
#include "host/plm/memory/ZEMPLMMemoryRepository.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMDictionaryRows.h"

namespace {

constexpr std::size_t kMostRows = std::numeric_limits<std::uint32_t>::max();
// Texts are kept in blocks of this size; a text of more than a quarter of it gets its own.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Gate leads each key, so the rows of one gate stand side by side, which GateRange needs.
auto NodeKey = [](const auto& n) { return std::make_tuple(n.Gate, n.Seq); };
auto ObjectKey = [](const auto& o) { return std::make_tuple(o.Gate, o.Id); };
auto ValueKey = [](const auto& v) { return std::make_tuple(v.Gate, v.Object, v.Attribute); };

// Sorts rows by key, keeping rows with equal keys in their order; the position of the first
// of two rows with the same key, or npos.
template <class Rows, class Key>
std::size_t SortAndFindTwin(Rows& rows, const Key& key) {
  // Sorting brings equal keys together, so comparing neighbours is enough: keys 3, 1, 3 become 1,
  // 3, 3 and the result is 1.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  auto twin = std::adjacent_find(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); });
  return twin == rows.end() ? std::string::npos : static_cast<std::size_t>(twin - rows.begin());
}

// The positions of `rows` ordered by `field`; empty when the rows are in that order already.
template <class Rows, class Field>
std::vector<std::uint32_t> OrderBy(const Rows& rows, const Field& field) {
  // Equal neighbours count as out of order, so an empty result also proves the field unique. Rows
  // (gate 0, seq 1), (0, 5), (1, 3) have seqs 1, 5, 3 and give 0, 2, 1.
  std::vector<std::uint32_t> order;
  if (std::adjacent_find(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return !(field(a) < field(b)); }) ==
      rows.end())
    return order;
  order.resize(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return field(rows[a]) < field(rows[b]); });
  return order;
}
}  // namespace

// The stored rows of one dictionary table, for the reader the repositories share.
class ZEMPLMMemoryRepository::Cursor : public ZEMPLMRowCursor {
 public:
  explicit Cursor(const std::vector<DictionaryRow>& rows) : _Rows(rows) {}
  // With two rows Step gives true, true, false. The last call leaves _Next at 3, where At finds no
  // row; 0 means that Step was not called yet.
  bool Step() override { return ++_Next <= _Rows.size(); }
  bool Failed() const override { return false; }
  std::int64_t Int(int column) const override { return At(column) ? At(column)->Int : 0; }
  std::string_view Text(int column) const override {
    return At(column) ? std::string_view(At(column)->Text) : std::string_view();
  }
  bool IsNull(int column) const override {
    return !At(column) || At(column)->Kind == ZEMPLMDictionaryRows::Field::Kind_Null;
  }
  bool IsText(int column) const override {
    return At(column) && At(column)->Kind == ZEMPLMDictionaryRows::Field::Kind_Text;
  }

 private:
  // Before the first Step, past the last row or for a column the row lacks this is nullptr, which
  // the accessors report as 0, empty text or NULL.
  const Field* At(int column) const {
    if (_Next == 0 || _Next > _Rows.size() || column < 0) return nullptr;
    const DictionaryRow& row = _Rows[_Next - 1];
    return static_cast<std::size_t>(column) < row.size() ? &row[static_cast<std::size_t>(column)] : nullptr;
  }

  const std::vector<DictionaryRow>& _Rows;
  std::size_t _Next = 0;  // the row Step moved to, from 1
};

ZEMPLMMemoryRepository::ZEMPLMMemoryRepository(const QString& name)
    : _Path(name.isEmpty() ? QStringLiteral("(memory)") : name) {}

ZEMPLMMemoryRepository::~ZEMPLMMemoryRepository() = default;

// The first cause that applies wins: the caller's words, a recorded damage, then the state.
// "Read-only" is left for an open, committed repository.
ZEMUnicodeString ZEMPLMMemoryRepository::Problem(const char* what) const {
  std::string text = _Path.toStdString() + ": ";
  if (what) text += what;
  else if (!_Damage.empty()) text += _Damage;
  else if (!_Open) text += "the repository is not open";
  else if (_Creating) text += "the repository is still being written";
  else text += "the repository is read-only";
  return ZEMUnicodeString(text);
}

bool ZEMPLMMemoryRepository::OpenForReading(const QString& location, ZEMUnicodeString& oError) {
  oError = ZEMUnicodeString(location.toStdString() + ": a repository in memory has no location to open");
  return false;
}

bool ZEMPLMMemoryRepository::Create(const QString& location, ZEMUnicodeString& oError) {
  oError = ZEMUnicodeString(location.toStdString() + ": a repository in memory has no location to write");
  return false;
}

bool ZEMPLMMemoryRepository::CreateInMemory(ZEMUnicodeString&) {
  Close();
  _Open = _Creating = true;
  return true;
}

void ZEMPLMMemoryRepository::Close() {
  _Open = _Creating = false;
  _Damage.clear();
  // Swapped with empty ones, so that the memory goes back now.
  _Blocks.clear();
  _pFree = nullptr;
  _Left = 0;
  std::deque<Node>().swap(_Nodes);
  std::deque<Object>().swap(_Objects);
  std::deque<Value>().swap(_Values);
  std::vector<std::uint32_t>().swap(_NodesBySeq);
  std::vector<std::uint32_t>().swap(_ObjectsById);
  _Info.clear();
  for (auto& table : _Dictionary) table.clear();
  // Flags left false by the previous rows would make the next Commit sort without need.
  _NodeOrder = _ObjectOrder = _ValueOrder = WriteOrder();
}

// Sorts each array by key where needed and looks for twins, builds the seq and id indexes, then
// clears _Creating. A twin ends in Close: the rows are gone, and writing can only start again with
// CreateInMemory.
bool ZEMPLMMemoryRepository::Commit(ZEMUnicodeString& oError) {
  if (!Writing()) {
    oError = Problem("nothing to commit");
    return false;
  }
  auto twin = [&](const std::string& what) {
    // The message is made before Close, which clears _Damage; afterwards Problem() would only say
    // that the repository is not open.
    _Damage = "two rows for " + what;
    oError = Problem();
    Close();
    return false;
  };
  // Rows written in increasing key order (as the readers write them) need neither sorting
  // nor a search for twins.
  std::size_t at = _NodeOrder.KeyRising ? std::string::npos : SortAndFindTwin(_Nodes, NodeKey);
  if (at != std::string::npos)
    return twin("node (gate " + std::to_string(_Nodes[at].Gate) + ", seq " + std::to_string(_Nodes[at].Seq) + ")");
  at = _ObjectOrder.KeyRising ? std::string::npos : SortAndFindTwin(_Objects, ObjectKey);
  if (at != std::string::npos) return twin("object " + std::to_string(_Objects[at].Id));
  at = _ValueOrder.KeyRising ? std::string::npos : SortAndFindTwin(_Values, ValueKey);
  if (at != std::string::npos)
    return twin("value (object " + std::to_string(_Values[at].Object) + ", attribute " +
                std::to_string(_Values[at].Attribute) + ")");
  // Rising seqs alone are not enough: (gate 1, seq 1), (gate 0, seq 2) rise by seq, but the sort
  // by key turns them into seqs 2, 1, which need the index 1, 0.
  if (!_NodeOrder.KeyRising || !_NodeOrder.NumberRising)
    _NodesBySeq = OrderBy(_Nodes, [](const Node& n) { return n.Seq; });
  if (!_ObjectOrder.KeyRising || !_ObjectOrder.NumberRising) {
    _ObjectsById = OrderBy(_Objects, [](const Object& o) { return o.Id; });
    // An object id names one object, whatever its gate.
    auto id = [&](std::size_t i) { return _Objects[_ObjectsById.empty() ? i : _ObjectsById[i]].Id; };
    // Rows (gate 0, id 7) and (gate 1, id 7) differ in key and pass the search above; only in id
    // order do they become neighbours.
    for (std::size_t i = 1; i < _Objects.size(); ++i)
      if (id(i - 1) == id(i)) return twin("object " + std::to_string(id(i)));
  }
  _Creating = false;
  return true;
}

// Copies a text into a block and gives back its place and size. No terminating zero is stored, so
// the pointer is of use only with the size. An empty text gets a null pointer.
bool ZEMPLMMemoryRepository::Keep(std::string_view text, const char*& oText, std::uint32_t& oSize) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  oSize = static_cast<std::uint32_t>(text.size());
  oText = nullptr;
  if (text.empty()) return true;
  char* at = nullptr;
  if (text.size() > kBlockBytes / 4) {
    at = _Blocks.emplace_back(new char[text.size()]).get();  // the block being filled stays in use
  } else {
    // A new block gives up the rest of the old one. Texts here have at most 262144 bytes, so less
    // than that is lost: with 1000 bytes left, a text of 2000 leaves those 1000 unused.
    if (text.size() > _Left) {
      _pFree = _Blocks.emplace_back(new char[kBlockBytes]).get();
      _Left = kBlockBytes;
    }
    at = _pFree;
    _pFree += text.size();
    _Left -= text.size();
  }
  std::memcpy(at, text.data(), text.size());
  oText = at;
  return true;
}

// Must come before the casts to 32 bits: 4294967295 passes, but 4294967296 would turn into 0 and
// -1 into 4294967295, putting the row under another key.
bool ZEMPLMMemoryRepository::Fits(std::initializer_list<std::int64_t> numbers) {
  for (std::int64_t n : numbers)
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) return false;
  return true;
}

bool ZEMPLMMemoryRepository::OutOfRange(const char* table, const std::string& row) {
  // The first row refused stays the one Problem() names, until Close.
  if (_Damage.empty())
    _Damage = std::string("the file is damaged (table ") + table + ", row (" + row + "): a number is out of range)";
  return false;
}

bool ZEMPLMMemoryRepository::WriteInfo(const char* key, std::string_view value) {
  if (!Writing() || !key) return false;
  // A repeated key replaces the earlier value, whereas a repeated row key makes Commit fail.
  _Info[key] = std::string(value);
  return true;
}

bool ZEMPLMMemoryRepository::WriteNode(const NodeRow& row) {
  if (!Writing() || _Nodes.size() >= kMostRows) return false;
  if (!Fits({row.Gate, row.Seq, row.Parent, row.First, row.Second, row.Target}))
    return OutOfRange("nodes", "gate " + std::to_string(row.Gate) + ", seq " + std::to_string(row.Seq));
  auto u = [](std::int64_t n) { return static_cast<std::uint32_t>(n); };
  Node node{u(row.Gate), u(row.Seq), u(row.Parent), u(row.First), u(row.Second), u(row.Target), row.Kind, row.Flags,
            0, 0, nullptr, nullptr};
  if (!Keep(row.Label, node.Label, node.LabelSize) || !Keep(row.Key, node.Key, node.KeySize)) return false;
  // Compares with the last row, so it must come before push_back. The comparison is strict: an
  // equal key clears KeyRising and so sends the rows to Commit's twin search. Once false, a flag
  // stays so until Close.
  if (!_Nodes.empty()) _NodeOrder.Follow(NodeKey(_Nodes.back()) < NodeKey(node), _Nodes.back().Seq < node.Seq);
  _Nodes.push_back(node);
  return true;
}

bool ZEMPLMMemoryRepository::WriteObject(const ObjectRow& row) {
  if (!Writing() || _Objects.size() >= kMostRows) return false;
  if (!Fits({row.Gate, row.Id, row.Type}))
    return OutOfRange("objects", "gate " + std::to_string(row.Gate) + ", id " + std::to_string(row.Id));
  Object object{static_cast<std::uint32_t>(row.Gate), static_cast<std::uint32_t>(row.Id),
                static_cast<std::uint32_t>(row.Type), 0, nullptr};
  if (!Keep(row.Key, object.Key, object.KeySize)) return false;
  // Rows (gate 0, id 5), (gate 1, id 3) rise by key but not by id: Commit then leaves the array
  // alone and builds only the index.
  if (!_Objects.empty()) _ObjectOrder.Follow(ObjectKey(_Objects.back()) < ObjectKey(object), _Objects.back().Id < object.Id);
  _Objects.push_back(object);
  return true;
}

bool ZEMPLMMemoryRepository::WriteValue(const ValueRow& row) {
  if (!Writing()) return false;
  if (!Fits({row.Gate, row.Object, row.Attribute}))
    return OutOfRange("object_values", "gate " + std::to_string(row.Gate) + ", object " + std::to_string(row.Object) +
                                           ", attribute " + std::to_string(row.Attribute));
  Value value{static_cast<std::uint32_t>(row.Gate), static_cast<std::uint32_t>(row.Object),
              static_cast<std::uint32_t>(row.Attribute), 0, nullptr};
  if (!Keep(row.Value, value.Text, value.Size)) return false;
  if (!_Values.empty()) _ValueOrder.Follow(ValueKey(_Values.back()) < ValueKey(value), true);
  _Values.push_back(value);
  return true;
}

bool ZEMPLMMemoryRepository::WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) {
  if (!Writing()) {
    oError = Problem("the repository is not being created");
    return false;
  }
  for (auto& table : _Dictionary) table.clear();
  // The shared writer gives each table's rows in the order its reader needs.
  const bool ok = ZEMPLMDictionaryRows::Write(
      dictionary, [&](ZEMPLMDictionaryRows::Table table, const std::vector<ZEMPLMDictionaryRows::Field>& row) {
        DictionaryRow& kept = _Dictionary[table].emplace_back();
        for (const ZEMPLMDictionaryRows::Field& field : row) kept.push_back({field.Kind, field.Int, std::string(field.Text)});
        return true;
      });
  // Kept as an info row, not in the tables above; ReadDictionary fetches it by the same key and
  // hands it to the shared reader.
  if (!ok || !WriteInfo("reservedByAttribute", dictionary.GetReservedByAttribute().Std())) {
    oError = Problem("cannot write the dictionary");
    return false;
  }
  return true;
}

bool ZEMPLMMemoryRepository::ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) {
  if (!Reading()) {
    oError = Problem();
    return false;
  }
  std::string reservedBy, damage;
  bool found = false;
  ReadInfo("reservedByAttribute", reservedBy, found);
  auto open = [&](ZEMPLMDictionaryRows::Table table) -> std::unique_ptr<ZEMPLMRowCursor> {
    return std::make_unique<Cursor>(_Dictionary[table]);
  };
  if (ZEMPLMDictionaryRows::Read(oDictionary, open, reservedBy, damage)) return true;
  oError = Problem(("the file is damaged (" + (damage.empty() ? std::string("the dictionary") : damage) + ")").c_str());
  return false;
}

// A missing key is no failure: the result is true with oFound false. False means a null key or a
// repository not ready for reading.
bool ZEMPLMMemoryRepository::ReadInfo(const char* key, std::string& oValue, bool& oFound) {
  oValue.clear();
  oFound = false;
  if (!Reading() || !key) return false;
  auto it = _Info.find(key);
  if (it != _Info.end()) {
    oValue = it->second;
    oFound = true;
  }
  return true;
}

bool ZEMPLMMemoryRepository::ReadMaxObjectId(std::int64_t& oId) {
  oId = 0;
  if (!Reading()) return false;
  if (!_Objects.empty()) oId = _Objects[_ObjectsById.empty() ? _Objects.size() - 1 : _ObjectsById.back()].Id;
  return true;
}

bool ZEMPLMMemoryRepository::ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError) {
  std::string text;
  if (!ReadFileCounts(oNodeCount, oMaxObjectId, text, oError)) return false;
  // A negative count turns into a huge unsigned number and is refused too; a count below the rows
  // held passes.
  if (static_cast<std::uint64_t>(oNodeCount) > _Nodes.size()) {
    oError = Problem(("the file is damaged (the node count " + text + " is larger than the " +
                      std::to_string(_Nodes.size()) + " nodes held)")
                         .c_str());
    return false;
  }
  // Objects are numbered in the order nodes first use them and a node uses two at most, so
  // a higher id cannot be sound; sessions size tables by it before any row is checked.
  if (oMaxObjectId < 0 || oMaxObjectId >= std::numeric_limits<std::uint32_t>::max() ||
      static_cast<std::uint64_t>(oMaxObjectId) > 2 * _Nodes.size()) {
    // With 10 nodes held, id 20 is still accepted and 21 is not.
    oError = Problem("the file is damaged (object ids out of range)");
    return false;
  }
  return true;
}

// The texts are views into _Blocks, not copies; they stay valid until Close, beyond the visit
// itself.
ZEMPLMRepository::NodeRow ZEMPLMMemoryRepository::Row(const Node& n) const {
  NodeRow row;
  row.Gate = n.Gate;
  row.Seq = n.Seq;
  row.Parent = n.Parent;
  row.Kind = n.Kind;
  row.Label = std::string_view(n.Label, n.LabelSize);
  row.Key = std::string_view(n.Key, n.KeySize);
  row.Flags = n.Flags;
  row.First = n.First;
  row.Second = n.Second;
  row.Target = n.Target;
  return row;
}

ZEMPLMRepository::ObjectRow ZEMPLMMemoryRepository::Row(const Object& o) const {
  return ObjectRow{o.Gate, o.Id, o.Type, std::string_view(o.Key, o.KeySize)};
}

ZEMPLMRepository::ValueRow ZEMPLMMemoryRepository::Row(const Value& v) const {
  return ValueRow{v.Gate, v.Object, v.Attribute, std::string_view(v.Text, v.Size)};
}

// Two binary searches: gates 0, 0, 2, 2, 5 give [2, 4) for gate 2 and the empty [2, 2) for gate 1.
// Before Commit the rows may be unsorted and the range without meaning, but VisitRange then visits
// nothing.
template <class Rows>
std::pair<std::size_t, std::size_t> ZEMPLMMemoryRepository::GateRange(const Rows& rows, std::int64_t gate) {
  auto begin = std::partition_point(rows.begin(), rows.end(), [&](const auto& r) { return r.Gate < gate; });
  auto end = std::partition_point(begin, rows.end(), [&](const auto& r) { return r.Gate == gate; });
  return {static_cast<std::size_t>(begin - rows.begin()), static_cast<std::size_t>(end - rows.begin())};
}

template <class Rows, class Visit>
bool ZEMPLMMemoryRepository::VisitRange(const Rows& rows, std::size_t begin, std::size_t end, const Visit& visit) const {
  // Checked even for an empty range: a gate without rows gives true and no visits, while false
  // means the repository cannot be read.
  if (!Reading()) return false;
  for (std::size_t i = begin; i < end; ++i) visit(Row(rows[i]));
  return true;
}

bool ZEMPLMMemoryRepository::ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) {
  const auto [begin, end] = GateRange(_Nodes, gate);
  return VisitRange(_Nodes, begin, end, visit);
}

bool ZEMPLMMemoryRepository::ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) {
  const auto [begin, end] = GateRange(_Nodes, gate);
  // The two parts around the gate, in array order. For a gate without rows begin equals end, so
  // every row is visited.
  return VisitRange(_Nodes, 0, begin, visit) && VisitRange(_Nodes, end, _Nodes.size(), visit);
}

bool ZEMPLMMemoryRepository::ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) {
  // The index is also empty before Commit; VisitRange makes the check for reading in that case.
  if (_NodesBySeq.empty()) return VisitRange(_Nodes, 0, _Nodes.size(), visit);
  if (!Reading()) return false;
  for (std::uint32_t i : _NodesBySeq) visit(Row(_Nodes[i]));
  return true;
}

bool ZEMPLMMemoryRepository::ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) {
  const auto [begin, end] = GateRange(_Objects, gate);
  return VisitRange(_Objects, begin, end, visit);
}

bool ZEMPLMMemoryRepository::ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) {
  const auto [begin, end] = GateRange(_Objects, gate);
  return VisitRange(_Objects, 0, begin, visit) && VisitRange(_Objects, end, _Objects.size(), visit);
}

bool ZEMPLMMemoryRepository::ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) {
  if (_ObjectsById.empty()) return VisitRange(_Objects, 0, _Objects.size(), visit);
  if (!Reading()) return false;
  for (std::uint32_t i : _ObjectsById) visit(Row(_Objects[i]));
  return true;
}

bool ZEMPLMMemoryRepository::ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) {
  const auto [begin, end] = GateRange(_Values, gate);
  return VisitRange(_Values, begin, end, visit);
}

bool ZEMPLMMemoryRepository::ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) {
  const auto [begin, end] = GateRange(_Values, gate);
  return VisitRange(_Values, 0, begin, visit) && VisitRange(_Values, end, _Values.size(), visit);
}

bool ZEMPLMMemoryRepository::ForEachValueAll(const std::function<void(const ValueRow&)>& visit) {
  return VisitRange(_Values, 0, _Values.size(), visit);
}

// Finds the object by id alone, then uses its gate to reach its values, which follow in rising
// attribute order. When no object has the id, the result is false and nothing is visited.
bool ZEMPLMMemoryRepository::ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                                        const std::function<void(const ValueRow&)>& visitValue) {
  if (!Reading()) return false;
  auto idAt = [&](std::size_t i) -> const Object& { return _Objects[_ObjectsById.empty() ? i : _ObjectsById[i]]; };
  std::size_t low = 0, high = _Objects.size();
  // Ends at the first object whose id is not below `id`. For ids 2, 4, 7, 9 and id 7, middle is 2,
  // then 1, and low ends at 2.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (idAt(middle).Id < id) low = middle + 1;
    else high = middle;
  }
  if (low == _Objects.size() || idAt(low).Id != id) return false;
  const Object& object = idAt(low);
  visitObject(Row(object));
  // The values of one object are neighbours, so the loop ends at the first row of another; an
  // object without values gets no value visits.
  auto first = std::partition_point(_Values.begin(), _Values.end(), [&](const Value& v) {
    return std::make_tuple(v.Gate, v.Object) < std::make_tuple(object.Gate, id);
  });
  for (; first != _Values.end() && first->Gate == object.Gate && first->Object == id; ++first) visitValue(Row(*first));
  return true;
}

/*
 * Checks the rows of a repository against its dictionary and against each other, and keeps the
 * first problem found as the error. The constructor turns the dictionary into lookup tables and
 * chooses between three ways of working. By branch, the caller hands rows to the AsRead methods
 * together with the parent and types it knows; whole, nodes are kept and linked in Finish; in tree
 * order, each node is linked as it arrives and little of it is kept. Outside the branch mode,
 * objects must be given before their values, and before the nodes in tree order, with Finish last.
 */
#include "host/plm/ZEMPLMRepositoryCheck.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "host/plm/ZEMPLMDictionary.h"

namespace {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code
// points past U+10FFFF. The JSON reader refuses all of them, so a stored text has none.
bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  // Most texts are ASCII: eight bytes at a time while no byte has its high bit.
  for (std::uint64_t word; end - p >= 8; p += 8) {
    // Copied rather than read through a cast pointer, because the text may start at any address.
    // The loop leaves p at the first block with a high bit, or at a tail shorter than eight bytes,
    // and the byte loop goes on from there.
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The number of bytes that follow the lead byte. 80 to BF are stray continuations, C0 and C1
    // could only start overlong forms, and F5 upwards lies past the last code point, so these give
    // -1.
    int more = c >= 0xC2 && c <= 0xDF   ? 1
               : c >= 0xE0 && c <= 0xEF ? 2
               : c >= 0xF0 && c <= 0xF4 ? 3
                                        : -1;
    // A sequence cut off by the end of the text is refused: E2 82 at the end has two bytes left
    // but needs three. This also makes p[1] readable below.
    if (more < 0 || end - p <= more) return false;
    unsigned char next = p[1];
    // Four lead bytes allow a narrower second byte than 80 to BF. For example ED A0 80 would be
    // the surrogate U+D800, and F4 90 80 80 would be U+110000.
    if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) ||
        (c == 0xF4 && next > 0x8F))
      return false;
    for (int i = 1; i <= more; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += more + 1;
  }
  return true;
}

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ObjectRowName(std::int64_t gate, std::int64_t id) {
  return "table objects, row (gate " + std::to_string(gate) + ", id " + std::to_string(id) + ")";
}

std::string ValueRowName(const ZEMPLMRepository::ValueRow& row) {
  return "table object_values, row (gate " + std::to_string(row.Gate) + ", object " +
         std::to_string(row.Object) + ", attribute " + std::to_string(row.Attribute) + ")";
}

// Whether a node row names the objects its kind needs: an occurrence its reference (and,
// below the root, its instance), a component or representation occurrence its object, the
// others none.
template <class Row>
bool ShapedAsItsKind(const Row& row, bool root) {
  // Serves both stored rows and the compact records kept of them. A nonzero number counts as an
  // object here, so callers rule out numbers that are out of range first.
  const bool hasFirst = row.First != 0, hasSecond = row.Second != 0;
  switch (row.Kind) {
    // The comparison works both ways: a root with an instance is refused, and so is an occurrence
    // below the root without one.
    case ZEMPLMRepository::Node_Occurrence: return hasSecond && hasFirst == !root;
    case ZEMPLMRepository::Node_RepOccurrence:
    case ZEMPLMRepository::Node_Component: return hasFirst && !hasSecond;
    default: return !hasFirst && !hasSecond;
  }
}

std::string NodeRowName(std::int64_t gate, std::int64_t seq) {
  return "table nodes, row (gate " + std::to_string(gate) + ", seq " + std::to_string(seq) + ")";
}
}  // namespace

ZEMPLMRepositoryCheck::ZEMPLMRepositoryCheck(ZEMPLMRepository& repository,
                                             const ZEMPLMDictionary& dictionary,
                                             std::int64_t nodeCount, std::int64_t maxObjectId,
                                             Rows rows)
    : _Repository(repository),
      _Dictionary(dictionary),
      _NodeCount(nodeCount),
      _MaxObjectId(maxObjectId) {
  // Types and attributes are numbered from 1, so each table has one slot more than there are
  // numbers and slot 0 stands for none.
  const std::uint32_t types = dictionary.TypeCount();
  _Lazy.assign(types + 1, false);
  _Carries.assign(types + 1, std::vector<bool>(types + 1, false));
  for (std::uint32_t n = 1; n <= types; ++n) {
    ZEMPLMType* type = dictionary.TypeByNumber(n);
    // A type is lazy when it or one of its super types is. It also carries the attributes of each
    // type on that chain: if type 5 derives from type 2, row 5 of _Carries is set at 5 and at 2.
    for (const ZEMPLMType* t = type; t; t = t->SuperType()) {
      _Lazy[n] = _Lazy[n] || t->IsLazyType();
      _Carries[n][dictionary.TypeNumber(t)] = true;
    }
    // The attributes of its extension types (and of their super types) apply too.
    ZEMListPtrZEMPLMType extensions;
    type->ListExtensions(extensions);
    for (ZEMPLMType* e : extensions) {
      for (const ZEMPLMType* t = e; t; t = t->SuperType())
        _Carries[n][dictionary.TypeNumber(t)] = true;
      // Released only after its chain has been walked, since the walk starts from this pointer.
      e->Release();
    }
  }
  _Owner.assign(dictionary.AttributeCount() + 1, 0);
  _Attributes.assign(dictionary.AttributeCount() + 1, nullptr);
  _Checked.assign(dictionary.AttributeCount() + 1, false);
  for (std::uint32_t a = 1; a <= dictionary.AttributeCount(); ++a) {
    _Owner[a] = dictionary.TypeNumber(dictionary.AttributeOwner(a));
    _Attributes[a] = dictionary.AttributeByNumber(a);
    const auto& d = _Attributes[a]->GetDefinition();
    // Plain strings accept whatever is valid UTF-8, so only the other kinds and enumerations go
    // through CheckValue. Knowing this by number spares a call for each plain value.
    _Checked[a] = d.Kind != AttrType_String || d.IsEnumeration;
  }
  // By branch, no table grows with the structure: the caller knows the types and parents and
  // passes them in. Object, Value and Node rely on the tables below and are not for this mode.
  if (rows == Rows_ByBranch) return;
  // Indexed directly by object id. Type 0 marks an id whose row has not been given, which works
  // because a row with type 0 is refused.
  _ObjectType.assign(static_cast<std::size_t>(maxObjectId) + 1, 0);
  _ObjectGate.assign(static_cast<std::size_t>(maxObjectId) + 1, 0);
  // InTree adds a node only while the path holds at most MaxDepth entries, so it never exceeds
  // MaxDepth + 1 and this reservation is enough.
  _Path.reserve(ZEMPLMRepository::MaxDepth + 2);
  // Nodes may then come in any order, for instance gate by gate, because nothing is linked until
  // Finish has all of them.
  if (rows == Rows_Whole) {
    _Nodes.resize(static_cast<std::size_t>(nodeCount) + 1);
    return;
  }
  _InTreeOrder = true;
  // In tree order a node's record is dropped once it is linked. What later nodes may still ask
  // about it is whether it has a key, so that is what stays.
  _HasKey.assign(static_cast<std::size_t>(nodeCount) + 1, false);
  _ObjectUsed.assign(_ObjectType.size(), false);
}

// Keeps the first problem, since later ones may only follow from it. The result is false in either
// case, so that a caller can report and return in one statement.
bool ZEMPLMRepositoryCheck::Damaged(const std::string& row, const std::string& problem) {
  if (!_Failed) {
    std::string what = "the file is damaged (" + row + ": " + problem + ")";
    _Error = _Repository.Problem(what.c_str());
    _Failed = true;
  }
  return false;
}

bool ZEMPLMRepositoryCheck::TooDeep(const std::string& row) {
  // Not damage as such: a structure this program does not read.
  const std::string what = "the structure is deeper than " + std::to_string(ZEMPLMRepository::MaxDepth) +
                           " levels, the most this program reads (" + row + ")";
  _Error = _Repository.Problem(what.c_str());
  _Failed = true;
  return false;
}

// Takes the repository's own message for its last failure, so it has to be called before another
// read replaces that. A problem already found in a row is kept.
bool ZEMPLMRepositoryCheck::ReadFailed() {
  if (!_Failed) {
    _Error = _Repository.Problem();
    _Failed = true;
  }
  return false;
}

// Gate 0 holds what is present without any lazy type. Another gate must be the number of a lazy
// type; the sign is tested before the cast, which would turn a negative number into a huge one.
bool ZEMPLMRepositoryCheck::IsGate(std::int64_t gate) const {
  return gate == 0 || (gate > 0 && static_cast<std::uint64_t>(gate) < _Lazy.size() &&
                       _Lazy[static_cast<std::size_t>(gate)]);
}

bool ZEMPLMRepositoryCheck::Object(const ZEMPLMRepository::ObjectRow& row) {
  if (_Failed) return false;
  auto at = [&] { return ObjectRowName(row.Gate, row.Id); };
  // The range is tested first because the id indexes the tables right after.
  if (row.Id < 1 || static_cast<std::uint64_t>(row.Id) >= _ObjectType.size())
    return Damaged(at(), "the id is out of range");
  const auto id = static_cast<std::size_t>(row.Id);
  if (_ObjectType[id]) return Damaged(at(), "the id is given twice");
  if (!ObjectRowSound(row)) return false;
  // Recorded only once the row is sound: type and gate are then known to be numbers of the
  // dictionary, or 0 for the gate, so narrowing them to 32 bits loses nothing.
  _ObjectType[id] = static_cast<std::uint32_t>(row.Type);
  _ObjectGate[id] = static_cast<std::uint32_t>(row.Gate);
  return true;
}

bool ZEMPLMRepositoryCheck::ObjectRowSound(const ZEMPLMRepository::ObjectRow& row) {
  auto at = [&] { return ObjectRowName(row.Gate, row.Id); };
  if (row.Type < 1 || row.Type > _Dictionary.TypeCount())
    return Damaged(at(), "type " + std::to_string(row.Type) + " is not a type of the dictionary");
  if (!IsGate(row.Gate)) return Damaged(at(), "the gate is not a lazy type");
  // An empty key means that the object has none, so any number of objects may have it. In tree
  // order FreshKey only notes the key, and a repeat comes to light in KeysOnce.
  if (!row.Key.empty()) {
    if (!IsUtf8(row.Key)) return Damaged(at(), "the key is not UTF-8");
    if (!FreshKey(_ObjectKeys, _ObjectKeyHashes, row.Key))
      return Damaged(at(), "key " + Quote(row.Key) + " is given twice");
  }
  return true;
}

// The branch form of Object. It records neither type nor gate: the caller keeps the type and hands
// it back to ValueAsRead and NodeAsRead.
bool ZEMPLMRepositoryCheck::ObjectAsRead(const ZEMPLMRepository::ObjectRow& row) {
  if (_Failed) return false;
  if (row.Id < 1 || row.Id > _MaxObjectId)
    return Damaged(ObjectRowName(row.Gate, row.Id), "the id is out of range");
  return ObjectRowSound(row);
}

// The type indexes _Carries without a test, so it must be that of an object row already accepted.
bool ZEMPLMRepositoryCheck::ValueAsRead(const ZEMPLMRepository::ValueRow& row, std::uint32_t type) {
  if (_Failed) return false;
  return ValueRowSound(row, type);
}

bool ZEMPLMRepositoryCheck::Value(const ZEMPLMRepository::ValueRow& row) {
  if (_Failed) return false;
  // The object's row must have been given, and in the same gate: a value in gate 0 for an object
  // of gate 7 is refused. The order of the tests keeps the lookups inside the tables.
  const bool known = row.Object >= 1 &&
                     static_cast<std::uint64_t>(row.Object) < _ObjectType.size() &&
                     _ObjectType[static_cast<std::size_t>(row.Object)] &&
                     _ObjectGate[static_cast<std::size_t>(row.Object)] == row.Gate;
  if (!known)
    return Damaged(ValueRowName(row), "no object " + std::to_string(row.Object) + " in that gate");
  return ValueRowSound(row, _ObjectType[static_cast<std::size_t>(row.Object)]);
}

bool ZEMPLMRepositoryCheck::ValueRowSound(const ZEMPLMRepository::ValueRow& row,
                                          std::uint32_t type) {
  if (row.Attribute < 1 || row.Attribute > _Dictionary.AttributeCount())
    return Damaged(ValueRowName(row),
                   "attribute " + std::to_string(row.Attribute) + " is not of the dictionary");
  const auto number = static_cast<std::uint32_t>(row.Attribute);
  ZEMPLMAttribute* attribute = _Attributes[number];
  // The attribute must belong to the object's type, to one of its extension types, or to a super
  // type of either. _Carries answers this with one lookup, however long those chains are.
  if (!_Carries[type][_Owner[number]])
    return Damaged(ValueRowName(row), Quote(attribute->Id().Std()) +
                                          " is not an attribute of type " +
                                          Quote(_Dictionary.TypeByNumber(type)->GetName().Std()) +
                                          " or of its extensions");
  if (!IsUtf8(row.Value)) return Damaged(ValueRowName(row), "the value is not UTF-8");
  if (!_Checked[number]) return true;
  std::string problem = attribute->CheckValue(row.Value);
  if (!problem.empty()) return Damaged(ValueRowName(row), problem);
  return true;
}

bool ZEMPLMRepositoryCheck::Node(const ZEMPLMRepository::NodeRow& row) {
  if (_Failed) return false;
  auto at = [&] { return NodeRowName(row.Gate, row.Seq); };
  if (row.Seq < 1 || row.Seq > _NodeCount)
    return Damaged(at(), "seq is outside 1.." + std::to_string(_NodeCount) + " (the node count)");
  NodeRec given;
  // In tree order the record lives for this call only; otherwise it is the node's slot in _Nodes,
  // which InTree reads later from Finish.
  NodeRec& node = _InTreeOrder ? given : _Nodes[static_cast<std::size_t>(row.Seq)];
  if (_InTreeOrder) {
    // Rows must come with seq rising by one. When 5 is expected, 4 is a repeat and 7 means that
    // node 5 has no row.
    if (row.Seq < _NextSeq) return Damaged(at(), "seq is given twice");
    if (row.Seq > _NextSeq)
      return Damaged("table nodes", "no row for node " + std::to_string(_NextSeq) + " of " +
                                        std::to_string(_NodeCount));
  }
  if (node.Present) return Damaged(at(), "seq is given twice");
  if (!NodeRowSound(row)) return false;
  // Links are kept only when in range; Finish tells which are wrong.
  auto link = [](std::int64_t value, std::int64_t high) {
    // A number out of range becomes 0xFFFFFFFF instead of being cut to 32 bits, which could turn
    // it into a valid one. It cannot be mistaken for a node, as ParseNodeCount refuses a count
    // that high.
    return value >= 0 && value <= high ? static_cast<std::uint32_t>(value) : 0xFFFFFFFFu;
  };
  // The tables have a slot 0, so the highest object id is one less than their size.
  const auto objects = static_cast<std::int64_t>(_ObjectType.size()) - 1;
  node.Parent = link(row.Parent, _NodeCount);
  node.Target = link(row.Target, _NodeCount);
  node.First = link(row.First, objects);
  node.Second = link(row.Second, objects);
  node.Gate = static_cast<std::uint32_t>(row.Gate);
  node.Kind = static_cast<std::uint8_t>(row.Kind);
  node.Present = true;
  node.HasKey = !row.Key.empty();
  if (!_InTreeOrder) return true;
  const auto seq = static_cast<std::uint32_t>(row.Seq);
  _HasKey[seq] = node.HasKey;
  ++_NextSeq;
  return InTree(seq, node);
}

bool ZEMPLMRepositoryCheck::NodeRowSound(const ZEMPLMRepository::NodeRow& row) {
  auto at = [&] { return NodeRowName(row.Gate, row.Seq); };
  if (!IsGate(row.Gate)) return Damaged(at(), "the gate is not a lazy type");
  if (row.Kind < ZEMPLMRepository::Node_Plain || row.Kind > ZEMPLMRepository::Node_FakeIdentifier)
    return Damaged(at(), "kind " + std::to_string(row.Kind) + " is unknown");
  // Both flags are single bits, so 0 to 3 covers each combination of them.
  if (row.Flags < 0 ||
      row.Flags > (ZEMPLMRepository::NodeFlag_Expanded | ZEMPLMRepository::NodeFlag_NotNavigable))
    return Damaged(at(), "flags " + std::to_string(row.Flags) + " are unknown");
  if (!IsUtf8(row.Label)) return Damaged(at(), "the label is not UTF-8");
  if (!row.Key.empty()) {
    if (!IsUtf8(row.Key)) return Damaged(at(), "the key is not UTF-8");
    if (!FreshKey(_NodeKeys, _NodeKeyHashes, row.Key))
      return Damaged(at(), "key " + Quote(row.Key) + " is given twice");
  }
  return true;
}

// The branch form of Node and InTree in one. The caller gives the parent it asked for, the depth
// (0 for the root), the parent's gate or a negative number when it is not known, and the types of
// the two objects, 0 for an object without a row.
bool ZEMPLMRepositoryCheck::NodeAsRead(const ZEMPLMRepository::NodeRow& row, std::int64_t parent,
                                       int depth, std::int64_t inheritedGate,
                                       std::uint32_t firstType, std::uint32_t secondType) {
  if (_Failed) return false;
  auto at = [&] { return NodeRowName(row.Gate, row.Seq); };
  if (row.Seq < 1 || row.Seq > _NodeCount)
    return Damaged(at(), "seq is outside 1.." + std::to_string(_NodeCount) + " (the node count)");
  if (!NodeRowSound(row)) return false;
  const bool root = row.Seq == 1;
  // Seq 1 and parent 0 must go together, and the row must name the very parent whose children were
  // read.
  if (root != (parent == 0) || row.Parent != parent)
    return Damaged(at(),
                   root ? "the root has a parent" : "a node other than the root has no parent");
  // Tree order: a parent comes before its children.
  if (!root && row.Seq <= parent)
    return Damaged(at(), "the parent is not an ancestor of the node before it (tree order)");
  if (depth > ZEMPLMRepository::MaxDepth) return TooDeep(at());
  for (std::int64_t object : {row.First, row.Second})
    if (object < 0 || object > _MaxObjectId)
      return Damaged(at(), "an object number is out of range");
  if (row.First && !firstType)
    return Damaged(at(), "object " + std::to_string(row.First) + " has no row");
  if (row.Second && !secondType)
    return Damaged(at(), "object " + std::to_string(row.Second) + " has no row");
  const bool shaped = ShapedAsItsKind(row, root);
  if (root && row.Kind != ZEMPLMRepository::Node_Occurrence)
    return Damaged(at(), "the root is not the document's occurrence");
  if (!shaped) return Damaged(at(), "the objects do not fit the node's kind");
  if (row.Kind == ZEMPLMRepository::Node_FakeIdentifier) {
    if (row.Target <= 0 || row.Target > _NodeCount || row.Target == row.Seq)
      return Damaged(at(), "it stands for no node with an id");
  } else if (row.Target != 0) {
    return Damaged(at(), "only a fake-identifier node stands for another");
  }
  // The reference's type is asked before the instance's, the same order as in OwnGate. Both ways
  // of checking must agree on which lazy type brings a node in.
  std::uint32_t own = 0;
  for (std::uint32_t type : {secondType, firstType})
    if (!own && type && _Lazy[type]) own = type;
  if (root && own) return Damaged(at(), "the root's reference is of a lazy type");
  // A node with a lazy type of its own sits in that type's gate; any other sits in its parent's.
  // With an inherited gate of 0 and a reference of lazy type 7, the row must be in gate 7, and so
  // must its plain children. When the parent's gate is unknown, only the first case can be tested.
  if (own || inheritedGate >= 0) {
    const std::int64_t gate = own ? std::int64_t{own} : root ? 0 : inheritedGate;
    if (row.Gate != gate) return Damaged(at(), "the gate should be " + std::to_string(gate));
  }
  return true;
}

// Feeds the rows outside one gate through the same checks as CheckAll, but leaves Finish to the
// caller, because the rows of the gate left out must be given too.
bool ZEMPLMRepositoryCheck::CheckOtherGates(std::int64_t gate) {
  if (_Failed) return false;
  // A gate that reads as `gate` here is stored as another class than an integer: it sorts
  // apart from the integers, so no read of its gate would find the row.
  const std::string stored = "the gate is not stored as an integer";
  bool read = _Repository.ForEachObjectExcept(gate, [&](const ZEMPLMRepository::ObjectRow& row) {
    // After a failure the next call returns at once, so the row is not reported twice. The visits
    // cannot be stopped from here either; the remaining rows pass through without effect.
    if (row.Gate == gate) Damaged(ObjectRowName(row.Gate, row.Id), stored);
    Object(row);
  });
  read = read && _Repository.ForEachValueExcept(gate, [&](const ZEMPLMRepository::ValueRow& row) {
    if (row.Gate == gate) Damaged(ValueRowName(row), stored);
    Value(row);
  });
  read = read && _Repository.ForEachNodeExcept(gate, [&](const ZEMPLMRepository::NodeRow& row) {
    if (row.Gate == gate) Damaged(NodeRowName(row.Gate, row.Seq), stored);
    Node(row);
  });
  // A problem in a row comes before a failed read, so that its message, which names the row, is
  // the one kept.
  if (_Failed) return false;
  return read || ReadFailed();
}

// Objects go first because values look up their type and gate, and nodes go last because linking
// them needs both. A failed read ends the chain, and Finish runs only when the rows so far were
// all accepted.
bool ZEMPLMRepositoryCheck::CheckAll() {
  if (_Failed) return false;
  bool read =
      _Repository.ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& row) { Object(row); });
  read = read &&
         _Repository.ForEachValueAll([&](const ZEMPLMRepository::ValueRow& row) { Value(row); });
  read =
      read && _Repository.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) { Node(row); });
  if (_Failed) return false;
  return (read || ReadFailed()) && Finish();
}

std::uint32_t ZEMPLMRepositoryCheck::OwnGate(const NodeRec& node) const {
  // The reference decides before the instance when both are of lazy types. The numbers index
  // _ObjectType directly, so InTree refuses those out of range before it calls this.
  for (std::uint32_t object : {node.Second, node.First}) {
    const std::uint32_t type = object ? _ObjectType[object] : 0;
    if (type && _Lazy[type]) return type;
  }
  return 0;
}

// Links one node to those before it; nodes must be passed in order of seq from 1. _Path holds the
// last node and its ancestors with their gates. With 1, 2, 3 on the path, a node 4 whose parent is
// 2 takes 3 off and then goes on after 2. If the path runs empty, the parent was not on it.
bool ZEMPLMRepositoryCheck::InTree(std::uint32_t seq, const NodeRec& node) {
  constexpr std::uint32_t Bad = 0xFFFFFFFFu;
  auto at = [&] { return NodeRowName(node.Gate, static_cast<std::int64_t>(seq)); };
  // Tree order: the parent is the node before or one of its ancestors.
  if (seq == 1) {
    if (node.Parent != 0) return Damaged(at(), "the root has a parent");
  } else {
    while (!_Path.empty() && _Path.back().Seq != node.Parent) _Path.pop_back();
    if (_Path.empty())
      return Damaged(at(), "the parent is not an ancestor of the node before it (tree order)");
  }
  // Before the node is added, the size of the path is its depth: 0 for the root, and 2000 for the
  // deepest node allowed.
  if (_Path.size() > static_cast<std::size_t>(ZEMPLMRepository::MaxDepth)) return TooDeep(at());

  // Must come before the lookups below, which use these numbers as indexes.
  if (node.First == Bad || node.Second == Bad)
    return Damaged(at(), "an object number is out of range");
  for (std::uint32_t object : {node.First, node.Second})
    if (object && !_ObjectType[object])
      return Damaged(at(), "object " + std::to_string(object) + " has no row");
  const bool shaped = ShapedAsItsKind(node, seq == 1);
  if (seq == 1 && node.Kind != ZEMPLMRepository::Node_Occurrence)
    return Damaged(at(), "the root is not the document's occurrence");
  if (!shaped) return Damaged(at(), "the objects do not fit the node's kind");
  if (node.Kind == ZEMPLMRepository::Node_FakeIdentifier) {
    if (!StandsForAKey(seq, node)) return Damaged(at(), "it stands for no node with an id");
  } else if (node.Target != 0) {
    return Damaged(at(), "only a fake-identifier node stands for another");
  }

  const std::uint32_t own = OwnGate(node);
  if (seq == 1 && own) return Damaged(at(), "the root's reference is of a lazy type");
  // The root is told apart before the path is read, because its path is still empty. Other nodes
  // without a lazy type take the gate of their parent, which is now at the end of the path.
  const std::uint32_t gate = own ? own : seq == 1 ? 0 : _Path.back().Gate;
  if (node.Gate != gate) return Damaged(at(), "the gate should be " + std::to_string(gate));
  _Path.push_back({seq, gate});

  // Objects are numbered in the order in which the tree first uses them. This collects those that
  // the node uses first, counting an object named in both places once.
  std::uint32_t fresh[2] = {0, 0};
  int count = 0;
  for (std::uint32_t object : {node.Second, node.First})
    if (object && !_ObjectUsed[object] && (count == 0 || fresh[0] != object))
      fresh[count++] = object;
  // The two objects of a node may be numbered either way round. After object 4, a node with
  // reference 6 and instance 5 is sorted to 5, 6 and passes; one that uses 7 first fails, as 5
  // comes next.
  if (count == 2 && fresh[1] < fresh[0]) std::swap(fresh[0], fresh[1]);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t object = fresh[i];
    if (object != _LastObject + 1)
      return Damaged(at(), "object " + std::to_string(object) + " is used first here, but " +
                               std::to_string(_LastObject + 1) + " comes next");
    // An object lies in the gate of the first node that uses it. Later nodes may use it from other
    // gates, so this is tested at first use only.
    if (_ObjectGate[object] != gate)
      return Damaged(
          ObjectRowName(_ObjectGate[object], object),
          "the gate should be " + std::to_string(gate) + ", that of node " + std::to_string(seq));
    _ObjectUsed[object] = true;
    _LastObject = object;
  }
  return true;
}

// True can be provisional in tree order: a target further on has not been read, so it is noted and
// settled in Finish. In the other mode Finish calls this with the nodes loaded, and the answer is
// final.
bool ZEMPLMRepositoryCheck::StandsForAKey(std::uint32_t seq, const NodeRec& node) {
  const std::uint32_t target = node.Target;
  if (target == 0xFFFFFFFFu || target == 0 || target == seq) return false;
  if (!_InTreeOrder) return _Nodes[target].HasKey;
  if (target < seq) return _HasKey[target];
  _LaterTargets.push_back({seq, node.Gate, target});
  return true;
}

bool ZEMPLMRepositoryCheck::FreshKey(std::unordered_set<std::string>& keys,
                                     std::vector<std::uint64_t>& hashes, std::string_view key) {
  // In tree order a hash is kept instead of the key's text, which saves memory in a large
  // structure. True then means only that the key was noted; KeysOnce decides.
  if (!_InTreeOrder) return keys.emplace(key).second;
  hashes.push_back(std::hash<std::string_view>()(key));
  return true;
}

bool ZEMPLMRepositoryCheck::KeysOnce() {
  // The hashes given twice; almost always none, and then no key is read again.
  auto twice = [](std::vector<std::uint64_t>& hashes) {
    // Sorting brings equal hashes together, so comparing neighbours finds each one given twice.
    // The list is then freed, before any rows are read again.
    std::sort(hashes.begin(), hashes.end());
    std::unordered_set<std::uint64_t> found;
    for (std::size_t i = 1; i < hashes.size(); ++i)
      if (hashes[i] == hashes[i - 1]) found.insert(hashes[i]);
    hashes.clear();
    hashes.shrink_to_fit();
    return found;
  };
  const std::unordered_set<std::uint64_t> objects = twice(_ObjectKeyHashes);
  const std::unordered_set<std::uint64_t> nodes = twice(_NodeKeyHashes);
  // The keys of those hashes, in the order of the first reading: the second of two equal
  // ones is named, as when it was given.
  std::unordered_set<std::string> seen;
  auto again = [&](const std::unordered_set<std::uint64_t>& hashes, std::string_view key) {
    // Two different keys can share a hash, so a match alone proves nothing. If "A" and "B"
    // collide, both just enter seen; a second "A" is refused because its text is already there.
    return !key.empty() && hashes.count(std::hash<std::string_view>()(key)) &&
           !seen.emplace(key).second;
  };
  bool read = true;
  if (!objects.empty()) {
    read = _Repository.ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& row) {
      if (again(objects, row.Key))
        Damaged(ObjectRowName(row.Gate, row.Id), "key " + Quote(row.Key) + " is given twice");
    });
    // Objects and nodes have separate keys: an object and a node may have the same one.
    seen.clear();
  }
  if (read && !_Failed && !nodes.empty()) {
    read = _Repository.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
      if (again(nodes, row.Key))
        Damaged(NodeRowName(row.Gate, row.Seq), "key " + Quote(row.Key) + " is given twice");
    });
  }
  if (_Failed) return false;
  return read || ReadFailed();
}

bool ZEMPLMRepositoryCheck::Finish() {
  if (_Failed) return false;
  if (_InTreeOrder) {
    // Node catches a gap between rows, but rows that stop early show only here: with 10 nodes
    // stated and 8 given, _NextSeq is 9.
    if (_NextSeq <= _NodeCount)
      return Damaged("table nodes", "no row for node " + std::to_string(_NextSeq) + " of " +
                                        std::to_string(_NodeCount));
    // With the last node read, the key of each target further on is known.
    for (const Later& later : _LaterTargets)
      if (!_HasKey[later.Target])
        return Damaged(NodeRowName(later.Gate, later.Seq), "it stands for no node with an id");
    if (!KeysOnce()) return false;
  } else {
    // Here FreshKey has already compared the keys in full, so KeysOnce is not needed. The walk
    // goes by seq, which restores tree order whatever order the rows came in.
    _ObjectUsed.assign(_ObjectType.size(), false);
    _LastObject = 0;
    _Path.clear();
    for (std::size_t seq = 1; seq < _Nodes.size(); ++seq) {
      const NodeRec& node = _Nodes[seq];
      if (!node.Present)
        return Damaged("table nodes", "no row for node " + std::to_string(seq) + " of " +
                                          std::to_string(_NodeCount));
      if (!InTree(static_cast<std::uint32_t>(seq), node)) return false;
    }
  }
  // First uses run without a gap, so an object left over has an id above the last one used. An id
  // without a row is no problem here; a node that names one was already refused.
  for (std::size_t id = 1; id < _ObjectType.size(); ++id)
    if (_ObjectType[id] && !_ObjectUsed[id])
      return Damaged(ObjectRowName(_ObjectGate[id], static_cast<std::int64_t>(id)),
                     "no node uses the object");
  return true;
}

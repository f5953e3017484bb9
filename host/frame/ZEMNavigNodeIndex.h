#pragma once
// The controller's map from a tree node to the first graph node that shows it: an open
// addressing table of pointers (linear probing, deletion by backward shift), so a lookup
// in a tree of a million nodes touches one slot instead of a chain of heap nodes. The
// other graph nodes that show the same tree node hang off the first one (_pNextShown).
// Keys and values are borrowed.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZEMBaseUnknown;
class ZEMNavigGraphNode;

class ZEMNavigNodeIndex {
 public:
  // The graph node stored for `node`, or null.
  ZEMNavigGraphNode* Find(const ZEMBaseUnknown* node) const {
    if (_Count == 0 || !node) return nullptr;
    for (std::size_t i = Home(node);; i = (i + 1) & _Mask) {
      const Slot& slot = _Slots[i];
      if (slot.Key == node) return slot.Value;
      if (!slot.Key) return nullptr;
    }
  }
  // Stores `graphNode` for `node` (null `node` is ignored); replaces what it had.
  void Set(const ZEMBaseUnknown* node, ZEMNavigGraphNode* graphNode);
  // Removes `node`; nothing happens when it is absent.
  void Erase(const ZEMBaseUnknown* node);
  void Clear();
  std::size_t Size() const { return _Count; }

 private:
  struct Slot {
    const ZEMBaseUnknown* Key = nullptr;
    ZEMNavigGraphNode* Value = nullptr;
  };
  std::size_t Home(const ZEMBaseUnknown* node) const {
    // The home follows the address: nodes lie in the small-object pool's chunks in the order
    // they were made, a few dozen bytes apart, and a walk looks them up in about that order,
    // so its look-ups read the table from one end to the other instead of a slot anywhere in
    // it (a miss each in a tree of a million nodes). Addresses a multiple of the table's span
    // apart share homes; with at least 48 bytes per node and the table at most 70% full,
    // such layers stay sparse.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
    return static_cast<std::size_t>((address >> 4) & _Mask);
  }
  void Grow();

  std::vector<Slot> _Slots;
  std::size_t _Mask = 0;
  std::size_t _Count = 0;
};

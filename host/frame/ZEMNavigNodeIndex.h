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
    // Nodes made one after the other sit close in memory and are looked up in that order by
    // a walk of the tree: within a 64 KiB stretch of addresses the home follows the address,
    // so such lookups read neighbouring slots; each stretch starts at a place of its own
    // (Fibonacci hashing of the stretch), so that stretches far apart do not pile up.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
    const std::uintptr_t stretch = (address >> 16) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(((address >> 4) + (stretch >> 20)) & _Mask);
  }
  void Grow();

  std::vector<Slot> _Slots;
  std::size_t _Mask = 0;
  std::size_t _Count = 0;
};

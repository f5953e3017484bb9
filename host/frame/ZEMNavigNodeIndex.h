#pragma once
// The controller's map from a tree node to the first graph node that shows it. Each place
// holds only the graph node (8 bytes): the tree node it is stored for is the one that graph
// node shows (ZEMNavigGraphNode::GetNode), so a look-up compares through it, which a caller
// reads next in any case. A node with a dense number (ZEMBaseUnknown::GetDenseNumber) lives
// in an array at its number: a look-up is one read, and a walk in tree order reads the array
// from one end to the other. The array comes in pages of 64 places (512 bytes), each made
// when a number in it is first set, so it holds no growth slack and a shown branch costs only
// the pages its numbers fall in. Other nodes, and a node whose number another node already
// holds or that lies far beyond the nodes stored, live in an open addressing table (linear
// probing, deletion by backward shift). The other graph nodes that show the same tree node
// hang off the first one (ZEMNavigGraphNode::NextShown). Graph nodes are borrowed: each must
// stay alive while it is stored.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/frame/ZEMNavigGraphNode.h"
#include "host/om/ZEMBaseUnknown.h"

class ZEMNavigNodeIndex {
 public:
  // A node's dense number, or none.
  struct Number {
    std::uint32_t Value = 0;
    bool Valid = false;
  };
  static Number NumberOf(const ZEMBaseUnknown* node) {
    Number number;
    if (node) number.Valid = node->GetDenseNumber(number.Value);
    return number;
  }

  // The graph node stored for `node` under `number` (NumberOf(node), which stays the same
  // while the node lives), or null.
  ZEMNavigGraphNode* Find(const ZEMBaseUnknown* node, Number number) const {
    if (number.Valid) {
      const std::size_t page = number.Value >> kPageBits;
      if (page < _Pages.size() && _Pages[page]) {
        ZEMNavigGraphNode* graphNode = _Pages[page][number.Value & kPageMask];
        if (graphNode && Shown(graphNode) == node) return graphNode;
      }
    }
    return Find(node);
  }
  // Stores `graphNode`, which shows `node`, for `node` under `number`; replaces what it had.
  // A null `node` is ignored; a null `graphNode` erases `node`.
  void Set(const ZEMBaseUnknown* node, Number number, ZEMNavigGraphNode* graphNode);
  // Removes `node` stored under `number`; nothing happens when it is absent.
  void Erase(const ZEMBaseUnknown* node, Number number);

  // The same for nodes kept without a number.
  ZEMNavigGraphNode* Find(const ZEMBaseUnknown* node) const {
    if (_Count == 0 || !node) return nullptr;
    for (std::size_t i = Home(node);; i = (i + 1) & _Mask) {
      ZEMNavigGraphNode* graphNode = _Slots[i];
      if (!graphNode) return nullptr;
      if (Shown(graphNode) == node) return graphNode;
    }
  }
  void Set(const ZEMBaseUnknown* node, ZEMNavigGraphNode* graphNode);
  void Erase(const ZEMBaseUnknown* node);
  void Clear();
  std::size_t Size() const { return _Count + _NumberedCount; }

 private:
  static constexpr unsigned kPageBits = 6;
  static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;
  // The tree node a stored graph node is kept for (ZEMNavigGraphNode is final: no virtual call).
  static const ZEMBaseUnknown* Shown(ZEMNavigGraphNode* graphNode) { return graphNode->GetNode(); }
  // The numbered place of `number`, or null when its page was not made.
  ZEMNavigGraphNode** NumberedPlace(std::uint32_t number) const {
    const std::size_t page = number >> kPageBits;
    return page < _Pages.size() && _Pages[page] ? &_Pages[page][number & kPageMask] : nullptr;
  }
  std::size_t Home(const ZEMBaseUnknown* node) const {
    // The home follows the address: nodes lie in the small-object pool's chunks in the order
    // they were made, a few dozen bytes apart, and a walk looks them up in about that order,
    // so its look-ups read the table from one end to the other instead of a slot anywhere in
    // it (a miss each in a tree of a million nodes). Addresses a multiple of the table's span
    // apart share homes; with at least 24 bytes per node and the table at most 70% full,
    // such layers stay sparse.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
    return static_cast<std::size_t>((address >> 4) & _Mask);
  }
  void Grow();

  std::vector<ZEMNavigGraphNode*> _Slots;  // null: a free slot
  std::size_t _Mask = 0;
  std::size_t _Count = 0;  // in _Slots
  // At the node's number, by pages (null until a number in it is set); null is a free place.
  std::vector<std::unique_ptr<ZEMNavigGraphNode*[]>> _Pages;
  std::size_t _NumberedCount = 0;
};

#include "host/frame/ZEMNavigNodeIndex.h"

void ZEMNavigNodeIndex::Set(const ZEMBaseUnknown* node, Number number,
                            ZEMNavigGraphNode* graphNode) {
  if (!node) return;
  if (!graphNode) {
    Erase(node, number);
    return;
  }
  if (number.Valid) {
    ZEMNavigGraphNode** place = NumberedPlace(number.Value);
    // Pages are made for numbers near those held; a node numbered far beyond them (one shown
    // branch deep in a large session) goes to the table instead of a mostly empty directory.
    if (!place && number.Value < 2 * _NumberedCount + 4096) {
      const std::size_t page = number.Value >> kPageBits;
      if (page >= _Pages.size()) _Pages.resize(page + 1);
      _Pages[page] = std::make_unique<ZEMNavigGraphNode*[]>(std::size_t{kPageMask} + 1);
      place = &_Pages[page][number.Value & kPageMask];
    }
    if (place) {
      if (!*place) {
        Erase(node);  // it may have gone to the table while its place was taken
        *place = graphNode;
        ++_NumberedCount;
        return;
      }
      if (Shown(*place) == node) {
        *place = graphNode;
        return;
      }
    }
  }
  Set(node, graphNode);
}

void ZEMNavigNodeIndex::Erase(const ZEMBaseUnknown* node, Number number) {
  if (!node) return;
  ZEMNavigGraphNode** place = number.Valid ? NumberedPlace(number.Value) : nullptr;
  if (place && *place && Shown(*place) == node) {
    *place = nullptr;
    --_NumberedCount;
    return;
  }
  Erase(node);
}

void ZEMNavigNodeIndex::Set(const ZEMBaseUnknown* node, ZEMNavigGraphNode* graphNode) {
  if (!node) return;
  if (!graphNode) {
    Erase(node);
    return;
  }
  // At most 70% full, so probe runs stay short.
  if ((_Count + 1) * 10 > _Slots.size() * 7) Grow();
  for (std::size_t i = Home(node);; i = (i + 1) & _Mask) {
    ZEMNavigGraphNode*& slot = _Slots[i];
    if (!slot) {
      slot = graphNode;
      ++_Count;
      return;
    }
    if (Shown(slot) == node) {
      slot = graphNode;
      return;
    }
  }
}

void ZEMNavigNodeIndex::Erase(const ZEMBaseUnknown* node) {
  if (_Count == 0 || !node) return;
  std::size_t i = Home(node);
  for (;; i = (i + 1) & _Mask) {
    if (!_Slots[i]) return;
    if (Shown(_Slots[i]) == node) break;
  }
  // Backward shift: move up every later entry of the run that may live in the hole, so
  // that a lookup never stops early at an empty slot.
  for (std::size_t hole = i, j = (i + 1) & _Mask;; j = (j + 1) & _Mask) {
    if (!_Slots[j]) {
      _Slots[hole] = nullptr;
      break;
    }
    std::size_t home = Home(Shown(_Slots[j]));
    // The entry at j may move to the hole when its home does not lie in (hole, j].
    bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!between) {
      _Slots[hole] = _Slots[j];
      hole = j;
    }
  }
  --_Count;
}

void ZEMNavigNodeIndex::Clear() {
  _Pages.clear();
  _NumberedCount = 0;
  _Slots.clear();
  _Mask = 0;
  _Count = 0;
}

void ZEMNavigNodeIndex::Grow() {
  std::vector<ZEMNavigGraphNode*> old;
  old.swap(_Slots);
  std::size_t size = old.empty() ? 16 : old.size() * 2;
  _Slots.assign(size, nullptr);
  _Mask = size - 1;
  _Count = 0;
  for (ZEMNavigGraphNode* graphNode : old)
    if (graphNode) Set(Shown(graphNode), graphNode);
}

/*
 * Implements the storage sharing of the list. Copies point at one counted block, and a change to
 * the items first goes through Own(), which leaves this list with a block whose count is 1. The
 * count is a plain integer, so lists that share a block must stay on one thread.
 */
#include "host/plm/ZEMAttributeInfosList.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

ZEMAttributeInfosList::ZEMAttributeInfosList(std::initializer_list<ZEMAttributeInfos> values) {
  // Without a block, a later append of a whole list can still share that list's block.
  if (values.size() == 0) return;
  Own().Items.assign(values.begin(), values.end());
}

ZEMAttributeInfosList& ZEMAttributeInfosList::operator=(const ZEMAttributeInfosList& other) {
  if (other._pBlock) ++other._pBlock->Count;  // first: `other` may be this list
  Drop();
  _pBlock = other._pBlock;
  return *this;
}

ZEMAttributeInfosList& ZEMAttributeInfosList::operator=(ZEMAttributeInfosList&& other) noexcept {
  // On a self-move, Drop() would give up the block before it could be taken over.
  if (this != &other) {
    Drop();
    _pBlock = std::exchange(other._pBlock, nullptr);
  }
  return *this;
}

const ZEMAttributeInfos& ZEMAttributeInfosList::operator[](int position) const {
  // An empty list has size 0, so it throws here before a null block is read.
  if (position < 1 || position > Size()) throw std::out_of_range("host list position");
  return _pBlock->Items[static_cast<std::size_t>(position - 1)];
}

ZEMAttributeInfosList& ZEMAttributeInfosList::Append(const ZEMAttributeInfos& value) {
  // `value` may be one of the list's own, moved as room is made.
  const ZEMAttributeInfos copy(value);
  Own().Items.push_back(copy);
  return *this;
}

ZEMAttributeInfosList& ZEMAttributeInfosList::AppendCopies(const ZEMAttributeInfosList& values) {
  if (values.IsEmpty()) return *this;
  // Reached with a block that has no items, as after Reserve(); that block and its room are given
  // up for the shared one.
  if (IsEmpty()) return *this = values;
  // This extra holder raises the count to at least 2 on a self-append, so Own() copies and the
  // iterators read the old block: a, b becomes a, b, a, b.
  const ZEMAttributeInfosList keep(values);  // appending to itself: read from the shared block
  Block& block = Own();
  block.Items.insert(block.Items.end(), keep.begin(), keep.end());
  return *this;
}

void ZEMAttributeInfosList::Reserve(int count) {
  if (count > 0) Own().Items.reserve(static_cast<std::size_t>(count));
}

int ZEMAttributeInfosList::Locate(const ZEMAttributeInfos& value, int from) const {
  if (from < 1) from = 1;
  for (int i = from; i <= Size(); ++i)
    if (_pBlock->Items[static_cast<std::size_t>(i - 1)] == value) return i;
  return 0;
}

bool operator==(const ZEMAttributeInfosList& a, const ZEMAttributeInfosList& b) {
  if (a._pBlock == b._pBlock) return true;
  // Comparing sizes first keeps std::equal from running past the end of b.
  return a.Size() == b.Size() && std::equal(a.begin(), a.end(), b.begin());
}

ZEMAttributeInfosList::Block& ZEMAttributeInfosList::Own() {
  if (!_pBlock) {
    _pBlock = new Block;
  } else if (_pBlock->Count > 1) {
    auto* own = new Block;
    own->Items = _pBlock->Items;
    // The count was above 1, so it cannot reach zero here and the other lists keep the old block.
    --_pBlock->Count;
    _pBlock = own;
  }
  return *_pBlock;
}

#pragma once
// The descriptions of an object's attributes, as the knowledge services hand them out: an
// ordered, 1-based list of values that share their storage. A type makes its list once and
// every object of it is handed that list, so a copy, or an append to an empty list, costs one
// count instead of one per description; a change to a shared list first makes it its own.
// The descriptions are read only: there is no access that changes one in place.
// Made and used on the UI thread only, like the attributes the descriptions count.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "host/plm/ZEMAttributeInfos.h"

class ZEMAttributeInfosList {
 public:
  ZEMAttributeInfosList() = default;
  ZEMAttributeInfosList(std::initializer_list<ZEMAttributeInfos> values);
  ZEMAttributeInfosList(const ZEMAttributeInfosList& other) : _pBlock(other._pBlock) {
    if (_pBlock) ++_pBlock->Count;
  }
  ZEMAttributeInfosList(ZEMAttributeInfosList&& other) noexcept : _pBlock(other._pBlock) {
    other._pBlock = nullptr;
  }
  ZEMAttributeInfosList& operator=(const ZEMAttributeInfosList& other);
  ZEMAttributeInfosList& operator=(ZEMAttributeInfosList&& other) noexcept;
  ~ZEMAttributeInfosList() { Drop(); }

  int Size() const { return _pBlock ? static_cast<int>(_pBlock->Items.size()) : 0; }
  bool IsEmpty() const { return Size() == 0; }
  // A position outside 1..Size() is a programming error and throws std::out_of_range.
  const ZEMAttributeInfos& operator[](int position) const;

  ZEMAttributeInfosList& Append(const ZEMAttributeInfos& value);
  // Appended to an empty list, the values are shared, not copied.
  ZEMAttributeInfosList& Append(const ZEMAttributeInfosList& values) {
    if (_pBlock || !values._pBlock) return AppendCopies(values);
    _pBlock = values._pBlock;
    ++_pBlock->Count;
    return *this;
  }
  void RemoveAll() { Drop(); }
  // Room for `count` values in all.
  void Reserve(int count);
  // First position at or after `from` holding an equal value; 0 when there is none.
  int Locate(const ZEMAttributeInfos& value, int from = 1) const;

  const ZEMAttributeInfos* begin() const { return _pBlock ? _pBlock->Items.data() : nullptr; }
  const ZEMAttributeInfos* end() const {
    return _pBlock ? _pBlock->Items.data() + _pBlock->Items.size() : nullptr;
  }

  friend bool operator==(const ZEMAttributeInfosList& a, const ZEMAttributeInfosList& b);

 private:
  struct Block {
    std::uint32_t Count = 1;  // lists sharing the block
    std::vector<ZEMAttributeInfos> Items;
  };
  void Drop() {
    if (_pBlock && --_pBlock->Count == 0) delete _pBlock;
    _pBlock = nullptr;
  }
  ZEMAttributeInfosList& AppendCopies(const ZEMAttributeInfosList& values);
  // The block this list alone holds, made or copied as needed, before a change.
  Block& Own();

  Block* _pBlock = nullptr;  // shared, counted by Block::Count; null when empty
};

using ZEMListValZEMAttributeInfos = ZEMAttributeInfosList;

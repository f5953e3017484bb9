/*
 * Splits a position into group, page and offset, and stores numbers along that path, which Set
 * alone creates. A block goes from sorted pairs to a plain array and never back, until Assign
 * frees everything. The page's count tells which form its block has, so the two must change
 * together.
 */
#include "host/base/ZEMPagedTable.h"

#include <algorithm>
#include <new>

void ZEMPagedTable::Assign(std::size_t size) {
  for (Group* group : _Groups) {
    if (!group) continue;
    for (std::uint32_t* block : group->Pages) delete[] block;
    delete group;
  }
  _Groups.clear();
  _Groups.shrink_to_fit();
  const std::size_t pages = (size + PageSize - 1) >> PageShift;
  // Rounded up twice: 65537 positions need 65 pages, so 2 groups.
  _Groups.assign((pages + GroupPages - 1) >> GroupShift, nullptr);
  _Size = size;
  _PageCount = _DenseCount = _Bytes = _GroupCount = 0;
}

// A block's capacity is not stored but derived again from its count: 3 pairs mean room for 4.
std::size_t ZEMPagedTable::Room(std::size_t count) {
  std::size_t room = 2;
  while (room < count) room *= 2;
  return room;
}

std::uint32_t ZEMPagedTable::FindPair(const std::uint32_t* pairs, std::size_t count,
                                      std::uint32_t offset) {
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (pairs[2 * mid] < offset)
      low = mid + 1;
    else
      high = mid;
  }
  return low < count && pairs[2 * low] == offset ? pairs[2 * low + 1] : 0;
}

bool ZEMPagedTable::Set(std::size_t position, std::uint32_t value) {
  if (position >= _Size) return false;
  const std::size_t page = position >> PageShift;
  const auto offset = static_cast<std::uint32_t>(position & (PageSize - 1));
  Group*& group = _Groups[page >> GroupShift];
  if (!group) {
    if (value == 0) return true;  // reads 0 already
    group = new (std::nothrow) Group();
    if (!group) return false;
    ++_GroupCount;
  }
  std::uint32_t*& block = group->Pages[page & (GroupPages - 1)];
  std::uint16_t& count = group->Counts[page & (GroupPages - 1)];
  if (block && count == Dense) {
    block[offset] = value;
    return true;
  }
  std::size_t at = 0;
  while (at < count && block[2 * at] < offset) ++at;
  if (at < count && block[2 * at] == offset) {
    // A zero is stored like any number; pairs are never removed, so the count never falls.
    block[2 * at + 1] = value;
    return true;
  }
  if (value == 0) return true;  // reads 0 already
  if (count == SparseUpTo) {
    // Full: the page becomes a plain array.
    auto* dense = new (std::nothrow) std::uint32_t[PageSize]();
    if (!dense) return false;
    for (std::size_t i = 0; i < count; ++i) dense[block[2 * i]] = block[2 * i + 1];
    dense[offset] = value;
    delete[] block;
    // Adds 4096 bytes for the array and takes off 512 for 64 pairs.
    _Bytes += PageSize * sizeof(std::uint32_t) - 2 * Room(count) * sizeof(std::uint32_t);
    block = dense;
    count = Dense;
    ++_DenseCount;
    return true;
  }
  // With 2 pairs the room is 2, so a third moves them to a block of 4.
  if (!block || count + 1u > Room(count)) {
    const std::size_t room = block ? Room(count + 1u) : Room(1);
    auto* grown = new (std::nothrow) std::uint32_t[2 * room];
    if (!grown) return false;
    if (block) {
      std::copy(block, block + 2 * count, grown);
      _Bytes -= 2 * Room(count) * sizeof(std::uint32_t);
      delete[] block;
    } else {
      ++_PageCount;
    }
    _Bytes += 2 * room * sizeof(std::uint32_t);
    block = grown;
  }
  // Copied from the end because the ranges overlap; the gap at `at` keeps the offsets sorted, as
  // FindPair needs.
  std::copy_backward(block + 2 * at, block + 2 * count, block + 2 * count + 2);
  block[2 * at] = offset;
  block[2 * at + 1] = value;
  ++count;
  return true;
}

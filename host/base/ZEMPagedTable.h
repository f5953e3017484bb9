#pragma once
// A table of 32-bit numbers by position, 0 where nothing was set, that holds memory only
// where something was: a lookup by position over a large structure of which only a part is
// read costs a few bytes per page of positions until then, not an entry per position.
// A page holds its few numbers as sorted (position, number) pairs, and becomes a plain array
// once it holds more than SparseUpTo: numbers set far apart (the children of a node spread
// over the structure) cost a pair each, numbers set close together an entry each. The pages'
// directory is made in groups of GroupPages pages, each when something is first set in it, so
// a large table of which little is set costs a pointer per group.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZEMPagedTable {
 public:
  static constexpr std::size_t PageShift = 10;
  static constexpr std::size_t PageSize = std::size_t{1} << PageShift;  // positions a page
  static constexpr std::uint16_t SparseUpTo = 64;                       // pairs a page
  static constexpr std::size_t GroupShift = 6;
  static constexpr std::size_t GroupPages = std::size_t{1} << GroupShift;  // pages a group

  ZEMPagedTable() = default;
  ZEMPagedTable(const ZEMPagedTable&) = delete;
  ZEMPagedTable& operator=(const ZEMPagedTable&) = delete;
  ~ZEMPagedTable() { Assign(0); }

  // Positions 0 to size - 1, every one 0; the pages held before are freed.
  void Assign(std::size_t size);
  void Clear() { Assign(0); }
  std::size_t Size() const { return _Size; }
  // The number at the position; 0 where none was set and for a position past the end.
  std::uint32_t Get(std::size_t position) const {
    if (position >= _Size) return 0;
    const std::size_t page = position >> PageShift;
    const Group* group = _Groups[page >> GroupShift];
    if (!group) return 0;
    const std::size_t at = page & (GroupPages - 1);
    const std::uint32_t* block = group->Pages[at];
    if (!block) return 0;
    const auto offset = static_cast<std::uint32_t>(position & (PageSize - 1));
    return group->Counts[at] == Dense ? block[offset] : FindPair(block, group->Counts[at], offset);
  }
  // Sets the number at the position, making or growing its page when needed; false (nothing
  // changed) for a position past the end or when memory runs out.
  bool Set(std::size_t position, std::uint32_t value);
  // Pages in use (in either form), those held as plain arrays, and the bytes held by them
  // and the page directory.
  std::size_t GetPageCount() const { return _PageCount; }
  std::size_t GetDensePageCount() const { return _DenseCount; }
  std::size_t GetMemoryBytes() const {
    return _Bytes + _GroupCount * sizeof(Group) + _Groups.capacity() * sizeof(Group*);
  }

 private:
  static constexpr std::uint16_t Dense = 0xFFFF;
  // Pairs a sparse block of `count` pairs has room for.
  static std::size_t Room(std::size_t count);
  static std::uint32_t FindPair(const std::uint32_t* pairs, std::size_t count,
                                std::uint32_t offset);

  struct Group {
    std::uint32_t* Pages[GroupPages] = {};  // owned blocks, null until something is set there
    std::uint16_t Counts[GroupPages] = {};  // pairs of each sparse page, Dense for a plain array
  };
  std::vector<Group*> _Groups;  // owned, null until something is set in the group
  std::size_t _GroupCount = 0;
  std::size_t _Size = 0;
  std::size_t _PageCount = 0;
  std::size_t _DenseCount = 0;
  std::size_t _Bytes = 0;  // of the blocks
};

// The paged table: what it reads back after a run of writes, which writes it refuses, that
// a page turns into a plain array when it fills, and that it holds memory only where
// something non-zero was written.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/base/ZEMPagedTable.h"

namespace {

constexpr std::size_t P = ZEMPagedTable::PageSize;

struct Write {
  std::size_t Position;
  std::uint32_t Value;
  bool Accepted;
};
struct Case {
  const char* Name;
  std::size_t Size;
  std::vector<Write> Writes;
  std::vector<std::pair<std::size_t, std::uint32_t>> Reads;  // position, number expected
  std::size_t Pages;
};

const Case kCases[] = {
    {"empty table", 0, {{0, 5, false}}, {{0, 0}, {7, 0}}, 0},
    {"nothing written reads 0", 3 * P, {}, {{0, 0}, {P, 0}, {3 * P - 1, 0}}, 0},
    {"either side of a page boundary",
     3 * P,
     {{P - 1, 11, true}, {P, 12, true}},
     {{P - 1, 11}, {P, 12}, {P - 2, 0}, {P + 1, 0}, {2 * P, 0}},
     2},
    {"last position of a part page",
     P + 3,
     {{P + 2, 9, true}, {P + 3, 8, false}},
     {{P + 2, 9}, {P + 3, 0}, {P + 1, 0}},
     1},
    {"overwritten, then set back to 0",
     P,
     {{5, 1, true}, {5, 2, true}, {6, 3, true}, {6, 0, true}},
     {{5, 2}, {6, 0}},
     1},
    {"0 where no page is makes none", 4 * P, {{2 * P + 1, 0, true}}, {{2 * P + 1, 0}}, 0},
    {"past the end refused",
     10,
     {{10, 1, false}, {1000000, 1, false}, {9, 4, true}},
     {{9, 4}, {10, 0}, {1000000, 0}},
     1},
    {"largest number", 2 * P, {{0, 0xFFFFFFFFu, true}}, {{0, 0xFFFFFFFFu}, {1, 0}}, 1},
    {"a few in a large table",
     1000000,
     {{1, 1, true}, {999999, 2, true}, {500000, 3, true}},
     {{1, 1}, {999999, 2}, {500000, 3}, {500001, 0}, {0, 0}},
     3},
};

TEST(PagedTable, ReadsBackWhatWasWritten) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ZEMPagedTable table;
    table.Assign(c.Size);
    EXPECT_EQ(table.Size(), c.Size);
    for (const Write& w : c.Writes)
      EXPECT_EQ(table.Set(w.Position, w.Value), w.Accepted) << w.Position;
    for (const auto& [position, value] : c.Reads) EXPECT_EQ(table.Get(position), value) << position;
    EXPECT_EQ(table.GetPageCount(), c.Pages);
    EXPECT_EQ(table.GetDensePageCount(), 0u);  // a few numbers a page stay pairs
  }
}

TEST(PagedTable, AssignForgetsEverything) {
  ZEMPagedTable table;
  table.Assign(10 * P);
  ASSERT_TRUE(table.Set(3 * P + 1, 7));
  ASSERT_TRUE(table.Set(9 * P, 8));
  const std::size_t held = table.GetMemoryBytes();
  table.Assign(10 * P);
  EXPECT_EQ(table.Get(3 * P + 1), 0u);
  EXPECT_EQ(table.Get(9 * P), 0u);
  EXPECT_EQ(table.GetPageCount(), 0u);
  EXPECT_LT(table.GetMemoryBytes(), held);
  table.Clear();
  EXPECT_EQ(table.Size(), 0u);
  EXPECT_FALSE(table.Set(0, 1));
}

// A page that fills up past its pairs becomes a plain array and keeps every number, whatever
// the order they came in; the numbers of the other pages stay as they were.
TEST(PagedTable, FullPageBecomesPlainArray) {
  ZEMPagedTable table;
  table.Assign(3 * P);
  ASSERT_TRUE(table.Set(2 * P + 5, 99));
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < 3 * ZEMPagedTable::SparseUpTo; ++i)
    positions.push_back(P + (i * 397) % P);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    ASSERT_TRUE(table.Set(positions[i], static_cast<std::uint32_t>(i + 1)));
    EXPECT_EQ(table.GetDensePageCount(), i < ZEMPagedTable::SparseUpTo ? 0u : 1u) << i;
  }
  std::vector<std::uint32_t> expected(P, 0);
  for (std::size_t i = 0; i < positions.size(); ++i)
    expected[positions[i] - P] = static_cast<std::uint32_t>(i + 1);
  for (std::size_t o = 0; o < P; ++o) ASSERT_EQ(table.Get(P + o), expected[o]) << o;
  EXPECT_EQ(table.Get(2 * P + 5), 99u);
  EXPECT_EQ(table.Get(5), 0u);
  EXPECT_EQ(table.GetPageCount(), 2u);
}

// Memory follows the pages written, not the positions: a table of 10^7 positions with one
// number set holds one page and the pointers.
TEST(PagedTable, HoldsOnlyWrittenPages) {
  ZEMPagedTable table;
  table.Assign(10000000);
  ASSERT_TRUE(table.Set(1234567, 1));
  EXPECT_EQ(table.GetPageCount(), 1u);
  EXPECT_LE(table.GetMemoryBytes(),
            64 + (10000000 / P + 1) * (sizeof(void*) + sizeof(std::uint16_t)));
  // Spread one to a page, 1,000 numbers hold a pair's block each, far below a page each.
  for (std::size_t i = 0; i < 1000; ++i)
    ASSERT_TRUE(table.Set(i * 9 * P + 3, static_cast<std::uint32_t>(i + 2)));
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(table.Get(i * 9 * P + 3), i + 2) << i;
  EXPECT_LT(table.GetMemoryBytes(),
            1001 * 64 + (10000000 / P + 1) * (sizeof(void*) + sizeof(std::uint16_t)));
}

// The directory comes in groups of pages, each made when a number is first set in it: a large
// table with little set costs a pointer per group, and numbers either side of a group's edge
// read back from their own groups.
TEST(PagedTable, TheDirectoryIsMadeOnlyForGroupsWithNumbers) {
  constexpr std::size_t G = ZEMPagedTable::GroupPages * P;  // positions a group
  constexpr std::size_t Size = 10000000;
  ZEMPagedTable table;
  table.Assign(Size);
  const std::size_t empty = table.GetMemoryBytes();
  EXPECT_LE(empty, (Size / G + 1) * sizeof(void*));
  ASSERT_TRUE(table.Set(5 * G + 7, 0));  // a 0 makes nothing
  EXPECT_EQ(table.GetMemoryBytes(), empty);
  const std::pair<std::size_t, std::uint32_t> numbers[] = {
      {G - 1, 1}, {G, 2}, {3 * G - 1, 3}, {Size - 1, 4}};
  for (const auto& [position, value] : numbers) ASSERT_TRUE(table.Set(position, value));
  for (const auto& [position, value] : numbers) EXPECT_EQ(table.Get(position), value) << position;
  EXPECT_EQ(table.Get(G + 1), 0u);
  EXPECT_EQ(table.Get(2 * G), 0u) << "a group without numbers reads 0";
  // Four groups and four pages of a pair each, far below a directory of every page.
  EXPECT_LT(table.GetMemoryBytes(), empty + 4 * 1024);
}

}  // namespace

// The sparse pointer array: positions read null until set, a chunk is made only for a
// position set non-null, and what was set beyond a cut reads null once the array grows again.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host/base/ZEMSparsePointerArray.h"

namespace {

using Array = ZEMSparsePointerArray<int, 3>;  // chunks of 8: the boundaries come soon
constexpr std::size_t C = Array::ChunkSize;

constexpr std::size_t kChunkBytes = C * sizeof(int*);

TEST(SparsePointerArray, OnlyAPositionSetNonNullMakesItsChunk) {
  Array a;
  a.resize(10 * C);
  int x = 0, y = 0;
  const std::size_t directory = a.GetMemoryBytes();
  EXPECT_LT(directory, kChunkBytes * 10 / 4) << "no chunk is made by growing";
  ASSERT_TRUE(a.Set(7 * C + 3, nullptr));
  EXPECT_EQ(a.GetMemoryBytes(), directory) << "null needs no chunk";
  ASSERT_TRUE(a.Set(7 * C + 3, &x));
  ASSERT_TRUE(a.Set(7 * C + 5, &y));
  EXPECT_EQ(a.GetMemoryBytes(), directory + kChunkBytes);
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(a[i], i == 7 * C + 3 ? &x : i == 7 * C + 5 ? &y : nullptr) << i;
  ASSERT_TRUE(a.Set(7 * C + 3, nullptr));
  EXPECT_EQ(a[7 * C + 3], nullptr);
  EXPECT_EQ(a[7 * C + 5], &y);
}

// Sets every position below `grow`, cuts back to `keep`, grows again to `regrow`: only the
// positions below `keep` read what was set.
TEST(SparsePointerArray, PositionsCutOffReadNullWhenTheArrayGrowsAgain) {
  struct Case {
    const char* Name;
    std::size_t Grow, Keep, Regrow;
  } cases[] = {
      {"within the first chunk", 5, 3, 7},
      {"cut back to a chunk boundary", 3 * C + 2, 2 * C, 3 * C + 3},
      {"cut back into an earlier chunk", 4 * C, C + 1, 5 * C},
      {"cut back to nothing", 2 * C + 1, 0, 2 * C},
  };
  std::vector<int> values(8 * C);
  for (const Case& c : cases) {
    Array a;
    for (std::size_t i = 0; i < c.Grow; ++i) {
      a.push_back(nullptr);
      ASSERT_TRUE(a.Set(i, &values[i]));
    }
    a.resize(c.Keep);
    a.resize(c.Regrow);
    ASSERT_EQ(a.size(), c.Regrow) << c.Name;
    for (std::size_t i = 0; i < c.Regrow; ++i)
      EXPECT_EQ(a[i], i < c.Keep ? &values[i] : nullptr) << c.Name << ", position " << i;
  }
}

TEST(SparsePointerArray, ClearGivesEverythingBack) {
  Array a;
  int x = 0;
  a.resize(3 * C);
  ASSERT_TRUE(a.Set(2 * C, &x));
  a.clear();
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.GetMemoryBytes(), 0u);
}

}  // namespace

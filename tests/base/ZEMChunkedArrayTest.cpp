// The chunked array: what it reads back after growing and cutting back across chunk
// boundaries, that growing moves nothing it holds, and that it holds at most one chunk it
// does not use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/ZEMChunkedArray.h"

namespace {

using Array = ZEMChunkedArray<std::uint32_t, 3>;  // chunks of 8: the boundaries come soon
constexpr std::size_t C = Array::ChunkSize;

// Fills to `grow`, cuts back to `keep`, fills again to `regrow`: position i holds i + 1 below
// `keep` and 1000 + i from there.
struct Case {
  const char* Name;
  std::size_t Grow, Keep, Regrow;
};
const Case kCases[] = {
    {"empty", 0, 0, 0},
    {"within the first chunk", 5, 3, 7},
    {"up to a full first chunk", C, C, C + 1},
    {"cut back to a chunk boundary", 3 * C + 2, 2 * C, 2 * C + 3},
    {"cut back into an earlier chunk", 4 * C, C + 1, 5 * C},
    {"cut back to nothing", 2 * C + 1, 0, C - 1},
    {"grown by resize", 0, 0, 2 * C + 5},
};

TEST(ChunkedArray, ReadsBackWhatItHoldsAcrossChunks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Array array;
    for (std::size_t i = 0; i < c.Grow; ++i) array.push_back(static_cast<std::uint32_t>(i + 1));
    array.resize(c.Keep);
    ASSERT_EQ(array.size(), c.Keep);
    for (std::size_t i = c.Keep; i < c.Regrow; ++i)
      array.push_back(static_cast<std::uint32_t>(1000 + i));
    ASSERT_EQ(array.size(), c.Regrow);
    EXPECT_EQ(array.empty(), c.Regrow == 0);
    for (std::size_t i = 0; i < c.Regrow; ++i)
      ASSERT_EQ(array[i], i < c.Keep ? i + 1 : 1000 + i) << "at " << i;
    if (c.Regrow) {
      EXPECT_EQ(array.back(), array[c.Regrow - 1]);
    }
  }
  Array grown;
  grown.resize(C + 2);  // value-initialised
  EXPECT_EQ(grown[C + 1], 0u);
}

TEST(ChunkedArray, GrowingMovesNothingAndLeavesAtMostOneChunkUnused) {
  ZEMChunkedArray<std::uint64_t, 4> array;
  constexpr std::size_t N = 5 * 16 + 3;
  for (std::size_t i = 0; i < 16; ++i) array.push_back(i);
  const std::uint64_t* full = &array[0];  // the first chunk has its full size now
  for (std::size_t i = 16; i < N; ++i) array.push_back(i);
  EXPECT_EQ(&array[0], full) << "a full chunk never moves";
  const std::size_t used = N * sizeof(std::uint64_t);
  EXPECT_GE(array.GetMemoryBytes(), used);
  EXPECT_LE(array.GetMemoryBytes(),
            used + 16 * sizeof(std::uint64_t) + 8 * sizeof(std::vector<std::uint64_t>));
  // A vector grown the same way holds a doubled block.
  std::vector<std::uint64_t> vector;
  for (std::size_t i = 0; i < N; ++i) vector.push_back(i);
  EXPECT_GT(vector.capacity() * sizeof(std::uint64_t),
            array.GetMemoryBytes() - 8 * sizeof(std::vector<std::uint64_t>));
  array.clear();
  EXPECT_EQ(array.size(), 0u);
  EXPECT_EQ(array.GetMemoryBytes(), 0u);
}

// Runs appended back to back: each reads back whole, in place when it lies in one chunk.
TEST(ChunkedArray, RunsAppendedAcrossChunksReadBackWhole) {
  const struct {
    const char* Text;
    bool InOneChunk;
  } runs[] = {
      {"abc", true},                  // 0-2
      {"defghi", false},              // 3-8: over the first boundary
      {"jk", true},                   // 9-10
      {"", false},                    // nothing: no place
      {"lmnopqrstuvwxyzABC", false},  // 11-28: over three chunks
      {"DE", true},                   // 29-30
  };
  ZEMChunkedArray<char, 3> array;
  std::vector<std::size_t> starts;
  for (const auto& run : runs) {
    starts.push_back(array.size());
    array.append(run.Text, std::strlen(run.Text));
  }
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(runs[i].Text);
    const std::size_t n = std::strlen(runs[i].Text);
    const char* inPlace = array.Run(starts[i], n);
    EXPECT_EQ(inPlace != nullptr, runs[i].InOneChunk);
    if (inPlace) {
      EXPECT_EQ(std::string(inPlace, n), runs[i].Text);
    }
    std::string copied(n, '?');
    array.Copy(starts[i], n, copied.data());
    EXPECT_EQ(copied, runs[i].Text);
  }
  EXPECT_EQ(array.size(), 31u);
}

}  // namespace

// The small-object pool: slots reused by size class, sizes beyond it left to malloc, the host's
// objects and handed-out lists taken from it, and its chunks released with the last object.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/base/ZEMList.h"
#include "host/base/ZEMSmallObjectPool.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class SmallObjectPool : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    // Nothing else of this program holds pool memory between its cases.
    ASSERT_EQ(ZEMSmallObjectPool::GetLiveCount(), 0u);
  }
};

TEST_F(SmallObjectPool, SlotsGivenBackAreHandedOutAgainInTheirSizeClass) {
  struct Case {
    std::size_t made, again;  // sizes in one class of 8 bytes
  } cases[] = {{1, 8}, {17, 24}, {24, 20}, {33, 40}, {100, 104}, {505, ZEMSmallObjectPool::kLargest}};
  void* keep = ZEMSmallObjectPool::Allocate(8);  // so the chunks stay between the cases
  for (const Case& c : cases) {
    void* first = ZEMSmallObjectPool::Allocate(c.made);
    void* other = ZEMSmallObjectPool::Allocate(c.made);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, other);
    // An object's alignment divides its size: a multiple of 16 may need 16, any other 8.
    for (void* p : {first, other})
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (c.again % 16 == 0 ? 16 : 8), 0u)
          << "aligned for any object of size " << c.again;
    ZEMSmallObjectPool::Free(first, c.made);
    void* again = ZEMSmallObjectPool::Allocate(c.again);
    EXPECT_EQ(again, first) << c.made << " then " << c.again;
    // A size of another class does not take it.
    ZEMSmallObjectPool::Free(again, c.again);
    void* larger = ZEMSmallObjectPool::Allocate(c.again + 8);
    EXPECT_NE(larger, first) << c.made << " then " << c.again + 8;
    ZEMSmallObjectPool::Free(larger, c.again + 8);
    ZEMSmallObjectPool::Free(other, c.made);
  }
  ZEMSmallObjectPool::Free(keep, 8);
}

// Objects made one after the other lie side by side, each taking its size rounded up to 8
// bytes: a 40-byte tree node takes 40, not 48.
TEST_F(SmallObjectPool, SlotsTakeTheSizeRoundedUpToEightBytes) {
  struct Case {
    std::size_t size, slot;
  } cases[] = {{1, 8}, {24, 24}, {33, 40}, {40, 40}, {56, 56}, {57, 64}, {500, 504}};
  for (const Case& c : cases) {
    auto* first = static_cast<char*>(ZEMSmallObjectPool::Allocate(c.size));
    auto* next = static_cast<char*>(ZEMSmallObjectPool::Allocate(c.size));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(next - first, static_cast<std::ptrdiff_t>(c.slot)) << "size " << c.size;
    ZEMSmallObjectPool::Free(next, c.size);
    ZEMSmallObjectPool::Free(first, c.size);
  }
}

TEST_F(SmallObjectPool, ChunksAreReleasedWithTheLastObject) {
  std::vector<void*> handed;
  for (int i = 0; i < 5000; ++i)
    handed.push_back(ZEMSmallObjectPool::Allocate(48));  // several chunks
  EXPECT_GT(ZEMSmallObjectPool::GetChunkCount(), 1u);
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), handed.size());
  for (std::size_t i = 0; i + 1 < handed.size(); ++i) ZEMSmallObjectPool::Free(handed[i], 48);
  EXPECT_GT(ZEMSmallObjectPool::GetChunkCount(), 0u) << "one object is still alive";
  ZEMSmallObjectPool::Free(handed.back(), 48);
  EXPECT_EQ(ZEMSmallObjectPool::GetChunkCount(), 0u);
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), 0u);
}

// A class's chunks grow with what it hands out: a few objects of a size (the dozen nodes of a
// tree just opened) do not hold a whole large chunk, and many fill the chunks they hold.
TEST_F(SmallObjectPool, ChunksHeldStayInProportionToTheObjects) {
  constexpr std::size_t kSize = 40;
  for (std::size_t count : {1, 12, 100, 1000, 20000}) {
    std::vector<void*> handed;
    for (std::size_t i = 0; i < count; ++i) handed.push_back(ZEMSmallObjectPool::Allocate(kSize));
    const std::size_t used = count * kSize;
    EXPECT_LE(ZEMSmallObjectPool::GetChunkBytes(), 2 * used + 4096) << count << " objects";
    EXPECT_GE(ZEMSmallObjectPool::GetChunkBytes(), used) << count << " objects";
    for (void* p : handed) ZEMSmallObjectPool::Free(p, kSize);
    EXPECT_EQ(ZEMSmallObjectPool::GetChunkBytes(), 0u);
  }
}

TEST_F(SmallObjectPool, LargerSizesAreLeftToMalloc) {
  void* large = ZEMSmallObjectPool::Allocate(ZEMSmallObjectPool::kLargest + 1);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), 0u);
  EXPECT_EQ(ZEMSmallObjectPool::GetChunkCount(), 0u);
  ZEMSmallObjectPool::Free(large, ZEMSmallObjectPool::kLargest + 1);
}

class Counted : public ZEMBaseUnknown {
 public:
  explicit Counted(int value) : Value(value) {}
  int Value;
  char Room[40] = {};
};

TEST_F(SmallObjectPool, HostObjectsAndHandedOutListsComeFromIt) {
  auto* object = new Counted(7);
  auto* list = new ZEMListValZEMBaseUnknown_var;
  list->Append(ZEMBaseUnknown_var(object));
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), 2u);
  object->Release();  // the list holds it
  delete list;        // and lets it go
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), 0u);
  EXPECT_EQ(ZEMSmallObjectPool::GetChunkCount(), 0u);
  // A list made on the stack does not use the pool.
  ZEMListValZEMBaseUnknown_var local;
  local.Append(ZEMBaseUnknown_var::Adopt(new Counted(8)));
  EXPECT_EQ(ZEMSmallObjectPool::GetLiveCount(), 1u);
}

}  // namespace

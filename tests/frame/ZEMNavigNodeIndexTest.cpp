#include "host/frame/ZEMNavigNodeIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "tests/support/ZEMTestFixture.h"

namespace {

// Keys and values are only compared, never followed: addresses inside a buffer do.
class NavigNodeIndex : public ZEMLeakCheckedTest {
 protected:
  const ZEMBaseUnknown* Key(std::size_t i) const { return reinterpret_cast<const ZEMBaseUnknown*>(_Keys.data() + 16 * i); }
  ZEMNavigGraphNode* Value(std::size_t i) { return reinterpret_cast<ZEMNavigGraphNode*>(_Values.data() + 16 * i); }
  // Every key of the model is found with its value, every other key is absent.
  void ExpectSame(const ZEMNavigNodeIndex& index, const std::unordered_map<std::size_t, std::size_t>& model,
                  std::size_t keys) {
    ASSERT_EQ(index.Size(), model.size());
    for (std::size_t k = 0; k < keys; ++k) {
      auto it = model.find(k);
      ASSERT_EQ(index.Find(Key(k)), it == model.end() ? nullptr : Value(it->second)) << "key " << k;
    }
  }

  std::vector<char> _Keys = std::vector<char>(16 * 4096);
  std::vector<char> _Values = std::vector<char>(16 * 4096);
};

TEST_F(NavigNodeIndex, SetReplacesAndEraseRemoves) {
  ZEMNavigNodeIndex index;
  EXPECT_EQ(index.Find(Key(1)), nullptr);
  index.Erase(Key(1));  // absent: nothing happens
  index.Set(Key(1), Value(1));
  index.Set(Key(1), Value(2));
  index.Set(nullptr, Value(3));
  EXPECT_EQ(index.Size(), 1u);
  EXPECT_EQ(index.Find(Key(1)), Value(2));
  EXPECT_EQ(index.Find(nullptr), nullptr);
  index.Erase(Key(1));
  EXPECT_EQ(index.Find(Key(1)), nullptr);
  EXPECT_EQ(index.Size(), 0u);
}

// Many inserts and erases in a random order, the table growing and its probe runs wrapping
// around: removing a key never hides another one behind the hole it leaves.
TEST_F(NavigNodeIndex, AgreesWithAMapThroughGrowthAndErasure) {
  for (std::size_t keys : {std::size_t{12}, std::size_t{300}, std::size_t{4096}}) {
    ZEMNavigNodeIndex index;
    std::unordered_map<std::size_t, std::size_t> model;
    std::mt19937 random(static_cast<unsigned>(keys));
    std::uniform_int_distribution<std::size_t> pick(0, keys - 1);
    for (int step = 0; step < 20000; ++step) {
      std::size_t k = pick(random);
      if (random() % 3 == 0) {
        index.Erase(Key(k));
        model.erase(k);
      } else {
        std::size_t v = pick(random);
        index.Set(Key(k), Value(v));
        model[k] = v;
      }
      if (step % 997 == 0) ExpectSame(index, model, keys);
    }
    ExpectSame(index, model, keys);
    for (std::size_t k = 0; k < keys; k += 2) {
      index.Erase(Key(k));
      model.erase(k);
    }
    ExpectSame(index, model, keys);
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(Key(1)), nullptr);
  }
}

}  // namespace

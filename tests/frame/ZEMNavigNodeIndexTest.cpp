#include "host/frame/ZEMNavigNodeIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"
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

// A host object with the dense number its maker gave it, or none.
class NumberedNode : public ZEMBaseUnknown {
 public:
  NumberedNode(std::uint32_t number, bool valid) : _Number(number), _Valid(valid) {}
  bool GetDenseNumber(std::uint32_t& oNumber) const override {
    oNumber = _Number;
    return _Valid;
  }

 private:
  std::uint32_t _Number;
  bool _Valid;
};

// Nodes numbered as sessions number theirs and as they do not: each node is found under its
// own number whatever other nodes hold the same one (two sessions in one tree), whether it
// lies far beyond the others or has none, through replacements and erasures in any order.
TEST_F(NavigNodeIndex, NumberedNodesAgreeWithAMap) {
  struct Case {
    const char* What;
    std::size_t Nodes;
    std::uint32_t NumberSpan;  // numbers drawn in [0, span)
    int NoNumberOneIn;        // one node in this many has no number (0: all have one)
  };
  const Case cases[] = {
      {"dense, one per node", 3000, 0, 0},
      {"numbers shared by several nodes", 600, 150, 0},
      {"far apart, beyond the array's reach", 400, 4000000, 0},
      {"some without a number", 800, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<ZEMBaseUnknown_var> nodes;
    std::mt19937 random(static_cast<unsigned>(c.Nodes));
    for (std::size_t i = 0; i < c.Nodes; ++i) {
      const auto number = static_cast<std::uint32_t>(c.NumberSpan ? random() % c.NumberSpan : i);
      const bool valid = c.NoNumberOneIn == 0 || i % static_cast<std::size_t>(c.NoNumberOneIn) != 0;
      nodes.push_back(ZEMBaseUnknown_var::Adopt(new NumberedNode(number, valid)));
    }
    ZEMNavigNodeIndex index;
    std::unordered_map<std::size_t, std::size_t> model;
    auto expectSame = [&] {
      ASSERT_EQ(index.Size(), model.size());
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        auto it = model.find(k);
        const ZEMBaseUnknown* node = nodes[k].get();
        ASSERT_EQ(index.Find(node, ZEMNavigNodeIndex::NumberOf(node)), it == model.end() ? nullptr : Value(it->second))
            << "node " << k;
      }
    };
    std::uniform_int_distribution<std::size_t> pick(0, c.Nodes - 1);
    for (int step = 0; step < 12000; ++step) {
      const std::size_t k = pick(random);
      const ZEMBaseUnknown* node = nodes[k].get();
      if (random() % 3 == 0) {
        index.Erase(node, ZEMNavigNodeIndex::NumberOf(node));
        model.erase(k);
      } else {
        const std::size_t v = pick(random);
        index.Set(node, ZEMNavigNodeIndex::NumberOf(node), Value(v));
        model[k] = v;
      }
      if (step % 1499 == 0) expectSame();
    }
    expectSame();
    index.Clear();
    model.clear();
    expectSame();
  }
}

}  // namespace

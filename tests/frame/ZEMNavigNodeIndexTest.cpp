#include "host/frame/ZEMNavigNodeIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "host/frame/ZEMNavigController.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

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

// Tree nodes, each shown by two graph nodes of a controller's tree (its root lists every node
// twice): the index keeps a graph node and finds the tree node through it, so what it stores
// must be real graph nodes that show their keys.
class ShownNodes {
 public:
  explicit ShownNodes(std::vector<ZEMBaseUnknown_var> nodes) : _Nodes(std::move(nodes)) {
    auto root = ZEMTestTreeNode::Make("root");
    for (const ZEMBaseUnknown_var& node : _Nodes) {
      root->AppendChild(node);
      root->AppendChild(node);
    }
    _pController = ZEMVar<ZEMNavigController>::Adopt(new ZEMNavigController());
    _pController->SetRoot(root);
    _pController->GetRootGraphNode()->Expand();
  }
  // Nodes without a number.
  explicit ShownNodes(std::size_t count) : ShownNodes(Plain(count)) {}

  std::size_t Size() const { return _Nodes.size(); }
  const ZEMBaseUnknown* Node(std::size_t k) const { return _Nodes[k].get(); }
  // One of the two graph nodes that show node k.
  ZEMNavigGraphNode* Shown(std::size_t k, int which) const {
    return static_cast<ZEMNavigGraphNode*>(
        _pController->GetRootGraphNode()->GetChildGraphNode(static_cast<int>(2 * k) + which + 1));
  }

 private:
  static std::vector<ZEMBaseUnknown_var> Plain(std::size_t count) {
    std::vector<ZEMBaseUnknown_var> nodes;
    for (std::size_t k = 0; k < count; ++k)
      nodes.push_back(ZEMBaseUnknown_var::Adopt(new NumberedNode(0, false)));
    return nodes;
  }

  std::vector<ZEMBaseUnknown_var> _Nodes;
  ZEMVar<ZEMNavigController> _pController;
};

class NavigNodeIndex : public ZEMLeakCheckedTest {
 protected:
  // Every node of the model is found with its graph node, every other node is absent.
  static void ExpectSame(const ZEMNavigNodeIndex& index, const ShownNodes& shown,
                         const std::unordered_map<std::size_t, int>& model) {
    ASSERT_EQ(index.Size(), model.size());
    for (std::size_t k = 0; k < shown.Size(); ++k) {
      auto it = model.find(k);
      ASSERT_EQ(index.Find(shown.Node(k)), it == model.end() ? nullptr : shown.Shown(k, it->second))
          << "node " << k;
    }
  }
};

TEST_F(NavigNodeIndex, SetReplacesAndEraseRemoves) {
  ShownNodes shown(2);
  ZEMNavigNodeIndex index;
  EXPECT_EQ(index.Find(shown.Node(1)), nullptr);
  index.Erase(shown.Node(1));  // absent: nothing happens
  index.Set(shown.Node(1), shown.Shown(1, 0));
  index.Set(shown.Node(1), shown.Shown(1, 1));
  index.Set(nullptr, shown.Shown(0, 0));
  EXPECT_EQ(index.Size(), 1u);
  EXPECT_EQ(index.Find(shown.Node(1)), shown.Shown(1, 1));
  EXPECT_EQ(index.Find(shown.Node(0)), nullptr);
  EXPECT_EQ(index.Find(nullptr), nullptr);
  index.Erase(shown.Node(1));
  EXPECT_EQ(index.Find(shown.Node(1)), nullptr);
  EXPECT_EQ(index.Size(), 0u);
}

// Many inserts and erases in a random order, the table growing and its probe runs wrapping
// around: removing a node never hides another one behind the hole it leaves.
TEST_F(NavigNodeIndex, AgreesWithAMapThroughGrowthAndErasure) {
  for (std::size_t keys : {std::size_t{12}, std::size_t{300}, std::size_t{4096}}) {
    ShownNodes shown(keys);
    ZEMNavigNodeIndex index;
    std::unordered_map<std::size_t, int> model;
    std::mt19937 random(static_cast<unsigned>(keys));
    std::uniform_int_distribution<std::size_t> pick(0, keys - 1);
    for (int step = 0; step < 20000; ++step) {
      std::size_t k = pick(random);
      if (random() % 3 == 0) {
        index.Erase(shown.Node(k));
        model.erase(k);
      } else {
        const int which = static_cast<int>(random() % 2);
        index.Set(shown.Node(k), shown.Shown(k, which));
        model[k] = which;
      }
      if (step % 997 == 0) ExpectSame(index, shown, model);
    }
    ExpectSame(index, shown, model);
    for (std::size_t k = 0; k < keys; k += 2) {
      index.Erase(shown.Node(k));
      model.erase(k);
    }
    ExpectSame(index, shown, model);
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(shown.Node(1)), nullptr);
  }
}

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
    ShownNodes shown(std::move(nodes));
    ZEMNavigNodeIndex index;
    std::unordered_map<std::size_t, int> model;
    auto expectSame = [&] {
      ASSERT_EQ(index.Size(), model.size());
      for (std::size_t k = 0; k < shown.Size(); ++k) {
        auto it = model.find(k);
        const ZEMBaseUnknown* node = shown.Node(k);
        ASSERT_EQ(index.Find(node, ZEMNavigNodeIndex::NumberOf(node)),
                  it == model.end() ? nullptr : shown.Shown(k, it->second))
            << "node " << k;
      }
    };
    std::uniform_int_distribution<std::size_t> pick(0, c.Nodes - 1);
    for (int step = 0; step < 12000; ++step) {
      const std::size_t k = pick(random);
      const ZEMBaseUnknown* node = shown.Node(k);
      if (random() % 3 == 0) {
        index.Erase(node, ZEMNavigNodeIndex::NumberOf(node));
        model.erase(k);
      } else {
        const int which = static_cast<int>(random() % 2);
        index.Set(node, ZEMNavigNodeIndex::NumberOf(node), shown.Shown(k, which));
        model[k] = which;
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

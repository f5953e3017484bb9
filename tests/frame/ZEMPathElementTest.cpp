#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/ZEMPathElement.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class PathElement : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    root = ZEMTestTreeNode::Make("root");
    a = ZEMTestTreeNode::Make("a");
    leaf = ZEMTestTreeNode::Make("leaf");
    x = ZEMTestTreeNode::Make("x");
  }
  void TearDown() override {
    root = a = leaf = x = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  // `count` nodes named by their number, kept in `oNodes`; gives them borrowed, in order.
  static std::vector<ZEMBaseUnknown*> MakeNodes(int count,
                                                std::vector<ZEMVar<ZEMTestTreeNode>>& oNodes) {
    std::vector<ZEMBaseUnknown*> raw;
    for (int i = 0; i < count; ++i) {
      oNodes.push_back(ZEMTestTreeNode::Make(std::to_string(i).c_str()));
      raw.push_back(oNodes.back());
    }
    return raw;
  }
  ZEMVar<ZEMPathElement> MakePath() {
    return ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({root, a, leaf}));
  }
  static std::vector<ZEMBaseUnknown*> Walk(ZEMPathElement* p) {
    std::vector<ZEMBaseUnknown*> up;
    p->InitToLeafElement();
    while (ZEMBaseUnknown* o = p->NextFatherElement()) up.push_back(o);
    return up;
  }
  ZEMVar<ZEMTestTreeNode> root, a, leaf, x;
};

TEST_F(PathElement, WalksUpFromTheLeaf) {
  auto p = MakePath();
  EXPECT_EQ(Walk(p), (std::vector<ZEMBaseUnknown*>{leaf, a, root}));
  EXPECT_EQ(p->NextFatherElement(), nullptr);  // past the top
  auto empty = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement());
  empty->InitToLeafElement();
  EXPECT_EQ(empty->NextFatherElement(), nullptr);
}

TEST_F(PathElement, ObjectInsertedAsFatherOfItsLeaf) {
  auto p = MakePath();
  EXPECT_EQ(p->AddFatherElement(x, leaf), S_OK);
  EXPECT_EQ(Walk(p), (std::vector<ZEMBaseUnknown*>{leaf, x, a, root}));
  // The cursor stays on what it pointed at across an insertion below it or above it.
  p->InitToLeafElement();
  EXPECT_EQ(p->NextFatherElement(), leaf.get());
  auto y = ZEMTestTreeNode::Make("y");
  p->AddFatherElement(y, leaf);                              // below the cursor (on x)
  p->AddFatherElement(ZEMTestTreeNode::Make("z"), nullptr);  // above it
  EXPECT_EQ(p->NextFatherElement(), x.get());
  EXPECT_EQ(p->NextFatherElement(), a.get());
}

TEST_F(PathElement, FatherAtTheTopAndChildBelowTheLeaf) {
  auto p = MakePath();
  EXPECT_EQ(p->AddFatherElement(x, nullptr), S_OK);
  EXPECT_EQ((*p)[0], x.get());
  auto child = ZEMTestTreeNode::Make("child");
  EXPECT_EQ(p->AddChildElement(child, nullptr), S_OK);
  EXPECT_EQ(p->GetLeaf(), child.get());
  EXPECT_EQ(p->GetSize(), 5);
}

TEST_F(PathElement, NeverItsOwnFatherAndBadArguments) {
  auto p = MakePath();
  EXPECT_EQ(p->AddFatherElement(root, nullptr), S_FALSE);  // the top again: kept once
  EXPECT_EQ(p->AddChildElement(leaf, nullptr), S_FALSE);
  EXPECT_EQ(p->AddFatherElement(a, leaf), S_FALSE);  // already directly above
  EXPECT_EQ(p->AddFatherElement(nullptr, leaf), E_INVALIDARG);
  EXPECT_EQ(p->AddFatherElement(x, ZEMTestTreeNode::Make("stranger")), E_FAIL);
  EXPECT_EQ(p->GetSize(), 3);
}

TEST_F(PathElement, CloneIsIndependentAndEqual) {
  auto p = MakePath();
  auto c = p->Clone();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsEqual(p));
  EXPECT_EQ(c->Hash(), p->Hash());
  c->AddChildElement(x, nullptr);
  EXPECT_FALSE(c->IsEqual(p));
  EXPECT_EQ(p->GetSize(), 3);
  // Same objects in another order, or fewer, are other paths.
  auto reversed = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({leaf, a, root}));
  auto shorter = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({root, a}));
  EXPECT_FALSE(reversed->IsEqual(p));
  EXPECT_FALSE(shorter->IsEqual(p));
  EXPECT_FALSE(p->IsEqual(nullptr));
}

// Deep paths outgrow the room kept inside the path: inserting at the top, below the leaf and
// in the middle of a long path keeps every object in its place, and the cursor on its own.
TEST_F(PathElement, DeepPathsKeepTheirOrder) {
  std::vector<ZEMVar<ZEMTestTreeNode>> nodes;
  const std::vector<ZEMBaseUnknown*> raw = MakeNodes(20, nodes);
  auto p = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(std::vector<ZEMBaseUnknown*>(raw.begin() + 1, raw.end() - 1)));
  p->InitToLeafElement();
  EXPECT_EQ(p->NextFatherElement(), raw[18]);
  EXPECT_EQ(p->AddFatherElement(raw[0], nullptr), S_OK);
  EXPECT_EQ(p->AddChildElement(raw[19], nullptr), S_OK);
  EXPECT_EQ(p->NextFatherElement(), raw[17]);  // the cursor moved with its element
  auto c = p->Clone();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->AddChildElement(x, raw[9]), S_OK);
  ASSERT_EQ(p->GetSize(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ((*p)[i], raw[i]) << i;
  ASSERT_EQ(c->GetSize(), 21);
  EXPECT_EQ((*c)[9], raw[9]);
  EXPECT_EQ((*c)[10], x.get());
  EXPECT_EQ((*c)[20], raw[19]);
  EXPECT_EQ(c->Locate(raw[19]), 20);
}

// A clone copies the room a path keeps inside as one block, whatever its size, and a longer
// path from its own block: around the size where the objects move out, each clone holds the
// same objects, takes a child without touching its source, and gives every reference back.
TEST_F(PathElement, ClonesAroundTheRoomKeptInside) {
  std::vector<ZEMVar<ZEMTestTreeNode>> nodes;
  const std::vector<ZEMBaseUnknown*> raw = MakeNodes(26, nodes);
  for (int size : {0, 1, 10, 11, 12, 13, 25}) {
    SCOPED_TRACE(size);
    auto p = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(std::vector<ZEMBaseUnknown*>(raw.begin(), raw.begin() + size)));
    auto c = p->Clone();
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->IsEqual(p));
    EXPECT_EQ(c->AddChildElement(x, nullptr), S_OK);
    auto again = c->Clone();  // a clone of a clone that took a child
    ASSERT_TRUE(again);
    EXPECT_EQ(again->AddChildElement(raw[25], nullptr), S_OK);
    ASSERT_EQ(p->GetSize(), size);
    ASSERT_EQ(c->GetSize(), size + 1);
    ASSERT_EQ(again->GetSize(), size + 2);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ((*c)[i], raw[i]) << i;
      EXPECT_EQ((*again)[i], raw[i]) << i;
    }
    EXPECT_EQ(c->GetLeaf(), x.get());
    EXPECT_EQ((*again)[size], x.get());
    EXPECT_EQ(again->GetLeaf(), raw[25]);
    // One reference for the test's own handle and one per path that holds the object.
    EXPECT_EQ(x->RefCount(), 3u);
    if (size > 0) EXPECT_EQ(raw[0]->RefCount(), 4u);
  }
}

TEST_F(PathElement, CloneFailsCleanlyWhenTheAllocatorFails) {
  auto p = MakePath();
  ZEMBaseUnknown::FailAllocations(0, 1);
  auto c = p->Clone();
  ZEMBaseUnknown::FailAllocations(0, 0);
  EXPECT_FALSE(c);
}

}  // namespace

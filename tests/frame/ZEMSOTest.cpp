#include <gtest/gtest.h>

#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using SO = ZEMLeakCheckedTest;

ZEMVar<ZEMPathElement> PathOf(std::vector<ZEMBaseUnknown*> objects) {
  return ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(objects));
}

TEST_F(SO, EqualPathsHeldOnceWithFlagZero) {
  auto r = ZEMTestTreeNode::Make("r");
  auto a = ZEMTestTreeNode::Make("a");
  auto b = ZEMTestTreeNode::Make("b");
  auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  auto ra = PathOf({r, a});
  EXPECT_EQ(set->AddElement(ra, 0), S_OK);
  EXPECT_EQ(set->AddElement(PathOf({r, a}), 0), S_FALSE);  // another object, the same path
  EXPECT_EQ(set->AddElement(PathOf({r, b}), 0), S_OK);
  EXPECT_EQ(set->AddElement(a, 0), S_OK);  // a bare object is not a path
  EXPECT_EQ(set->AddElement(a, 0), S_FALSE);
  EXPECT_EQ(set->GetSize(), 3);
  EXPECT_EQ((*set)[0], static_cast<ZEMBaseUnknown*>(ra.get()));
  EXPECT_EQ(set->Locate(PathOf({r, b})), 1);
  EXPECT_EQ(set->Locate(PathOf({b, r})), -1);
  EXPECT_EQ((*set)[3], nullptr);
  EXPECT_EQ(set->GetPathElement(2), nullptr);
}

TEST_F(SO, FlagOneAppendsInEveryCaseAndEmptyClears) {
  auto a = ZEMTestTreeNode::Make("a");
  auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  set->AddElement(PathOf({a}), 1);
  set->AddElement(PathOf({a}), 1);
  EXPECT_EQ(set->GetSize(), 2);
  EXPECT_EQ(set->AddElement(PathOf({a}), 0), S_FALSE);  // the index knows flag-1 entries too
  set->Empty();
  EXPECT_EQ(set->GetSize(), 0);
  EXPECT_EQ(set->AddElement(PathOf({a}), 0), S_OK);
  EXPECT_EQ(set->AddElement(nullptr, 0), E_INVALIDARG);
}

// Many distinct paths sharing their top, then every one again: the set keeps the first of
// each, in order. (The speed of this is measured in bench/, not here.)
TEST_F(SO, LargeSetKeepsOrderAndDropsEveryDuplicate) {
  auto top = ZEMTestTreeNode::Make("top");
  std::vector<ZEMVar<ZEMTestTreeNode>> leaves;
  for (int i = 0; i < 2000; ++i) leaves.push_back(ZEMTestTreeNode::Make("n"));
  auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  for (int round = 0; round < 2; ++round)
    for (auto& l : leaves) set->AddElement(PathOf({top, l}), 0);
  ASSERT_EQ(set->GetSize(), 2000);
  for (int i = 0; i < 2000; i += 199)
    EXPECT_EQ(set->GetPathElement(i)->GetLeaf(), static_cast<ZEMBaseUnknown*>(leaves[i].get()));
}

}  // namespace

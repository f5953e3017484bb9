/*
 * Checks how the selection object orders what it is given, drops duplicates and tells its
 * listeners. The tests fill it from sets of freshly made paths over four nodes, so what they find
 * rests on equal paths and not on shared objects. A watcher subscribed in SetUp counts the
 * notifications, and the order is read back through the leaves of the selected paths.
 */
#include <gtest/gtest.h>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMPathElement.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

ZEMVar<ZEMPathElement> PathOf(std::vector<ZEMBaseUnknown*> objects) {
  return ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(objects));
}

// Counts the change notifications a front-end would hear.
class Watcher : public ZEMCommand {
 public:
  explicit Watcher(ZEMCSO* cso) : ZEMCommand("watcher") {
    AddAnalyseNotificationCB(cso, cso->GetChangeNotification(), &Watcher::OnChange, nullptr);
  }
  void OnChange(ZEMCommand* sender, ZEMNotification*, ZEMCommandClientData) {
    ++heard;
    // Read while the notification is being handled, so it shows whether the change was already
    // complete when it was sent.
    sizeSeen = static_cast<ZEMCSO*>(sender)->GetSize();
  }
  int heard = 0;
  int sizeSeen = -1;
};

class CSO : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    cso = ZEMVar<ZEMCSO>::Adopt(new ZEMCSO());
    watcher = ZEMVar<Watcher>::Adopt(new Watcher(cso));
    for (const char* l : {"r", "a", "b", "c"}) nodes.push_back(ZEMTestTreeNode::Make(l));
  }
  void TearDown() override {
    // The watcher is let go before the selection it listens to, and everything before the base
    // class's own teardown.
    watcher = nullptr;
    cso = nullptr;
    nodes.clear();
    ZEMLeakCheckedTest::TearDown();
  }
  // Every path starts at "r", so P(2) is r/b with leaf nodes[2]; i runs from 1 to 3.
  ZEMVar<ZEMPathElement> P(int i) { return PathOf({nodes[0], nodes[static_cast<std::size_t>(i)]}); }
  ZEMVar<ZEMSO> SetOf(std::vector<int> which) {
    auto s = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    for (int i : which) s->AddElement(P(i), 1);
    return s;
  }
  std::vector<ZEMBaseUnknown*> Leaves() {
    std::vector<ZEMBaseUnknown*> out;
    // GetElement counts from 1; 0 and size + 1 give null.
    for (int i = 1; i <= cso->GetSize(); ++i)
      out.push_back(dynamic_cast<ZEMPathElement*>(cso->GetElement(i))->GetLeaf());
    return out;
  }
  ZEMVar<ZEMCSO> cso;
  ZEMVar<Watcher> watcher;
  std::vector<ZEMVar<ZEMTestTreeNode>> nodes;
};

TEST_F(CSO, AddSOModeOneReplacesExactlyInTheSetsOrder) {
  cso->AddElement(P(1), 1);
  cso->AddElement(P(2), 1);
  EXPECT_EQ(cso->AddSO(SetOf({3, 1}), 1), S_OK);
  EXPECT_EQ(Leaves(), (std::vector<ZEMBaseUnknown*>{nodes[3], nodes[1]}));
  // One for each AddElement and one for the whole AddSO, though that replaced two elements by two.
  EXPECT_EQ(watcher->heard, 3);
  EXPECT_EQ(watcher->sizeSeen, 2);  // notified after the change, not during it
  // A set holding a path twice selects it once.
  cso->AddSO(SetOf({2, 2, 1}), 1);
  EXPECT_EQ(Leaves(), (std::vector<ZEMBaseUnknown*>{nodes[2], nodes[1]}));
  // An empty set empties the selection.
  cso->AddSO(SetOf({}), 1);
  EXPECT_EQ(cso->GetSize(), 0);
}

TEST_F(CSO, ChangesThatChangeNothingAreSilent) {
  cso->AddSO(SetOf({1, 2}), 1);
  int heard = watcher->heard;
  cso->AddSO(SetOf({1, 2}), 1);  // equal paths, other objects
  cso->AddElement(P(1), 1);      // selected already
  cso->AddSO(SetOf({2}), 0);     // adds nothing new
  EXPECT_EQ(watcher->heard, heard);
  cso->AddSO(SetOf({2, 1}), 1);  // the order is part of the selection
  EXPECT_EQ(watcher->heard, heard + 1);
  cso->Empty(1);
  cso->Empty(1);
  // Only the first Empty is heard; the second finds nothing selected.
  EXPECT_EQ(watcher->heard, heard + 2);
}

TEST_F(CSO, ModeZeroAddsAfterTheOthersAndBadArgumentsChangeNothing) {
  cso->AddElement(P(1), 1);
  cso->AddSO(SetOf({2, 1, 3}), 0);
  // Path 1 was selected already and keeps its place; 2 and 3 follow in the set's order.
  EXPECT_EQ(Leaves(), (std::vector<ZEMBaseUnknown*>{nodes[1], nodes[2], nodes[3]}));
  EXPECT_EQ(cso->AddSO(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(cso->AddSO(SetOf({1}), 7), E_INVALIDARG);
  EXPECT_EQ(cso->GetSize(), 3);
  EXPECT_EQ(cso->GetElement(0), nullptr);
  EXPECT_EQ(cso->GetElement(4), nullptr);
}

TEST_F(CSO, CopyRoundTripRestoresTheSelection) {
  cso->AddSO(SetOf({3, 1, 2}), 1);
  auto copy = cso->CopyToSO();
  cso->Empty(1);
  cso->AddSO(copy, 1);
  EXPECT_EQ(Leaves(), (std::vector<ZEMBaseUnknown*>{nodes[3], nodes[1], nodes[2]}));
}

}  // namespace

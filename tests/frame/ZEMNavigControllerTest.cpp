#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMNavigTreeObserver.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMQazCenterGraph.h"
#include "tests/frame/ZEMHostTest.h"
#include "tests/frame/ZEMTestTreeNode.h"

namespace {

// Writes down what a front-end would hear.
class Recorder : public ZEMNavigTreeObserver {
 public:
  void OnRootChanged(ZEMNavigBox*) override { events.push_back("root"); }
  void OnExpanded(ZEMNavigBox*, ZEMIGraphNode* n) override {
    events.push_back("expand " + Label(n));
  }
  void OnCollapsed(ZEMNavigBox*, ZEMIGraphNode* n) override {
    events.push_back("collapse " + Label(n));
  }
  void OnChildrenChanged(ZEMNavigBox*, ZEMIGraphNode* n) override {
    events.push_back("children " + Label(n));
  }
  void OnMarkChanged(ZEMNavigBox*, ZEMIGraphNode* n) override {
    events.push_back(std::string(n->IsMarked() ? "mark " : "unmark ") + Label(n));
  }
  void OnCentered(ZEMNavigBox*) override { events.push_back("centre"); }
  void OnSelectionChanged(ZEMNavigBox*) override { events.push_back("selection"); }
  static std::string Label(ZEMIGraphNode* n) {
    auto* node = dynamic_cast<ZEMTestTreeNode*>(n->GetNode());
    return node ? node->GetLabel() : "?";
  }
  std::vector<std::string> events;
};

// root
//   occA -> shared -> leaf
//   occB -> shared (the same object: a reference under two occurrences)
class NavigTree : public ZEMHostTest {
 protected:
  void SetUp() override {
    ZEMHostTest::SetUp();
    root = ZEMTestTreeNode::Make("root");
    occA = root->AddChild("occA");
    occB = root->AddChild("occB");
    shared = ZEMTestTreeNode::Make("shared");
    leaf = shared->AddChild("leaf");
    occA->AppendChild(shared);
    occB->AppendChild(shared);
    Host().GetNavigBox()->AddObserver(&recorder);
    Tree()->SetRoot(root);
    recorder.events.clear();
  }
  void TearDown() override {
    Host().GetNavigBox()->RemoveObserver(&recorder);
    root = shared = nullptr;
    ZEMHostTest::TearDown();
  }
  ZEMVar<ZEMTestTreeNode> root, shared;
  ZEMTestTreeNode* occA = nullptr;  // held by root
  ZEMTestTreeNode* occB = nullptr;
  ZEMTestTreeNode* leaf = nullptr;  // held by shared
  Recorder recorder;
};

TEST_F(NavigTree, ChildrenAreListedOnFirstExpansionOnly) {
  EXPECT_EQ(Tree()->GetGraphNodeCount(), 1);
  EXPECT_EQ(root->ListChildrenCalls(), 0);
  ZEMIGraphNode* g = Tree()->GetRootGraphNode();
  EXPECT_EQ(g->Expand(), S_OK);
  EXPECT_EQ(g->Expand(), S_FALSE);
  g->Collapse();
  EXPECT_FALSE(g->IsExpanded());
  g->Expand();
  EXPECT_EQ(root->ListChildrenCalls(), 1);
  EXPECT_EQ(g->GetChildCount(), 2);
  EXPECT_EQ(Tree()->GetGraphNodeCount(), 3);  // nothing below the collapsed children
  EXPECT_EQ(shared->ListChildrenCalls(), 0);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"expand root", "collapse root", "expand root"}));
}

TEST_F(NavigTree, NodeShownTwiceHasTwoGraphNodes) {
  Expand(root);
  Expand(occA);
  Expand(occB);
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(shared));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 2);
  auto first = ZEMQueryVar<ZEMIGraphNode>((*list)[1]);
  auto second = ZEMQueryVar<ZEMIGraphNode>((*list)[2]);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->GetFatherGraphNode()->GetNode(), static_cast<ZEMBaseUnknown*>(occA));
  EXPECT_EQ(second->GetFatherGraphNode()->GetNode(), static_cast<ZEMBaseUnknown*>(occB));
  // Each carries its own expanded state.
  second->Expand();
  EXPECT_FALSE(first->IsExpanded());
  EXPECT_TRUE(second->IsExpanded());
  EXPECT_EQ(Tree()->GetAssociatedElements(nullptr), nullptr);
  // The leaf under the collapsed first one is shown once only.
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> leaves(Tree()->GetAssociatedElements(leaf));
  ASSERT_NE(leaves, nullptr);
  EXPECT_EQ(leaves->Size(), 1);
}

TEST_F(NavigTree, NodeShownTwiceKeepsItsOtherGraphNodeWhenOneLeaves) {
  Expand(root);
  Expand(occA);
  Expand(occB);
  ZEMVar<ZEMIGraphNode> underB = Shown(occB)->GetChildGraphNode(1);
  root->RemoveChildAt(0);  // occA goes, and the first graph node of `shared` with it
  EXPECT_EQ(Tree()->RefreshChildren(root), S_OK);
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(shared));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 1);
  EXPECT_EQ((*list)[1].get(), static_cast<ZEMBaseUnknown*>(underB.get()));
  // Shown again under a new occurrence: listed after the one that stayed.
  ZEMTestTreeNode* occC = root->AddChild("occC");
  occC->AppendChild(shared);
  Tree()->RefreshChildren(root);
  Expand(occC);
  list.reset(Tree()->GetAssociatedElements(shared));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 2);
  EXPECT_EQ((*list)[1].get(), static_cast<ZEMBaseUnknown*>(underB.get()));
  EXPECT_EQ(ZEMQueryVar<ZEMIGraphNode>((*list)[2])->GetFatherGraphNode()->GetNode(), static_cast<ZEMBaseUnknown*>(occC));
  // The last one leaving takes the node out of the map.
  Tree()->SetRoot(nullptr);
  EXPECT_EQ(Tree()->GetAssociatedElements(shared), nullptr);
}

TEST_F(NavigTree, NodeNotShownHasNoList) {
  EXPECT_EQ(Tree()->GetAssociatedElements(occA), nullptr);  // root not expanded yet
  Expand(root);
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(occA));
  EXPECT_NE(list, nullptr);
}

TEST_F(NavigTree, RefreshKeepsTheChildrenThatStayAndForgetsTheOthers) {
  Expand(root);
  Expand(occA);
  ZEMVar<ZEMIGraphNode> occAGraph = Shown(occA);
  ZEMVar<ZEMIGraphNode> occBGraph = Shown(occB);
  root->RemoveChildAt(1);  // occB goes
  ZEMTestTreeNode* added = root->AddChild("added");
  recorder.events.clear();
  EXPECT_EQ(Tree()->RefreshChildren(root), S_OK);
  EXPECT_EQ(Shown(occA), occAGraph.get());
  EXPECT_TRUE(occAGraph->IsExpanded());
  EXPECT_EQ(Shown(occB), nullptr);
  EXPECT_FALSE(dynamic_cast<ZEMNavigGraphNode*>(occBGraph.get())->IsInTree());
  EXPECT_NE(Shown(added), nullptr);
  EXPECT_EQ(Tree()->GetRootGraphNode()->GetChildCount(), 2);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"children root"}));
  // A node whose children were never listed: nothing to do, nothing heard.
  recorder.events.clear();
  EXPECT_EQ(Tree()->RefreshChildren(added), S_FALSE);
  EXPECT_TRUE(recorder.events.empty());
}

// A graph node reaches its tree through its fathers: one that left while its father stayed
// must not reach it any more.
TEST_F(NavigTree, AGraphNodeThatLeftUnderAFatherThatStaysTellsTheTreeNothing) {
  Expand(root);
  ZEMVar<ZEMIGraphNode> occBGraph = Shown(occB);
  root->RemoveChildAt(1);  // occB goes
  ASSERT_EQ(Tree()->RefreshChildren(root), S_OK);
  recorder.events.clear();
  EXPECT_EQ(occBGraph->Expand(), S_OK);
  EXPECT_EQ(occBGraph->MarkNodeStep1(1), S_OK);
  EXPECT_EQ(occBGraph->MarkNodeStep3(1), S_OK);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(Tree()->GetMarkedGraphNode(), nullptr);
  EXPECT_FALSE(Tree()->GetPathOfGraphNode(occBGraph));
  EXPECT_EQ(Shown(shared), nullptr) << "its children were not listed into the tree";
}

// A graph node's place among its father's children follows a refresh that moves it; one the
// father dropped keeps the place it had.
TEST_F(NavigTree, AGraphNodeKnowsItsPlaceAmongItsFathersChildren) {
  Expand(root);
  auto position = [](ZEMIGraphNode* g) {
    return dynamic_cast<ZEMNavigGraphNode*>(g)->GetPosition();
  };
  ZEMVar<ZEMIGraphNode> occAGraph = Shown(occA), occBGraph = Shown(occB);
  EXPECT_EQ(position(Tree()->GetRootGraphNode()), 0);
  EXPECT_EQ(position(occAGraph), 1);
  EXPECT_EQ(position(occBGraph), 2);
  root->RemoveChildAt(0);  // occA goes, occB moves up
  ZEMTestTreeNode* added = root->AddChild("added");
  ASSERT_EQ(Tree()->RefreshChildren(root), S_OK);
  const struct {
    const char* What;
    ZEMIGraphNode* Graph;
    int Position;
  } cases[] = {
      {"moved up", occBGraph, 1},
      {"new", Shown(added), 2},
      {"dropped", occAGraph, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(position(c.Graph), c.Position) << c.What;
  EXPECT_EQ(Tree()->GetRootGraphNode()->GetChildGraphNode(1), occBGraph.get());
  // Grown well past the room a refresh starts with: every child in its place.
  std::vector<ZEMTestTreeNode*> more;
  for (int i = 0; i < 20; ++i)
    more.push_back(root->AddChild(("more " + std::to_string(i)).c_str()));
  ASSERT_EQ(Tree()->RefreshChildren(root), S_OK);
  ZEMIGraphNode* top = Tree()->GetRootGraphNode();
  ASSERT_EQ(top->GetChildCount(), 22);
  EXPECT_EQ(top->GetChildGraphNode(1), occBGraph.get());
  for (int i = 0; i < 20; ++i) {
    ZEMIGraphNode* g = top->GetChildGraphNode(3 + i);
    EXPECT_EQ(g->GetNode(), more[static_cast<std::size_t>(i)]);
    EXPECT_EQ(position(g), 3 + i);
  }
}

TEST_F(NavigTree, OneMarkAtATime) {
  Expand(root);
  ZEMIGraphNode* a = Shown(occA);
  ZEMIGraphNode* b = Shown(occB);
  EXPECT_EQ(a->MarkNodeStep3(1), E_UNEXPECTED);  // not armed
  a->MarkNodeStep1(1);
  a->MarkNodeStep2(246);
  a->MarkNodeStep3(1);
  EXPECT_TRUE(a->IsMarked());
  EXPECT_EQ(a->GetMarkColor(), 246);
  EXPECT_EQ(Tree()->GetMarkedGraphNode(), a);
  b->MarkNodeStep1(1);
  b->MarkNodeStep2(246);
  b->MarkNodeStep3(1);
  EXPECT_FALSE(a->IsMarked());
  EXPECT_EQ(a->GetMarkCount(), 1);
  EXPECT_EQ(Tree()->GetMarkedGraphNode(), b);
  b->MarkNodeStep1(0);
  EXPECT_EQ(Tree()->GetMarkedGraphNode(), nullptr);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"expand root", "mark occA", "unmark occA",
                                                       "mark occB", "unmark occB"}));
}

TEST_F(NavigTree, CentringFindsTheGraphNodeOfEachSelectedPath) {
  Expand(root);
  Expand(occA);
  Expand(occB);
  auto contents = ZEMTestTreeNode::Make("document");
  Host().GetEditor()->SetEditedContents(contents);
  // The selected path goes through occB: the second graph node of `shared` is the one.
  auto path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({contents, root, occB, shared}));
  CSO()->AddElement(path, 1);
  ZEMNavigBox* box = Host().GetNavigBox();
  EXPECT_EQ(ZEMQazCenterGraph::CenterGraph("OnCSO", box), S_OK);
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> centred(box->GetCenteredNodes());
  ASSERT_EQ(centred->Size(), 1);
  auto g = ZEMQueryVar<ZEMIGraphNode>((*centred)[1]);
  EXPECT_EQ(g->GetFatherGraphNode()->GetNode(), static_cast<ZEMBaseUnknown*>(occB));
  EXPECT_EQ(box->GetCenterCount(), 1);
  EXPECT_EQ(box->GetCenteredObjects()->GetSize(), 1);
  EXPECT_FALSE(g->IsExpanded());  // centring scrolls, it never expands
  EXPECT_EQ(ZEMQazCenterGraph::CenterGraph("OnSomething", box), E_INVALIDARG);
  EXPECT_EQ(ZEMQazCenterGraph::CenterGraph("OnCSO", nullptr), E_INVALIDARG);
  EXPECT_EQ(recorder.events.back(), "centre");
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "selection"), 1);
}

TEST_F(NavigTree, PathUIOfAShownNode) {
  Expand(root);
  Expand(occA);
  Expand(shared);
  auto path = ZEMImmNavTreeServices::GetPathUI(leaf);
  ASSERT_TRUE(path);
  auto expected = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({root, occA, shared, leaf}));
  EXPECT_TRUE(path->IsEqual(expected));
  EXPECT_FALSE(ZEMImmNavTreeServices::GetPathUI(ZEMTestTreeNode::Make("elsewhere")));
  EXPECT_FALSE(ZEMImmNavTreeServices::GetPathUI(nullptr));
}

// A mark's colour and count, and the other graph node of a node shown twice, are kept
// beside the graph node: they go with it, and the graph nodes made later (the pool hands out
// the places just freed) start without them.
TEST_F(NavigTree, AGraphNodesMarkAndOtherShownGoWithIt) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Expand(root);
    Expand(occA);
    Expand(occB);
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(shared));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Size(), 2);
    list.reset();
    std::vector<ZEMIGraphNode*> all{Tree()->GetRootGraphNode()};
    for (std::size_t i = 0; i < all.size(); ++i)
      for (int c = 1; c <= all[i]->GetChildCount(); ++c) all.push_back(all[i]->GetChildGraphNode(c));
    ASSERT_EQ(all.size(), 5u);
    for (ZEMIGraphNode* g : all) {
      EXPECT_EQ(g->GetMarkColor(), 0);
      g->MarkNodeStep1(1);
      g->MarkNodeStep2(7);
      g->MarkNodeStep3(1);
      EXPECT_EQ(g->GetMarkColor(), 7);
      EXPECT_EQ(g->GetMarkCount(), 1);
    }
    Tree()->SetRoot(nullptr);
    Tree()->SetRoot(root);
  }
}

TEST_F(NavigTree, NewRootForgetsTheOldGraph) {
  Expand(root);
  ZEMVar<ZEMIGraphNode> kept = Shown(occA);
  auto other = ZEMTestTreeNode::Make("other");
  Tree()->SetRoot(other);
  EXPECT_EQ(Tree()->GetGraphNodeCount(), 1);
  EXPECT_EQ(Shown(occA), nullptr);
  EXPECT_EQ(kept->Expand(), S_OK);  // a graph node out of the tree stays usable
  EXPECT_EQ(recorder.events.back(), "root");
  Tree()->SetRoot(nullptr);
  EXPECT_EQ(Tree()->GetRootGraphNode(), nullptr);
}

}  // namespace

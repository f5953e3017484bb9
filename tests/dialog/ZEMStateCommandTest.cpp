#include <gtest/gtest.h>

#include <functional>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMPathElement.h"
#include "tests/dialog/ZEMTestPickCmd.h"
#include "tests/frame/ZEMHostTest.h"
#include "tests/frame/ZEMTestTreeNode.h"

namespace {

// root
//   a -> a1, a2
//   b -> b1
//   c            (offers no ZEMIImmUITreeNode: the node agent does not take it)
//   d -> d1      (stays collapsed)
class StateCommand : public ZEMHostTest {
 protected:
  void SetUp() override {
    ZEMHostTest::SetUp();
    root = ZEMTestTreeNode::Make("root");
    a = root->AddChild("a");
    a1 = a->AddChild("a1");
    a2 = a->AddChild("a2");
    b = root->AddChild("b");
    b1 = b->AddChild("b1");
    c = root->AddChild("c", false);
    d = root->AddChild("d");
    d->AddChild("d1");
    Tree()->SetRoot(root);
    Expand(root);
    Expand(a);
    Expand(b);
  }
  void TearDown() override {
    root = nullptr;
    ZEMHostTest::TearDown();
  }

  // Starts a test command as a user action; `life` tells when it is gone.
  ZEMTestPickCmd* Start(ZEMTestPickCmd::Options options = {}) {
    auto* command = new ZEMTestPickCmd(&trace, options);
    life = command;
    UserAction([&] { Host().GetEngine()->StartCommand(command); });
    return life.IsGone() ? nullptr : command;
  }
  void Pick(std::vector<ZEMBaseUnknown*> nodes) {
    std::vector<ZEMIGraphNode*> graph;
    for (ZEMBaseUnknown* n : nodes) graph.push_back(Shown(n));
    UserAction([&] { Host().Pick(graph); });
  }
  static void UserAction(const std::function<void()>& action) { ZEMDispatchLoop::Dispatch(action); }
  static std::string StateOf(ZEMTestPickCmd* command) {
    return command->GetCurrentState() ? command->GetCurrentState()->GetName() : "none";
  }
  std::vector<ZEMBaseUnknown*> SelectedLeaves() {
    std::vector<ZEMBaseUnknown*> out;
    for (int i = 1; i <= CSO()->GetSize(); ++i)
      out.push_back(dynamic_cast<ZEMPathElement*>(CSO()->GetElement(i))->GetLeaf());
    return out;
  }
  void SelectPathTo(std::vector<ZEMBaseUnknown*> nodes) {
    CSO()->AddElement(ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(nodes)), 1);
  }

  ZEMVar<ZEMTestTreeNode> root;
  // Held by their fathers.
  ZEMTestTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *b1 = nullptr;
  ZEMTestTreeNode *c = nullptr, *d = nullptr;
  ZEMTestTrace trace;
  ZEMBaseUnknown_WR life;
};

TEST_F(StateCommand, RunsThroughStatesPicksAppliesAndEnds) {
  ZEMTestPickCmd* command = Start();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(StateOf(command), "First");
  Pick({a, b});
  EXPECT_EQ(StateOf(command), "Second");
  EXPECT_EQ(command->NodeAgent()->GetListOfValues()->GetSize(), 2);
  EXPECT_EQ(command->NodeAgent()->GetElementValue(), nullptr);  // several were picked
  UserAction([&] { command->ClickApply(); });
  EXPECT_EQ(SelectedLeaves(), (std::vector<ZEMBaseUnknown*>{a1, a2, b1}));
  UserAction([&] { command->ClickApply(); });
  UserAction([&] { command->ClickApply(); });
  EXPECT_EQ(StateOf(command), "Second");
  UserAction([&] { command->ClickCancel(); });
  EXPECT_TRUE(life.IsGone());
  EXPECT_EQ(Host().GetEngine()->GetCurrentCommand(), nullptr);
  EXPECT_EQ(trace.calls,
            (std::vector<std::string>{"BuildGraph", "Activate", "Check", "Apply", "Apply", "Apply",
                                      "CancelAction", "Desactivate", "Cancel", "Destroyed"}));
}

// Both transitions out of "First" test the check, once negated and once plain: one valuation
// runs it once, so the roots are not doubled. The next valuation runs it again.
TEST_F(StateCommand, SharedConditionRunsOncePerValuation) {
  ZEMTestPickCmd* command = Start({.exitOnRefusedPick = false});
  Pick({d});  // collapsed: refused, the agent re-armed, the command waits
  EXPECT_EQ(trace.Count("Check"), 1);
  EXPECT_EQ(StateOf(command), "First");
  EXPECT_FALSE(command->NodeAgent()->IsOutputSet());
  Pick({a});
  EXPECT_EQ(trace.Count("Check"), 2);
  EXPECT_EQ(trace.Count("Single"), 2);  // each pick was of one node
  EXPECT_EQ(StateOf(command), "Second");
  EXPECT_EQ(command->Roots().Size(), 1);

  ZEMTestPickCmd* second = Start();  // with both transitions
  Pick({a, b});
  EXPECT_EQ(trace.Count("Check"), 3);
  EXPECT_EQ(second->Roots().Size(), 2);
  EXPECT_EQ(StateOf(second), "Second");
}

TEST_F(StateCommand, RefusedPickEndsTheCommandWhenTheGraphSaysSo) {
  Start();
  Pick({d});
  EXPECT_TRUE(life.IsGone());
  EXPECT_EQ(trace.Count("Cancel"), 1);
}

TEST_F(StateCommand, ActionThatRearmsItsAgentRunsAgainOnTheNextClick) {
  ZEMTestPickCmd* command = Start();
  Pick({a});
  for (int i = 0; i < 3; ++i) UserAction([&] { command->ClickApply(); });
  EXPECT_EQ(trace.Count("Apply"), 3);

  // Without the re-arm the agent keeps its value: later clicks value nothing. (The selection
  // the applies made would be taken as the next command's pick: clear it.)
  CSO()->Empty(1);
  ZEMTestPickCmd* lazy = Start({.rearmOnApply = false});
  Pick({a});
  for (int i = 0; i < 3; ++i) UserAction([&] { lazy->ClickApply(); });
  EXPECT_EQ(trace.Count("Apply"), 4);
  EXPECT_TRUE(lazy->ApplyAgent()->IsOutputSet());
  EXPECT_EQ(lazy->ApplyAgent()->Accept(nullptr, 0), S_FALSE);
}

TEST_F(StateCommand, EndStateCallsCancelOnceEvenWhenTheHostCloses) {
  ZEMTestPickCmd* command = Start({.delayedDestruction = false});
  Pick({a});
  UserAction([&] { command->ClickCancel(); });
  EXPECT_TRUE(life.IsGone());
  _pHost.reset();
  EXPECT_EQ(trace.Count("Cancel"), 1);
  EXPECT_EQ(trace.Count("Destroyed"), 1);
}

TEST_F(StateCommand, InterruptionCallsCancel) {
  Start();
  Pick({a});
  ZEMBaseUnknown_WR first = life;
  ZEMTestPickCmd* next = Start();  // another command interrupts the first
  EXPECT_TRUE(first.IsGone());
  EXPECT_EQ(trace.Count("Cancel"), 1);
  EXPECT_EQ(Host().GetEngine()->GetCurrentCommand(), next);
  _pHost.reset();  // the host closing interrupts the second
  EXPECT_EQ(trace.Count("Desactivate"), 2);
  EXPECT_EQ(trace.Count("Cancel"), 2);
  EXPECT_EQ(trace.Count("Destroyed"), 2);
}

TEST_F(StateCommand, DelayedDestructionHappensAfterTheDispatch) {
  ZEMTestPickCmd* command = Start();
  Pick({a});
  UserAction([&] {
    command->ClickCancel();
    EXPECT_EQ(trace.Count("Cancel"), 1);
    EXPECT_FALSE(life.IsGone()) << "deleted inside the user action";
    EXPECT_EQ(ZEMDelayedDestruction::Pending(), 1);
  });
  EXPECT_TRUE(life.IsGone());
  EXPECT_EQ(ZEMDelayedDestruction::Pending(), 0);
}

// The panel's close values the cancel agent; the command ends inside that notification and
// its Cancel releases the panel, the very sender, while the send is on the stack.
TEST_F(StateCommand, CommandEndingInsideItsPanelsNotificationIsSafe) {
  for (bool delayed : {true, false}) {
    SCOPED_TRACE(delayed ? "delayed destruction" : "released by the engine");
    ZEMTestPickCmd* command = Start({.delayedDestruction = delayed});
    Pick({a});
    ZEMCommand* panel = command->Panel();
    ZEMNotification* close = command->CloseNotification();
    ZEMBaseUnknown_WR panelLife(panel);
    UserAction([&] { panel->SendNotification(close); });
    EXPECT_TRUE(panelLife.IsGone());
    EXPECT_TRUE(life.IsGone());
  }
  EXPECT_EQ(trace.Count("Cancel"), 2);
}

TEST_F(StateCommand, NotificationAfterTheCommandIsGoneReachesNoOne) {
  ZEMTestPickCmd* command = Start();
  Pick({a});
  ZEMVar<ZEMCommand> panel = command->Panel();  // outlives the command
  ZEMVar<ZEMNotification> close = command->CloseNotification();
  UserAction([&] { command->ClickCancel(); });
  ASSERT_TRUE(life.IsGone());
  UserAction([&] { panel->SendNotification(close); });
  EXPECT_EQ(trace.Count("Cancel"), 1);
}

TEST_F(StateCommand, StartsFromTheCurrentSelection) {
  SelectPathTo({root, a});
  ZEMTestPickCmd* command = Start();
  EXPECT_EQ(StateOf(command), "Second");
  EXPECT_EQ(command->NodeAgent()->GetElementValue(), a);
  EXPECT_EQ(trace.Count("Check"), 1);
}

TEST_F(StateCommand, SelectionOfNodesItDoesNotTakeLeavesItWaiting) {
  SelectPathTo({root, c});
  ZEMTestPickCmd* command = Start();
  EXPECT_EQ(StateOf(command), "First");
  EXPECT_EQ(trace.Count("Check"), 0);
  EXPECT_FALSE(command->NodeAgent()->IsOutputSet());
}

TEST_F(StateCommand, PickTakesOnlyTheAcceptedKinds) {
  ZEMTestPickCmd* command = Start();
  Pick({c});
  EXPECT_EQ(trace.Count("Check"), 0);
  EXPECT_EQ(StateOf(command), "First");
  Pick({c, b});
  EXPECT_EQ(StateOf(command), "Second");
  EXPECT_EQ(command->NodeAgent()->GetElementValue(), b);
  // A pick in "Second" finds no agent that takes picks.
  auto picked = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  picked->AddElement(Host().MakeSelectionPath(Shown(a)), 0);
  EXPECT_EQ(Host().GetEngine()->Pick(picked), S_FALSE);
}

TEST_F(StateCommand, ResourceFilesComeMostDerivedFirst) {
  ZEMTestTrace local;
  auto command = ZEMVar<ZEMTestPickCmd>::Adopt(new ZEMTestPickCmd(&local, {}));
  EXPECT_STREQ(command->GetResourceFilename(0), "ZEMTestPickCmd");
  EXPECT_STREQ(command->GetResourceFilename(-1), "ZEMTestPickCmd");
  EXPECT_STREQ(command->GetResourceFilename(1), "ZEMDialogAgent");
  EXPECT_EQ(command->GetResourceFilename(2), nullptr);
  auto base = ZEMVar<ZEMStateCommand>::Adopt(new ZEMStateCommand("plain"));
  EXPECT_STREQ(base->GetResourceFilename(0), "ZEMStateCommand");
  EXPECT_STREQ(base->GetResourceFilename(1), "ZEMDialogAgent");
  auto agent = ZEMVar<ZEMPathElementAgent>::Adopt(new ZEMPathElementAgent("p"));
  EXPECT_STREQ(agent->GetResourceFilename(1), "ZEMDialogAgent");
}

}  // namespace

/*
 * Builds small widget trees and checks who keeps whom alive, what a parent passes on to its
 * children, and in what order a button notifies. A layout holds its own reference to each child,
 * so a creator can release its own once the child is attached. The fixture and the live object
 * counts show whether a tree went completely.
 */
#include "host/ui/ZEMVidWidget.h"

#include <gtest/gtest.h>

#include "host/ui/ZEMVidCtlButtonIcon.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "host/ui/ZEMVidLayStack.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using WidgetTree = ZEMLeakCheckedTest;

TEST_F(WidgetTree, TheLayoutHoldsItsChildrenAndTheCreatorLetsGo) {
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  auto* grid = new ZEMVidLayGrid(nullptr, "SelectUnder_Grid03");
  auto* stack = new ZEMVidLayStack(nullptr, "SelectUnder_LayStack");
  stack->SetOrientation(ZEMVidLayStack::Horizontal);
  stack->SetHAlignment(ZEMVidLayStack::Center);
  const char* names[] = {"Btn_First", "Btn_Previous", "Btn_Next"};
  for (const char* n : names) {
    auto* b = new ZEMVidCtlButtonIcon(nullptr, n);
    b->SetTextures("I_SUBegin.png", "I_SUBegin.png", "I_SUBegin.png");
    ASSERT_EQ(stack->Append(b), S_OK);
    // The stack holds its own reference by now, so the button lives on after its creation
    // reference is dropped.
    b->Release();
  }
  ASSERT_EQ(grid->Attach(stack, ZEMVidLayGridConstraints(0, 1, 1, 1, 1, 1, 1, 1)), S_OK);
  stack->Release();
  EXPECT_EQ(stack->Append(grid), E_INVALIDARG);  // a cycle is refused
  ASSERT_EQ(stack->GetChildCount(), 3);
  // Children are numbered from 1: three were appended, so 2 is the second and 4 is past the end.
  EXPECT_STREQ(stack->GetChild(2)->GetName(), "Btn_Previous");
  EXPECT_EQ(stack->GetChild(4), nullptr);
  EXPECT_EQ(grid->FindWidget("Btn_Next")->GetParentWidget(), stack);
  grid->SetColumnWeight(2, 0.0);
  EXPECT_EQ(grid->GetColumnWeight(2), 0.0);
  EXPECT_EQ(grid->GetColumnWeight(0), 1.0);
  EXPECT_EQ(grid->GetColumnCount(), 2);
  grid->Release();  // the whole tree goes with its root
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before);
}

TEST_F(WidgetTree, AChildKeptElsewhereOutlivesItsParentWithoutADanglingBackPointer) {
  auto button = ZEMVar<ZEMVidCtlButton>::Adopt(new ZEMVidCtlButton(nullptr, "b"));
  {
    auto grid = ZEMVar<ZEMVidLayGrid>::Adopt(new ZEMVidLayGrid(nullptr, "g"));
    grid->Attach(button, ZEMVidLayGridConstraints());
    grid->SetVisibleFlag(0);
    // The button's own flag was never changed; it counts as hidden only through its grid, and
    // shows again once the grid is gone.
    EXPECT_FALSE(button->IsShown());
  }
  EXPECT_EQ(button->GetParentWidget(), nullptr);
  EXPECT_TRUE(button->IsShown());
}

TEST_F(WidgetTree, CreationFailsCleanlyWhenTheAllocatorGivesNoMemory) {
  ZEMBaseUnknown::FailAllocations(0, 1);
  auto* b = new ZEMVidCtlButton(nullptr, "b");
  // Ends the simulated failure before the check, so later allocations succeed.
  ZEMBaseUnknown::FailAllocations(0, 0);
  EXPECT_EQ(b, nullptr);
}

TEST_F(WidgetTree, CheckButtonClickTogglesBeforeTheNotificationsAndReleaseSendsOnlyOne) {
  class Listener : public ZEMCommand {
   public:
    Listener() : ZEMCommand("l") {}
    void On(ZEMCommand* s, ZEMNotification* n, ZEMCommandClientData) {
      log += std::string(n->GetKind()) + "/" +
             std::to_string(dynamic_cast<ZEMVidCtlButton*>(s)->GetCheckState()) + " ";
    }
    std::string log;
  };
  auto b = ZEMVar<ZEMVidCtlButton>::Adopt(new ZEMVidCtlButton(nullptr, "Chkbx_Invert", ZEMVidCtlButton::Check));
  auto l = ZEMVar<Listener>::Adopt(new Listener);
  l->AddAnalyseNotificationCB(b, nullptr, &Listener::On, nullptr);
  b->UserClick();
  // The click has already checked the button, so this asks for the state it has: S_FALSE, and
  // nothing is logged.
  EXPECT_EQ(b->UserCheck(1), S_FALSE);
  b->UserReleaseMouse();
  EXPECT_EQ(l->log, "ZEMVidCtlButton.MouseRelease/1 ZEMVidCtlButton.Click/1 ZEMVidCtlButton.MouseRelease/1 ");
}

}  // namespace

/*
 * Tests a dialog owned by a command that may hide and release it from inside the dialog's own
 * event. The Owner creates the panel, binds the Apply, Reject and close handlers and then shows
 * it. A User call raises the event, the Owner's handler writes to the log, and for Reject and
 * close it also calls End, which gives up the Owner's reference. The dialog must therefore survive
 * until its own method has returned, and a test must not touch the panel after such a call.
 */
#include "host/ui/ZEMVidFraDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidCtlButton.h"
#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Owns a dialog as a command owns its panel: one reference, released when it ends.
class Owner : public ZEMCommand {
 public:
  Owner() : ZEMCommand("owner") {
    panel = new ZEMVidFraDialog(this, "SelectUnder_MainPanel");
    panel->SetStandardButtons(ZEMVidFraDialog::Apply | ZEMVidFraDialog::Reject);
    panel->SetEscapeButton(ZEMVidFraDialog::Reject);
    using H = ZEMSYPWRefMethEventHandler<Owner, ZEMVidFraDialogButtonClickedEventArgs>;
    // These handlers hold no reference to their target, so the Owner's counted panel does not form
    // a cycle with them.
    H::Bind(panel, ZEMVidFraDialog::ApplyButtonClicked(), this, &Owner::OnButton);
    H::Bind(panel, ZEMVidFraDialog::RejectButtonClicked(), this, &Owner::OnReject);
    AddAnalyseNotificationCB(panel, panel->GetCloseNotification(), &Owner::OnClose, nullptr);
    // Shown last, once the handlers are in place; the User entry points refuse a hidden dialog.
    panel->SetVisibleFlag(1);
  }
  void OnButton(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs* a) {
    log.push_back("apply " + std::to_string(a->GetButton()));
  }
  // Ends like the command does: hides and releases the panel from inside its own event.
  void OnReject(ZEMCommand* sender, ZEMVidFraDialogButtonClickedEventArgs* a) {
    log.push_back("reject " + std::to_string(a->GetButton()));
    End();
  }
  void OnClose(ZEMCommand*, ZEMNotification* n, ZEMCommandClientData) {
    log.push_back(n->GetKind());
    End();
  }
  // May run twice, first from a handler and again from the destructor; the null pointer makes the
  // second run do nothing. Hiding comes before Release because the panel may not exist afterwards.
  void End() {
    if (!panel) return;
    panel->SetVisibleFlag(0);
    panel->Release();
    panel = nullptr;
  }
  ~Owner() override { End(); }

  ZEMVidFraDialog* panel;  // counted
  std::vector<std::string> log;
};

class Dialog : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    owner = ZEMVar<Owner>::Adopt(new Owner);
  }
  void TearDown() override {
    // Destroying the Owner also releases a panel that the test left open, before the base TearDown
    // runs.
    owner = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  ZEMVar<Owner> owner;
};

TEST_F(Dialog, PanelClosedAndReleasedFromItsOwnButtonHandler) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  // The Apply handler only logs, so the panel is still there for the Reject click, whose handler
  // releases it.
  ASSERT_EQ(owner->panel->UserClickButton(ZEMVidFraDialog::Apply), S_OK);
  ASSERT_EQ(owner->panel->UserClickButton(ZEMVidFraDialog::Reject), S_OK);
  EXPECT_EQ(owner->panel, nullptr);
  EXPECT_LT(ZEMBaseUnknown::GetLiveObjectCount(), live);  // the dialog is gone
  // The numbers are the button values carried by the event arguments: Apply is 128 and Reject is
  // 32.
  EXPECT_EQ(owner->log, (std::vector<std::string>{"apply 128", "reject 32"}));
}

TEST_F(Dialog, EscapeActsAsTheRejectingButton) {
  ASSERT_EQ(owner->panel->UserPressEscape(), S_OK);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"reject 32"}));
}

TEST_F(Dialog, TitleBarCloseSendsTheCloseNotification) {
  // A plain copy of the pointer, valid only until the successful UserClose; after that the test
  // looks at the Owner alone.
  ZEMVidFraDialog* p = owner->panel;
  p->SetCloseButtonFlag(0);
  EXPECT_EQ(p->UserClose(), E_UNEXPECTED);
  p->SetCloseButtonFlag(1);
  ASSERT_EQ(p->UserClose(), S_OK);
  EXPECT_EQ(owner->log, (std::vector<std::string>{ZEMVidFraWindow::CloseKind}));
  EXPECT_EQ(owner->panel, nullptr);
}

TEST_F(Dialog, DisabledOrMissingButtonsAndHiddenDialogsAreRefused) {
  ZEMVidFraDialog* p = owner->panel;
  ASSERT_EQ(p->SetButtonEnableFlag(ZEMVidFraDialog::Apply, 0), S_OK);
  EXPECT_EQ(p->GetButtonEnableFlag(ZEMVidFraDialog::Apply), 0);
  EXPECT_EQ(p->UserClickButton(ZEMVidFraDialog::Apply), E_UNEXPECTED);
  // OK is not among the dialog's standard buttons, so it is refused just like a disabled button.
  EXPECT_EQ(p->UserClickButton(ZEMVidFraDialog::OK), E_UNEXPECTED);
  // The flag can be set for one button at a time; a combination of two is refused.
  EXPECT_EQ(p->SetButtonEnableFlag(ZEMVidFraDialog::Apply | ZEMVidFraDialog::OK, 1), E_INVALIDARG);
  p->SetVisibleFlag(0);
  EXPECT_EQ(p->UserPressEscape(), E_UNEXPECTED);
  // Escape was refused above because the dialog was hidden. Now it is shown again but has no
  // escape button, which is a second reason to refuse.
  p->SetEscapeButton(ZEMVidFraDialog::NoButton);
  p->SetVisibleFlag(1);
  EXPECT_EQ(p->UserPressEscape(), E_UNEXPECTED);
  EXPECT_TRUE(owner->log.empty());
}

TEST_F(Dialog, AButtonDisabledBeforeItIsShownStaysDisabled) {
  ZEMVidFraDialog* p = owner->panel;
  ASSERT_EQ(p->SetButtonEnableFlag(ZEMVidFraDialog::Help, 0), S_OK);
  // Help is not among the buttons yet, so this 0 alone does not prove that the setting was stored;
  // the same check after the button is added does.
  EXPECT_EQ(p->GetButtonEnableFlag(ZEMVidFraDialog::Help), 0);  // not shown
  p->SetStandardButtons(p->GetStandardButtons() | ZEMVidFraDialog::Help);
  EXPECT_EQ(p->GetButtonEnableFlag(ZEMVidFraDialog::Help), 0);
  EXPECT_EQ(p->UserClickButton(ZEMVidFraDialog::Help), E_UNEXPECTED);
  ASSERT_EQ(p->SetButtonEnableFlag(ZEMVidFraDialog::Help, 1), S_OK);
  EXPECT_EQ(p->GetButtonEnableFlag(ZEMVidFraDialog::Help), 1);
}

TEST_F(Dialog, AutoCloseHidesAfterTheEvent) {
  ZEMVidFraDialog* p = owner->panel;
  p->SetAutoCloseFlag(1);
  ASSERT_EQ(p->UserClickButton(ZEMVidFraDialog::Apply), S_OK);
  // The Apply handler does not hide the panel, so the hiding comes from the auto-close flag. The
  // Owner still holds its reference, which keeps p valid here.
  EXPECT_EQ(p->GetVisibleFlag(), 0);
  EXPECT_EQ(owner->log.size(), 1u);
}

TEST_F(Dialog, WindowIsFoundByNameOnlyWhileShownAndWidgetsInsideAreReachable) {
  ZEMVidFraDialog* p = owner->panel;
  EXPECT_EQ(ZEMVidFraWindow::FindShownWindow("SelectUnder_MainPanel"), p);
  auto grid = ZEMVar<ZEMVidLayGrid>::Adopt(new ZEMVidLayGrid(p, "grid"));
  auto button = ZEMVar<ZEMVidCtlButton>::Adopt(new ZEMVidCtlButton(p, "Btn_Add"));
  // The first two arguments are the row and the column, read back below as 1 and 2.
  ASSERT_EQ(grid->Attach(button, ZEMVidLayGridConstraints(1, 2, 1, 1, 0, 0, 1, 1)), S_OK);
  // A widget can be placed in the grid once; the refused call also leaves the first constraints
  // unchanged.
  EXPECT_EQ(grid->Attach(button, ZEMVidLayGridConstraints()), E_INVALIDARG);  // placed already
  ASSERT_EQ(p->SetApplicativeWidget(grid), S_OK);
  // The dialog takes its applicative widget once, and even the same grid is refused the second
  // time.
  EXPECT_EQ(p->SetApplicativeWidget(grid), E_UNEXPECTED);
  EXPECT_EQ(p->FindWidget("Btn_Add"), button.get());
  ZEMVidLayGridConstraints c;
  ASSERT_EQ(grid->GetConstraints(button, c), S_OK);
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.column, 2);
  EXPECT_FALSE(c.IsAttached(ZEMVidLayGridConstraints::AttachLeft));
  EXPECT_TRUE(c.IsAttached(ZEMVidLayGridConstraints::AttachBottom));
  EXPECT_TRUE(button->IsReachable());
  p->SetVisibleFlag(0);
  // The button's own flag was not touched: hiding the dialog around it is enough to make it
  // unreachable and to refuse clicks.
  EXPECT_FALSE(button->IsReachable());
  EXPECT_EQ(button->UserClick(), E_UNEXPECTED);
  EXPECT_EQ(ZEMVidFraWindow::FindShownWindow("SelectUnder_MainPanel"), nullptr);
}

}  // namespace

/*
 * Drives a blocking message window from a scripted front end. DisplayBlocked hands the window to
 * the installed modal runner, whose RunModal copies what is on display and then calls the test's
 * answer function, so the reply arrives while DisplayBlocked is still on the stack. That reply
 * becomes the return value of DisplayBlocked. A Runner has to exist before the call; without one
 * the window files a report and returns Closed.
 */
#include "host/ui/ZEMDlgNotify.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/ui/ZEMCheckReport.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class Runner : public ZEMDlgModalRunner {
 public:
  Runner() { _pPrevious = ZEMDlgNotify::SetModalRunner(this); }
  // Putting the previous runner back keeps later windows from reaching a destroyed Runner, so
  // nested Runners must end in reverse order.
  ~Runner() override { ZEMDlgNotify::SetModalRunner(_pPrevious); }
  void RunModal(ZEMDlgNotify* w) override {
    // Copied during the wait because the window is hidden again by the time DisplayBlocked
    // returns.
    shownWhileWaiting = w->GetVisibleFlag() && w->IsInModalWait();
    title = w->GetTitle().ToUtf8();
    text = w->GetText().ToUtf8();
    if (answer) answer(w);
  }
  std::function<void(ZEMDlgNotify*)> answer;
  bool shownWhileWaiting = false;
  std::string title, text;

 private:
  ZEMDlgModalRunner* _pPrevious;
};

using MessageWindow = ZEMLeakCheckedTest;

TEST_F(MessageWindow, TheFrontEndAnswersWhileTheWindowWaits) {
  Runner runner;
  runner.answer = [](ZEMDlgNotify* w) { EXPECT_EQ(w->UserAnswer(ZEMDlgNotify::OK), S_OK); };
  auto w = ZEMVar<ZEMDlgNotify>::Adopt(new ZEMDlgNotify(nullptr, "SelectUnder_Info", 0x4004000));
  EXPECT_EQ(w->GetIcon(), ZEMDlgNotify::InformationIcon);
  EXPECT_EQ(w->DisplayBlocked("No children", "Select Under"), ZEMDlgNotify::OK);
  EXPECT_TRUE(runner.shownWhileWaiting);
  EXPECT_EQ(runner.title, "Select Under");
  EXPECT_EQ(runner.text, "No children");
  EXPECT_EQ(w->GetVisibleFlag(), 0);
  EXPECT_EQ(w->UserAnswer(ZEMDlgNotify::OK), E_UNEXPECTED);  // not waiting any more
}

TEST_F(MessageWindow, AnswersAreLimitedToTheStyleButtonsAndCloseAnswersClosed) {
  Runner runner;
  HRESULT refused = S_OK;
  runner.answer = [&](ZEMDlgNotify* w) {
    refused = w->UserAnswer(ZEMDlgNotify::Yes);
    w->UserClose();
  };
  auto w = ZEMVar<ZEMDlgNotify>::Adopt(new ZEMDlgNotify(nullptr, "m", ZEMDlgNotify::OKCancelButtons));
  // Closed is accepted although the style names only OK and Cancel.
  EXPECT_EQ(w->GetAnswerButtons(), ZEMDlgNotify::OK | ZEMDlgNotify::Cancel | ZEMDlgNotify::Closed);
  EXPECT_EQ(w->DisplayBlocked("t", "x"), ZEMDlgNotify::Closed);
  EXPECT_EQ(refused, E_INVALIDARG);
}

TEST_F(MessageWindow, WithoutAFrontEndItReportsAndReturnsClosed) {
  ZEMCheckReport::Clear();
  auto w = ZEMVar<ZEMDlgNotify>::Adopt(new ZEMDlgNotify(nullptr, "m", 0));
  EXPECT_EQ(w->DisplayBlocked("t", "x"), ZEMDlgNotify::Closed);
  EXPECT_EQ(ZEMCheckReport::Count("ZEMDlgNotify::DisplayBlocked without a front-end"), 1);
}

TEST_F(MessageWindow, AWindowReleasedByItsOwnerDuringTheWaitSurvivesUntilItReturns) {
  Runner runner;
  // Held as a raw pointer because the callback gives up the test's reference; DisplayBlocked must
  // hold its own, or UserAnswer would touch a freed window.
  auto* w = new ZEMDlgNotify(nullptr, "m", 0);
  runner.answer = [&](ZEMDlgNotify* win) {
    win->Release();  // the owner lets go while the window still waits
    win->UserAnswer(ZEMDlgNotify::OK);
  };
  EXPECT_EQ(w->DisplayBlocked("t", "x"), ZEMDlgNotify::OK);
}

}  // namespace

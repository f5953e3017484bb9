/*
 * Drives real modal message boxes to check how a blocking notify window gets its answer while a
 * runner is alive. Each test that shows a box builds the runner, queues a callback through
 * WhenBoxShows and then calls DisplayBlocked. That call blocks until the box ends, so the callback
 * has to be queued before it and runs from the box's own event loop. Results come back through
 * pointers and references to the test's locals, which outlive the callback.
 */
#include "host/qt/ZEMQtMessageBoxRunner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "host/ui/ZEMDlgNotify.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Waits (re-arming itself) until the modal box is up, then lets `answer` act on it.
void WhenBoxShows(std::function<void(QMessageBox*)> answer, QString* seenText = nullptr, QString* seenTitle = nullptr) {
  QTimer::singleShot(10, [answer, seenText, seenTitle] {
    // The cast gives null both when no modal widget is up and when the modal one is not a message
    // box, so either case waits another 10 ms.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return WhenBoxShows(answer, seenText, seenTitle);
    // Read before answering, since the answer ends the box.
    if (seenText) *seenText = box->text();
    if (seenTitle) *seenTitle = box->windowTitle();
    answer(box);
  });
}

class MessageBoxRunner : public ZEMLeakCheckedTest {};

TEST_F(MessageBoxRunner, TheButtonPressedIsTheAnswer) {
  ZEMQtMessageBoxRunner runner;
  // Constructing the runner is enough to register it.
  ASSERT_EQ(ZEMDlgNotify::GetModalRunner(), &runner);
  struct Case {
    int style;
    QMessageBox::StandardButton pressed;  // NoButton: Escape; Abort: the title-bar close
    int answer;
  };
  const Case cases[] = {
      {ZEMDlgNotify::InformationIcon, QMessageBox::Ok, ZEMDlgNotify::OK},
      {ZEMDlgNotify::OKCancelButtons | ZEMDlgNotify::WarningIcon, QMessageBox::Cancel, ZEMDlgNotify::Cancel},
      {ZEMDlgNotify::YesNoButtons | ZEMDlgNotify::QuestionIcon, QMessageBox::No, ZEMDlgNotify::No},
      {ZEMDlgNotify::YesNoCancelButtons, QMessageBox::Yes, ZEMDlgNotify::Yes},
      {ZEMDlgNotify::OKCancelButtons, QMessageBox::NoButton, ZEMDlgNotify::Cancel},
      {ZEMDlgNotify::YesNoButtons, QMessageBox::Abort, ZEMDlgNotify::No},
      {ZEMDlgNotify::OKButton, QMessageBox::Abort, ZEMDlgNotify::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto window = ZEMVar<ZEMDlgNotify>::Adopt(new ZEMDlgNotify(nullptr, "SelectUnder_Info", c.style));
    QString text, title;
    WhenBoxShows(
        [c](QMessageBox* box) {
          if (c.pressed == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
          else if (c.pressed == QMessageBox::Abort)
            box->close();
          else
            box->button(c.pressed)->click();
        },
        &text, &title);
    EXPECT_EQ(window->DisplayBlocked("No children.", "Select Under"), c.answer);
    EXPECT_EQ(text, "No children.");
    EXPECT_EQ(title, "Select Under");
    EXPECT_FALSE(window->GetVisibleFlag());
  }
  // Seven cases with one box each: a box skipped or shown twice would change the count.
  EXPECT_EQ(runner.GetShownCount(), 7);
}

TEST_F(MessageBoxRunner, TheBoxShowsTheWindowsIcon) {
  ZEMQtMessageBoxRunner runner;
  auto window = ZEMVar<ZEMDlgNotify>::Adopt(new ZEMDlgNotify(nullptr, "W", ZEMDlgNotify::ErrorIcon));
  // Starts at a value the test does not expect, so a callback that never ran cannot pass.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenBoxShows([&icon](QMessageBox* box) {
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  window->DisplayBlocked("t", "T");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(MessageBoxRunner, TheEarlierRunnerComesBackWhenItGoes) {
  ZEMDlgModalRunner* before = ZEMDlgNotify::GetModalRunner();
  {
    ZEMQtMessageBoxRunner runner;
    EXPECT_EQ(ZEMDlgNotify::GetModalRunner(), &runner);
  }
  EXPECT_EQ(ZEMDlgNotify::GetModalRunner(), before);
}

}  // namespace

/*
 * Checks that a host calendar and its Qt window stay in step, both ways. The fixture shows a host
 * calendar set to 29 February 2024 and takes the window the front end holds for it. One test
 * clicks a day in Qt and reads it back from the host, then sets a day in the host and reads it
 * from Qt. The other presses the buttons and closes the window, with a listener recording what
 * reaches the host side. Listener and calendar must be released before the front end.
 */
#include "host/qt/ZEMQtCalendarWindow.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "host/dialog/ZEMCommand.h"
#include "host/qt/ZEMQtFrontEnd.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Listens to the calendar's buttons as the date combo does.
class Listener : public ZEMCommand {
 public:
  // One handler serves the three notifications, so the log also keeps the order in which they
  // came.
  explicit Listener(ZEMPLMDlgDate* calendar) : ZEMCommand("listener") {
    for (ZEMNotification* n : {calendar->GetDiaOKNotification(), calendar->GetDiaCANCELNotification(),
                               calendar->GetWindCloseNotification()})
      AddAnalyseNotificationCB(calendar, n, &Listener::OnNotified, nullptr);
  }
  void OnNotified(ZEMCommand*, ZEMNotification* n, ZEMCommandClientData) { log.push_back(n->GetKind()); }
  std::vector<std::string> log;
};

class CalendarWindow : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pFrontEnd = std::make_unique<ZEMQtFrontEnd>();
    _pCalendar = ZEMVar<ZEMPLMDlgDate>::Adopt(new ZEMPLMDlgDate(nullptr, "Calendar", 0x40e00, 7));
    _pListener = ZEMVar<Listener>::Adopt(new Listener(_pCalendar));
    _pCalendar->SetDate(2024, 2, 29);
    _pCalendar->SetVisibility(ZEMPLMDlgDate::Shown);
    _pWindow = _pFrontEnd->calendar();
    ASSERT_TRUE(_pWindow);
  }
  // The deferred deletes are delivered while the front end still exists, and the base TearDown
  // comes last, after the objects held here are gone.
  void TearDown() override {
    _pListener = nullptr;
    _pCalendar = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _pFrontEnd.reset();
    ZEMLeakCheckedTest::TearDown();
  }

  std::unique_ptr<ZEMQtFrontEnd> _pFrontEnd;
  ZEMVar<ZEMPLMDlgDate> _pCalendar;
  ZEMVar<Listener> _pListener;
  // Turns null when Qt deletes the window, which is how the second test sees it go.
  QPointer<ZEMQtCalendarWindow> _pWindow;
};

TEST_F(CalendarWindow, ShowsTheHostsDayAndGivesBackTheDayClicked) {
  EXPECT_TRUE(_pWindow->isVisible());
  EXPECT_EQ(_pWindow->calendar()->selectedDate(), QDate(2024, 2, 29));
  auto* days = _pWindow->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_TRUE(days);
  // Row 3, column 3 lies well inside the month grid, away from the 29th in February's last week;
  // the ASSERT_NE below confirms that the click really changed the day.
  const QModelIndex cell = days->model()->index(3, 3);
  QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
  const QDate clicked = _pWindow->calendar()->selectedDate();
  ASSERT_NE(clicked, QDate(2024, 2, 29));
  int y = 0, m = 0, d = 0;
  ASSERT_EQ(_pCalendar->GetDate(y, m, d), S_OK);
  EXPECT_EQ(QDate(y, m, d), clicked);

  _pCalendar->SetDate(2023, 12, 24);
  EXPECT_EQ(_pWindow->calendar()->selectedDate(), QDate(2023, 12, 24));
}

TEST_F(CalendarWindow, OKCancelAndTheTitleBarReachTheListeners) {
  QTest::mouseClick(_pWindow->okButton(), Qt::LeftButton);
  QTest::mouseClick(_pWindow->cancelButton(), Qt::LeftButton);
  _pWindow->close();
  EXPECT_EQ(_pListener->log, (std::vector<std::string>{ZEMPLMDlgDate::OKKind, ZEMPLMDlgDate::CancelKind,
                                                      ZEMVidFraWindow::CloseKind}));
  // close() was reported to the listener but did not hide the window; only the SetVisibility call
  // below does.
  EXPECT_TRUE(_pWindow->isVisible()) << "the calendar's owner decides when it hides";
  _pCalendar->SetVisibility(ZEMPLMDlgDate::Hidden);
  EXPECT_FALSE(_pWindow->isVisible());
  _pListener = nullptr;
  _pCalendar = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(_pWindow);
}

}  // namespace

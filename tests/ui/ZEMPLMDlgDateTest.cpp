/*
 * Exercises a calendar window through its host setters and its User entry points, while a
 * listening command records the kind of each notification it receives. The buttons and closes only
 * send notifications; hiding the window is left to the listener. The fixture creates the calendar
 * before the owner that subscribes to it, and releases them in the opposite order. Dates travel as
 * whole days, and with no day set GetDate fails without writing its outputs.
 */
#include "host/ui/ZEMPLMDlgDate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ZEMTestFixture.h"

namespace {

// Listens to the calendar as the date combo does.
class Owner : public ZEMCommand {
 public:
  explicit Owner(ZEMPLMDlgDate* c) : ZEMCommand("owner") {
    for (ZEMNotification* n : {c->GetDiaOKNotification(), c->GetDiaCANCELNotification(),
                               c->GetDiaCLOSENotification(), c->GetMDICloseNotification(),
                               c->GetWindCloseNotification()})
      AddAnalyseNotificationCB(c, n, &Owner::OnNotify, nullptr);
  }
  // Stores the kind as text, so a test can compare both the set and the order of notifications.
  void OnNotify(ZEMCommand*, ZEMNotification* n, ZEMCommandClientData) { seen.push_back(n->GetKind()); }
  std::vector<std::string> seen;
};

class Calendar : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    calendar = ZEMVar<ZEMPLMDlgDate>::Adopt(new ZEMPLMDlgDate(nullptr, "Calendar", 0x40e00, 7));
    owner = ZEMVar<Owner>::Adopt(new Owner(calendar));
  }
  void TearDown() override {
    // The owner goes first because it subscribed to the calendar, and both go before the base
    // TearDown, which the fixture's members would otherwise outlive.
    owner = nullptr;
    calendar = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  ZEMVar<ZEMPLMDlgDate> calendar;
  ZEMVar<Owner> owner;
};

TEST_F(Calendar, IsShownOnDemandAndRefusesTheUserWhileHidden) {
  EXPECT_EQ(calendar->GetVisibility(), ZEMPLMDlgDate::Hidden);
  EXPECT_EQ(calendar->UserPressOK(), E_UNEXPECTED);
  calendar->SetVisibility(ZEMPLMDlgDate::Shown);
  EXPECT_EQ(calendar->GetVisibility(), ZEMPLMDlgDate::Shown);
  // Neither the refused press nor showing the window sends a notification.
  EXPECT_TRUE(owner->seen.empty());
}

TEST_F(Calendar, PickThenOKGivesThePickedDay) {
  calendar->SetDate(2020, 1, 2);
  calendar->SetVisibility(ZEMPLMDlgDate::Shown);
  // February 2024 has 29 days, so the 30th is refused as no real day.
  EXPECT_EQ(calendar->UserPickDate(2024, 2, 30), E_INVALIDARG);
  ASSERT_EQ(calendar->UserPickDate(2024, 3, 15), S_OK);
  ASSERT_EQ(calendar->UserPressOK(), S_OK);
  int y = 0, m = 0, d = 0;
  ASSERT_EQ(calendar->GetDate(y, m, d), S_OK);
  EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 3, 15}));
  EXPECT_EQ(owner->seen, (std::vector<std::string>{ZEMPLMDlgDate::OKKind}));
  EXPECT_EQ(calendar->GetVisibility(), ZEMPLMDlgDate::Shown);  // the owner hides it
}

TEST_F(Calendar, CancelCloseAndWindowClosesEachSendTheirOwnNotification) {
  calendar->SetVisibility(ZEMPLMDlgDate::Shown);
  calendar->UserPressCancel();
  calendar->UserPressClose();
  calendar->UserClose();
  calendar->UserCloseMDI();
  // The entries follow the order of the calls; UserClose reports the kind defined by
  // ZEMVidFraWindow, and UserCloseMDI has a kind of its own.
  EXPECT_EQ(owner->seen,
            (std::vector<std::string>{ZEMPLMDlgDate::CancelKind, ZEMPLMDlgDate::CloseButtonKind,
                                      ZEMVidFraWindow::CloseKind, ZEMPLMDlgDate::MDICloseKind}));
}

TEST_F(Calendar, HostDatesGoInAsTheirDayAndComeBackAtMidnight) {
  ZEMTime noon;
  noon.SetDate(2024, 3, 15);
  noon.SetTime(12, 30, 0);
  calendar->SetDate(noon);
  ZEMTime out;
  ASSERT_EQ(calendar->GetDate(out), S_OK);
  // The 12:30 of the input is dropped: only the day is kept.
  EXPECT_EQ(out.ConvertToString("%Y-%m-%d %H:%M:%S").ToUtf8(), "2024-03-15 00:00:00");
  ZEMTime unset;
  unset.SetDate(-1, -1, -1);
  calendar->SetDate(unset);
  EXPECT_EQ(calendar->GetDate(out), E_FAIL);
  // The 15 is left over from the successful read above, which shows that the failed GetDate did
  // not write to its output.
  EXPECT_EQ(out.GetDay(), 15);
}

TEST_F(Calendar, AnUnsetDateLeavesNoDayPicked) {
  calendar->SetDate(-1, -1, -1);
  // The sevens are markers: if the failed GetDate leaves all three alone, their sum is still 21.
  int y = 7;
  int m = 7;
  int d = 7;
  EXPECT_EQ(calendar->GetDate(y, m, d), E_FAIL);
  EXPECT_EQ(y + m + d, 21);
}

}  // namespace

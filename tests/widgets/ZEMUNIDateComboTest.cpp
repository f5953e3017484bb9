#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/automation/ZEMAutoDriver.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMMetaClass.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/ui/ZEMCheckReport.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidFraWindow.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"
#include "widgets/ZEMUNIDateCombo.h"

// googletest finds this by argument-dependent lookup, so it stands outside the unnamed namespace
// below. An unset time prints as a word and is not formatted.
inline void PrintTo(const ZEMTime& time, std::ostream* os) {
  *os << (time.GetStatus() ? time.ConvertToString("%Y-%m-%d %H:%M:%S").ToUtf8() : "unset");
}

namespace {

using Lines = std::vector<std::string>;

// Counts the combo's selection events as another listener (the panel) sees them.
class SelectCounter : public ZEMCommand {
 public:
  SelectCounter() : ZEMCommand("counter") {}
  void OnSelect(ZEMCommand*, ZEMSYPEventArgs*) { ++count; }
  int count = 0;
};

// Asks with the same catalogue name and arguments as the combo, so the expected lines follow the
// catalogue and not a wording fixed here.
std::string Text(const char* key) {
  return ZEMMsgCatalog::BuildMessage("ZEMUNISelectUnderDlg", key, nullptr, 0, ZEMUnicodeString())
      .ToUtf8();
}

// Local midnight of the day. Both setters must return nonzero, so a refused date is reported here
// and not as a puzzling mismatch later.
ZEMTime Day(int y, int m, int d) {
  ZEMTime t;
  EXPECT_NE(t.SetDate(y, m, d), 0);
  EXPECT_NE(t.SetTime(0, 0, 0), 0);
  return t;
}

ZEMTime Unset() {
  ZEMTime t;
  // The combo marks "no date" with the same three -1 values. GetStatus is then zero, which
  // SetDateValue takes as the request to clear.
  t.SetDate(-1, -1, -1);
  return t;
}

// A date combo as the panel builds it, in a host context, with the local zone pinned to
// Auckland (twelve or thirteen hours from UTC, so a day computed in UTC is another day).
class DateCombo : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _Env.emplace();
    _Env->Set("TZ", "Pacific/Auckland");
    // The C library may keep the zone it read earlier until tzset makes it read TZ again.
    tzset();
    // Time 0 is midnight UTC, which is noon in Auckland. Without the zone's data the library would
    // usually fall back to UTC and give hour 0, and the tests would no longer tell a local day
    // from a UTC day.
    ASSERT_EQ(ZEMTime(0).GetHour(), 12) << "Pacific/Auckland missing from the time-zone data";
    // Entries left by earlier code would otherwise fail the check in TearDown.
    ZEMCheckReport::Clear();
    _Host = std::make_unique<ZEMScopedHostContext>();
    driver = std::make_unique<ZEMAutoDriver>();
    MakeCombo();
    counter = ZEMVar<SelectCounter>::Adopt(new SelectCounter);
    // Bound to the combo made just above. A test that calls MakeCombo again gets a combo this
    // counter does not hear.
    ZEMSYPWRefMethEventHandler<SelectCounter>::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(),
                                                    counter, &SelectCounter::OnSelect);
  }
  void TearDown() override {
    // The references go before Run: the combo's destructor hands a calendar that is still open to
    // the delayed destruction, and Run then deletes it while the host context still exists.
    driver.reset();
    combo = nullptr;
    counter = nullptr;
    _Window = nullptr;
    ZEMDelayedDestruction::Run();
    _Host.reset();
    // The streamed text is evaluated only when the check fails, so Entries()[0] is not read from
    // an empty list.
    EXPECT_TRUE(ZEMCheckReport::Entries().empty()) << ZEMCheckReport::Entries()[0].check;
    _Env.reset();
    tzset();
    ZEMLeakCheckedTest::TearDown();
  }

  // A new combo in a new shown window, in place of the earlier ones.
  void MakeCombo() {
    combo = ZEMVar<ZEMUNIDateCombo>::Adopt(new ZEMUNIDateCombo(nullptr, kCombo));
    // Fills the lines and binds the combo's own handlers. Without this call the list would be
    // empty and a chosen line would have no effect on the date.
    combo->BuildLines();
    _Window = ZEMVar<ZEMVidFraWindow>::Adopt(new ZEMVidFraWindow(nullptr, "DatePanel"));
    ASSERT_EQ(_Window->SetApplicativeWidget(combo), S_OK);
    _Window->SetVisibleFlag(1);
  }
  Lines GetLines() const {
    Lines lines;
    for (const ZEMUnicodeString& line : driver->GetLines(kCombo)) lines.push_back(line.ToUtf8());
    return lines;
  }
  static Lines FixedLines() {
    // The order gives the line numbers without a date line: 0 blank, 1 today, 2 before, 3 after, 4
    // another date.
    return {" ", Text("DateToday"), Text("DateBefore"), Text("DateAfter"), Text("DateOther")};
  }
  static Lines WithDateLine(const std::string& dateLine) {
    Lines lines = FixedLines();
    // Mirrors a _LineOffset of 1 in the combo: blank becomes 1, today 2, before 3, after 4 and
    // another date 5.
    lines.insert(lines.begin(), dateLine);
    return lines;
  }
  // The user's actions, played by the driver.
  ::testing::AssertionResult Played(HRESULT rc) const {
    if (rc == S_OK) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << driver->GetLastError().ToUtf8();
  }
  ::testing::AssertionResult Select(int line) { return Played(driver->SelectLine(kCombo, line)); }
  ::testing::AssertionResult OpenList() { return Played(driver->OpenDropDown(kCombo)); }
  ::testing::AssertionResult Pick(int y, int m, int d) {
    return Played(driver->PickCalendarDate(y, m, d));
  }
  ::testing::AssertionResult Press(const char* button) {
    return Played(driver->PressCalendar(button));
  }
  // The panel goes, with the combo it shows.
  void ReleasePanel() {
    // The fixture and the window each keep the combo alive, so both references have to go.
    combo = nullptr;
    _Window = nullptr;
  }
  // The calendar shown, or null.
  ZEMPLMDlgDate* ShownCalendar() const { return driver->FindShownCalendar(); }
  // The user chooses line `line`, which opens the calendar, picks the day and presses OK.
  void ChooseInCalendar(int line, int y, int m, int d) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Select(line));
    ASSERT_TRUE(Pick(y, m, d));
    ASSERT_TRUE(Press("OK"));
  }
  ZEMTime HeldDate() const {
    // Starts unset, so a failed call returns a value that equals no real day.
    ZEMTime held = Unset();
    EXPECT_EQ(combo->GetDateValue(held), S_OK);
    return held;
  }

  static constexpr const char* kCombo = "DateCombo";
  std::unique_ptr<ZEMAutoDriver> driver;
  ZEMVar<ZEMUNIDateCombo> combo;
  ZEMVar<SelectCounter> counter;

 private:
  ZEMVar<ZEMVidFraWindow> _Window;  // counted: shows the combo
  std::optional<ZEMScopedEnv> _Env;
  std::unique_ptr<ZEMScopedHostContext> _Host;
};

TEST_F(DateCombo, NewComboOffersTheFixedLinesWithoutSelectionOrDate) {
  // With a missing key the combo and the expected lines would be empty alike, and the comparisons
  // of lines would still pass.
  for (const char* key : {"DateToday", "DateBefore", "DateAfter", "DateOther"})
    EXPECT_FALSE(Text(key).empty()) << key << " missing from the catalogue";
  EXPECT_EQ(GetLines(), FixedLines());
  // BuildLines fills the list without selecting, and no choice has been made yet, hence -1 and no
  // event.
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  EXPECT_EQ(combo->GetMaxVisibleItems(), 5);
  EXPECT_EQ(combo->GetDateMode(), 0);
  // Filled with an unrelated day, so the check after the failed call shows that the output was
  // left as it was.
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
  EXPECT_EQ(untouched, Day(2001, 2, 3));
  ZEMUnicodeString text("kept");
  EXPECT_EQ(combo->GetDateText(text), E_FAIL);
  EXPECT_EQ(text.ToUtf8(), "kept");
  EXPECT_EQ(counter->count, 0);
}

TEST_F(DateCombo, TodayLineGivesTodayAtMidnightAndLeavesTheLinesAlone) {
  ASSERT_TRUE(Select(1));
  ZEMTime now;
  ZEMTime held = HeldDate();
  EXPECT_EQ(held.GetYear(), now.GetYear());
  EXPECT_EQ(held.GetMonth(), now.GetMonth());
  EXPECT_EQ(held.GetDay(), now.GetDay());
  EXPECT_EQ(held.ConvertToString("%H:%M:%S").ToUtf8(), "00:00:00");
  ZEMUnicodeString text;
  ASSERT_EQ(combo->GetDateText(text), S_OK);
  EXPECT_EQ(text.ToUtf8(), now.ConvertToString("%m/%d/%y").ToUtf8());
  EXPECT_EQ(combo->GetDateMode(), 0);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 1);
  EXPECT_EQ(counter->count, 1);  // the user's choice only: nothing rebuilt
  EXPECT_EQ(ShownCalendar(), nullptr);
}

TEST_F(DateCombo, BeforeLineOpensTheOwnedCalendarWithTheModeAlreadySet) {
  ASSERT_TRUE(Select(2));
  ZEMPLMDlgDate* calendar = ShownCalendar();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->GetStyle(), 0x40e00);
  EXPECT_EQ(calendar->GetFlags(), 7);
  EXPECT_EQ(calendar->GetFather(), static_cast<ZEMCommand*>(combo.get()));
  EXPECT_FALSE(calendar->HasDate());  // the combo holds no date yet
  // The mode is the line less _LineOffset less 1, here 2 - 0 - 1 = 1. It is set as the calendar
  // opens, not when OK is pressed.
  EXPECT_EQ(combo->GetDateMode(), 1);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 2);
}

struct CalendarLine {
  const char* name;
  int line;
  const char* prefix;
  int mode;
};
void PrintTo(const CalendarLine& p, std::ostream* os) { *os << p.name; }

class DateComboCalendarLine : public DateCombo,
                              public ::testing::WithParamInterface<CalendarLine> {};

TEST_P(DateComboCalendarLine, OKShowsThePickedDayFirstWithItsPrefixAndSelectsIt) {
  const CalendarLine& p = GetParam();
  ChooseInCalendar(p.line, 2024, 3, 15);
  EXPECT_EQ(GetLines(), WithDateLine(std::string(p.prefix) + "03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  // Flag 1 is given to the date line alone; the fixed lines carry 0.
  EXPECT_EQ(combo->GetLineFlag(0), 1);
  EXPECT_EQ(combo->GetLineFlag(1), 0);
  // The five fixed lines and the date line; the limit follows the line count at each rebuild.
  EXPECT_EQ(combo->GetMaxVisibleItems(), 6);
  EXPECT_EQ(combo->GetDateMode(), p.mode);
  EXPECT_EQ(HeldDate(), Day(2024, 3, 15));
  ZEMUnicodeString text;
  ASSERT_EQ(combo->GetDateText(text), S_OK);
  EXPECT_EQ(text.ToUtf8(), "03/15/24");  // never a prefix
  EXPECT_EQ(counter->count, 2);          // the user's choice, then the combo's own selection
  EXPECT_EQ(ShownCalendar(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lines, DateComboCalendarLine,
                         ::testing::Values(CalendarLine{"Before", 2, "< ", 1},
                                           CalendarLine{"After", 3, "> ", 2},
                                           CalendarLine{"Other", 4, "", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DateCombo, PickedDayComesAtMidnightWhateverTheTimeHeldBefore) {
  ChooseInCalendar(4, 2024, 3, 15);
  // SetDateValue keeps the time of day it is given, so the combo now holds 15:45:10. The OK
  // handler must reset it, or the next picked day would not equal midnight.
  ZEMTime afternoon = Day(2024, 3, 20);
  afternoon.SetTime(15, 45, 10);
  ASSERT_EQ(combo->SetDateValue(afternoon), S_OK);
  ChooseInCalendar(3, 2024, 3, 22);  // before, below the date line
  EXPECT_EQ(HeldDate(), Day(2024, 3, 22));
  EXPECT_EQ(GetLines(), WithDateLine("< 03/22/24"));
}

TEST_F(DateCombo, CalendarGoesAwayAtTheDelayedDestructionAfterOK) {
  ASSERT_TRUE(Select(4));
  // A weak reference, so the test can ask whether the calendar was deleted without keeping it
  // alive.
  ZEMBaseUnknown_WR calendar(ShownCalendar());
  ASSERT_FALSE(calendar.IsGone());
  ASSERT_TRUE(Pick(2024, 3, 15));
  // Pressed outside the loop's dispatch: the combo asks for the calendar's destruction, which
  // never happens inside the caller's stack.
  ASSERT_EQ(ShownCalendar()->UserPressOK(), S_OK);
  EXPECT_FALSE(calendar.IsGone());
  // Exactly one object was waiting: the combo handed its calendar over once.
  EXPECT_EQ(ZEMDelayedDestruction::Run(), 1);
  EXPECT_TRUE(calendar.IsGone());
}

TEST_F(DateCombo, BlankLineBelowTheDateLineClearsTheDate) {
  ChooseInCalendar(4, 2024, 3, 15);
  ASSERT_TRUE(Select(1));  // the blank line, now below the date line
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(combo->GetDateMode(), 0);
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
}

TEST_F(DateCombo, ChoosingLineZeroChangesNothing) {
  ASSERT_TRUE(Select(0));  // the blank line of a combo without date
  EXPECT_EQ(combo->GetDateMode(), 0);
  EXPECT_EQ(GetLines(), FixedLines());

  ChooseInCalendar(2, 2024, 3, 15);
  counter->count = 0;
  ASSERT_TRUE(Select(0));  // the date line
  EXPECT_EQ(GetLines(), WithDateLine("< 03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(combo->GetDateMode(), 1);
  EXPECT_EQ(HeldDate(), Day(2024, 3, 15));
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(ShownCalendar(), nullptr);
}

TEST_F(DateCombo, SetDateValueOnAComboWithoutDateFailsSilently) {
  // A valid date only replaces one the combo already holds. With none held the call returns before
  // any rebuild, so no selection or event follows.
  EXPECT_EQ(combo->SetDateValue(Day(2024, 3, 15)), E_FAIL);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
  EXPECT_EQ(counter->count, 0);
}

TEST_F(DateCombo, SetDateValueReplacesAHeldDateAndTheUnsetDateClearsIt) {
  ChooseInCalendar(4, 2024, 3, 15);
  counter->count = 0;
  // Replacing the date leaves the mode alone: it stays 3, so the new line has no prefix.
  ASSERT_EQ(combo->SetDateValue(Day(2023, 12, 25)), S_OK);
  EXPECT_EQ(GetLines(), WithDateLine("12/25/23"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_EQ(HeldDate(), Day(2023, 12, 25));
  EXPECT_EQ(combo->GetDateMode(), 3);
  EXPECT_EQ(counter->count, 1);  // the rebuilt lines' selection

  // A date was held, so clearing rebuilds the lines. Without a date line the blank one is at 0.
  ASSERT_EQ(combo->SetDateValue(Unset()), S_OK);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
  EXPECT_EQ(combo->GetDateMode(), 0) << "the mode goes with the date";
  // Cleared, it refuses dates again: the test is on the combo's own date.
  EXPECT_EQ(combo->SetDateValue(Day(2024, 1, 1)), E_FAIL);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
}

// However the earlier choice was left, clearing leaves no date, mode 0, no calendar and the
// blank line selected (none on a combo that never showed anything).
TEST_F(DateCombo, TheUnsetDateClearsEveryEarlierChoice) {
  struct Case {
    const char* what;
    std::function<void()> before;
    int selected;
  } cases[] = {
      {"a new combo", [] {}, -1},
      {"a day before", [&] { ChooseInCalendar(2, 2024, 3, 15); }, 0},
      {"after, cancelled without a day",
       [&] {
         ASSERT_TRUE(Select(3));
         ASSERT_TRUE(Press("Cancel"));
       },
       0},
      {"another date, the calendar still open", [&] { ASSERT_TRUE(Select(4)); }, 0},
      {"today", [&] { ASSERT_TRUE(Select(1)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleasePanel();
    // Deletes a calendar the previous case left waiting, so each case starts without one.
    ZEMDelayedDestruction::Run();
    MakeCombo();
    c.before();
    // In the case with the open calendar no date is held, but the calendar alone is enough to make
    // the combo close it and rebuild.
    EXPECT_EQ(combo->SetDateValue(Unset()), S_OK);
    EXPECT_EQ(combo->GetDateMode(), 0);
    ZEMTime untouched = Day(2001, 2, 3);
    EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
    EXPECT_EQ(ShownCalendar(), nullptr);
    EXPECT_EQ(GetLines(), FixedLines());
    EXPECT_EQ(combo->GetSelectedIndex(), c.selected);
  }
}

TEST_F(DateCombo, ModeZeroSelectsTheTodayLineOnlyForADateWithinToday) {
  ASSERT_TRUE(Select(1));  // today: mode 0 with a date
  // Read from the combo, so the offsets below count from the very midnight it holds.
  const ZEMTime today = HeldDate();
  const std::int64_t start = today.Gettime_t();
  struct Case {
    std::int64_t offset;
    int selected;
  };
  // The today line for [start of today, start of tomorrow); the blank line otherwise.
  for (Case c : {Case{0, 1}, Case{86399, 1}, Case{86400, 0}, Case{-1, 0}, Case{-86400 * 400, 0}}) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(combo->SetDateValue(ZEMTime(start + c.offset)), S_OK);
    EXPECT_EQ(GetLines(), FixedLines());  // mode 0 shows no date line
    EXPECT_EQ(combo->GetSelectedIndex(), c.selected);
    EXPECT_EQ(HeldDate(), ZEMTime(start + c.offset));
  }
}

TEST_F(DateCombo, OpeningTheListWhileTheCalendarIsShownClosesItAndKeepsTheDate) {
  ChooseInCalendar(2, 2024, 3, 15);
  ASSERT_TRUE(Select(4));  // after, below the date line
  ZEMPLMDlgDate* calendar = ShownCalendar();
  ASSERT_NE(calendar, nullptr);
  int y = 0, m = 0, d = 0;
  // The combo passes its held date to the calendar before showing it.
  ASSERT_EQ(calendar->GetDate(y, m, d), S_OK);  // opened on the held date
  EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 3, 15}));
  ASSERT_TRUE(Pick(2024, 4, 1));
  ZEMBaseUnknown_WR weak(calendar);

  // The handler that runs before the list drops closes the calendar and rebuilds. The day picked
  // in it, April 1, is never read.
  ASSERT_TRUE(OpenList());
  EXPECT_EQ(ShownCalendar(), nullptr);
  EXPECT_EQ(HeldDate(), Day(2024, 3, 15));
  EXPECT_EQ(combo->GetDateMode(), 2);  // set when the calendar opened
  EXPECT_EQ(GetLines(), WithDateLine("> 03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_TRUE(weak.IsGone());  // deleted when the action returned to the loop

  counter->count = 0;
  ASSERT_TRUE(OpenList());  // no calendar: nothing happens
  EXPECT_EQ(counter->count, 0);
  EXPECT_EQ(GetLines(), WithDateLine("> 03/15/24"));
}

TEST_F(DateCombo, ALineChosenWhileTheCalendarIsShownOnlyClosesIt) {
  ChooseInCalendar(2, 2024, 3, 15);
  // With a date line the mode is 5 - 1 - 1 = 3, which shows the date without a prefix.
  ASSERT_TRUE(Select(5));  // another date: mode 3
  ASSERT_NE(ShownCalendar(), nullptr);
  ASSERT_TRUE(Select(2));  // today, not taken
  EXPECT_EQ(ShownCalendar(), nullptr);
  EXPECT_EQ(HeldDate(), Day(2024, 3, 15));
  EXPECT_EQ(combo->GetDateMode(), 3);
  EXPECT_EQ(GetLines(), WithDateLine("03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
}

TEST_F(DateCombo, TodayWhileADateLineIsShownTakesTodayButKeepsTheOldLine) {
  ChooseInCalendar(2, 2024, 3, 15);
  counter->count = 0;
  ASSERT_TRUE(Select(2));  // today, below the date line
  ZEMTime now;
  EXPECT_EQ(HeldDate().GetDay(), now.GetDay());
  EXPECT_EQ(HeldDate().ConvertToString("%H:%M:%S").ToUtf8(), "00:00:00");
  EXPECT_EQ(combo->GetDateMode(), 0);
  EXPECT_EQ(GetLines(), WithDateLine("< 03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 2);
  EXPECT_EQ(counter->count, 1);
}

// The ways the user leaves the calendar without OK, as the driver names them.
class DateComboLeave : public DateCombo, public ::testing::WithParamInterface<const char*> {};

TEST_P(DateComboLeave, WithoutDateKeepsTheModeAndSelectsTheBlankLine) {
  ASSERT_TRUE(Select(3));  // after
  ZEMBaseUnknown_WR weak(ShownCalendar());
  ASSERT_FALSE(weak.IsGone());
  ASSERT_TRUE(Pick(2024, 3, 15));
  ASSERT_TRUE(Press(GetParam()));
  EXPECT_EQ(ShownCalendar(), nullptr);
  // Closing and rebuilding do not touch the mode, so it stays at the 3 - 0 - 1 = 2 set when the
  // calendar opened.
  EXPECT_EQ(combo->GetDateMode(), 2);
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);  // the picked day is not taken
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  EXPECT_TRUE(weak.IsGone());
}

TEST_P(DateComboLeave, WithADateShowsItWithTheNewModesPrefix) {
  ChooseInCalendar(3, 2024, 3, 15);  // after
  // The same number means another line now: first 3 - 0 - 1 = 2 (after), here 3 - 1 - 1 = 1
  // (before). The held day therefore changes its prefix from "> " to "< ".
  ASSERT_TRUE(Select(3));            // before, below the date line
  ASSERT_NE(ShownCalendar(), nullptr);
  ASSERT_TRUE(Press(GetParam()));
  EXPECT_EQ(combo->GetDateMode(), 1);
  EXPECT_EQ(HeldDate(), Day(2024, 3, 15));
  EXPECT_EQ(GetLines(), WithDateLine("< 03/15/24"));
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
}

// The combo binds one handler to four separate notifications of the calendar; each name here makes
// the driver leave by one of them.
INSTANTIATE_TEST_SUITE_P(Ways, DateComboLeave,
                         ::testing::Values("Cancel", "Close", "WindowClose", "MDIClose"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DateCombo, CalendarOKWithoutADayLeavesNoDateAndTheLinesAlone) {
  ASSERT_TRUE(Select(2));
  ZEMBaseUnknown_WR weak(ShownCalendar());
  ASSERT_FALSE(weak.IsGone());
  ASSERT_TRUE(Press("OK"));  // no day picked
  EXPECT_EQ(ShownCalendar(), nullptr);
  ZEMTime untouched = Day(2001, 2, 3);
  EXPECT_EQ(combo->GetDateValue(untouched), E_FAIL);
  EXPECT_EQ(combo->GetDateMode(), 1);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 2);  // not rebuilt
  EXPECT_EQ(counter->count, 1);
  EXPECT_TRUE(weak.IsGone());
}

TEST_F(DateCombo, NoMemoryForTheCalendarOpensNothingAndKeepsTheState) {
  // The first allocation is the event's arguments, the second the calendar.
  ZEMBaseUnknown::FailAllocations(1, 1);
  ASSERT_TRUE(Select(2));
  // Ends the simulated failure, so the second choice below can create its calendar.
  ZEMBaseUnknown::FailAllocations(0, 0);
  EXPECT_EQ(ShownCalendar(), nullptr);
  EXPECT_EQ(combo->GetDateMode(), 0);
  EXPECT_EQ(GetLines(), FixedLines());
  EXPECT_EQ(combo->GetSelectedIndex(), 0);
  // The next choice is taken as usual.
  ASSERT_TRUE(Select(2));
  EXPECT_NE(ShownCalendar(), nullptr);
}

TEST_F(DateCombo, ComboReleasedWhileTheCalendarIsOpenTakesItAlong) {
  ASSERT_TRUE(Select(2));
  ZEMPLMDlgDate* calendar = ShownCalendar();
  ASSERT_NE(calendar, nullptr);
  ZEMBaseUnknown_WR weak(calendar);
  ZEMBaseUnknown_WR weakCombo(combo);
  ReleasePanel();
  ASSERT_TRUE(weakCombo.IsGone());
  // The combo's destructor only requests the delayed destruction and does not hide the calendar,
  // so it is still there for the driver to press.
  ASSERT_FALSE(weak.IsGone());
  // Its buttons reach nobody now; pressing one is harmless.
  EXPECT_TRUE(Press("OK"));
  // The press returns through the driver's loop, where the waiting request is carried out.
  EXPECT_TRUE(weak.IsGone());
}

TEST_F(DateCombo, MetaClassNamesTheComboAndDerivesFromTheToolkitCombo) {
  EXPECT_STREQ(combo->IsA(), "ZEMUNIDateCombo");
  ZEMMetaClass* meta = combo->GetMetaObject();
  ASSERT_NE(meta, nullptr);
  // The pointer is kept after the first retrieval, so the virtual and the static way give the same
  // object.
  EXPECT_EQ(combo->GetMetaObject(), meta);
  EXPECT_EQ(ZEMUNIDateCombo::MetaObject(), meta);
  EXPECT_EQ(meta->GetKind(), 1);
  EXPECT_EQ(meta->GetBase(), ZEMVidCtlSimpleCombo::MetaObject());
  EXPECT_STREQ(meta->GetLateType(), "ZEMNull");
  EXPECT_STREQ(meta->GetFramework(), "ARQUniversalCommands");
  EXPECT_EQ(meta->GetObjectSize(), sizeof(ZEMUNIDateCombo));
  for (const char* base : {"ZEMUNIDateCombo", "ZEMVidCtlSimpleCombo", "ZEMVidCtlBaseCombo",
                           "ZEMVidWidget", "ZEMBaseUnknown"})
    EXPECT_TRUE(combo->IsAKindOf(base)) << base;
  EXPECT_FALSE(combo->IsAKindOf("ZEMPLMDlgDate"));
  EXPECT_FALSE(combo->IsAKindOf(nullptr));
}

TEST_F(DateCombo, MetaClassIsMadeOnce) {
  // Otherwise the first retrieval below could create the bases' meta-classes too, and the
  // difference could exceed one.
  ZEMVidCtlSimpleCombo::MetaObject();  // the bases' meta-classes exist first
  const int before = fct_MetaObjectCount();
  ZEMMetaClass* first = ZEMUNIDateCombo::MetaObject();
  const int after = fct_MetaObjectCount();
  EXPECT_LE(after - before, 1);  // none when an earlier test of this process made it
  // A second instance must share the meta-class and leave the count as it was.
  auto other = ZEMVar<ZEMUNIDateCombo>::Adopt(new ZEMUNIDateCombo(nullptr, "Other"));
  EXPECT_EQ(other->GetMetaObject(), first);
  EXPECT_EQ(combo->GetMetaObject(), first);
  EXPECT_EQ(ZEMUNIDateCombo::MetaObject(), first);
  EXPECT_EQ(fct_MetaObjectCount(), after);
}

}  // namespace

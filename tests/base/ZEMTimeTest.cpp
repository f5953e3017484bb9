#include "host/base/ZEMTime.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>

#include "tests/support/ZEMTestFixture.h"

namespace {

// Pins the process's local zone (TZ) for the test and restores it afterwards. Auckland is
// twelve or thirteen hours from UTC, so a computation done in UTC lands on another day.
class LocalTime : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    if (const char* tz = std::getenv("TZ")) _SavedTz = tz;
    Pin("Pacific/Auckland");
  }
  void TearDown() override {
    if (_SavedTz)
      setenv("TZ", _SavedTz->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    ZEMLeakCheckedTest::TearDown();
  }
  void Pin(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
    _Zone = QTimeZone(zone);
    ASSERT_TRUE(_Zone.isValid()) << zone << " missing from the time-zone data";
    ASSERT_EQ(QTimeZone::systemTimeZone().id(), QByteArray(zone));
  }
  // Seconds at which the pinned zone's clock shows the given time, computed by Qt directly.
  std::int64_t Seconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) const {
    QDateTime at(QDate(y, mo, d), QTime(h, mi, s), _Zone);
    EXPECT_TRUE(at.isValid());
    return at.toSecsSinceEpoch();
  }
  static ZEMTime Day(int y, int mo, int d) {
    ZEMTime time;
    EXPECT_NE(time.SetDate(y, mo, d), 0);
    EXPECT_NE(time.SetTime(0, 0, 0), 0);
    return time;
  }

  QTimeZone _Zone;
  std::optional<std::string> _SavedTz;
};

TEST_F(LocalTime, DefaultIsNow) {
  std::int64_t before = QDateTime::currentSecsSinceEpoch();
  ZEMTime now;
  ZEMTime current = ZEMTime::GetCurrentTime();
  std::int64_t after = QDateTime::currentSecsSinceEpoch();
  EXPECT_NE(now.GetStatus(), 0);
  EXPECT_GE(now.Gettime_t(), before);
  EXPECT_LE(now.Gettime_t(), after);
  EXPECT_GE(current.Gettime_t(), now.Gettime_t());
  EXPECT_LE(current.Gettime_t(), after);
}

TEST_F(LocalTime, UnsetDate) {
  ZEMTime time(Seconds(2024, 3, 15, 10, 0, 0));
  EXPECT_NE(time.SetDate(-1, -1, -1), 0);
  EXPECT_EQ(time.GetStatus(), 0);
  EXPECT_EQ(time.Gettime_t(), -1);
  EXPECT_EQ(time.GetYear(), -1);
  EXPECT_EQ(time.GetDay(), -1);
  EXPECT_TRUE(time.ConvertToString("%m/%d/%y").IsEmpty());
  EXPECT_EQ(time.SetTime(0, 0, 0), 0);
  EXPECT_EQ(time.GetStatus(), 0);

  ZEMTime other;
  other.SetDate(-1, -1, -1);
  EXPECT_TRUE(time == other);
  EXPECT_TRUE(time < ZEMTime(0));
  EXPECT_EQ((ZEMTime() - time).GetTotalSeconds(), 0);

  // Setting a day again starts it at midnight.
  EXPECT_NE(time.SetDate(2024, 3, 15), 0);
  EXPECT_NE(time.GetStatus(), 0);
  EXPECT_EQ(time.Gettime_t(), Seconds(2024, 3, 15));
}

// Late in the evening in Auckland it is already the next morning in UTC, and early in
// the morning it is still yesterday in UTC: both must keep the local day.
TEST_F(LocalTime, SetTimeZeroKeepsTheLocalDay) {
  for (auto [h, mi, s] : {std::tuple{23, 59, 59}, {0, 30, 0}, {12, 0, 0}, {0, 0, 0}}) {
    ZEMTime time(Seconds(2024, 3, 15, h, mi, s));
    ASSERT_NE(time.SetTime(0, 0, 0), 0);
    EXPECT_EQ(time.Gettime_t(), Seconds(2024, 3, 15)) << h << ":" << mi;
    EXPECT_EQ(time.GetDay(), 15);
    EXPECT_EQ(time.GetHour(), 0);
  }
  ZEMTime time(Seconds(2024, 1, 15, 13, 0, 0));
  ASSERT_NE(time.SetTime(7, 8, 9), 0);
  EXPECT_EQ(time.Gettime_t(), Seconds(2024, 1, 15, 7, 8, 9));
}

TEST_F(LocalTime, LocalPartsFollowTheZone) {
  ZEMTime time(1705276800);  // 2024-01-15T00:00:00Z, 13:00 in Auckland (summer time)
  EXPECT_EQ(time.GetYear(), 2024);
  EXPECT_EQ(time.GetMonth(), 1);
  EXPECT_EQ(time.GetDay(), 15);
  EXPECT_EQ(time.GetHour(), 13);
  EXPECT_EQ(time.GetMinute(), 0);
  EXPECT_EQ(time.GetSecond(), 0);
  Pin("America/Los_Angeles");
  EXPECT_EQ(time.GetDay(), 14);
  EXPECT_EQ(time.GetHour(), 16);
}

TEST_F(LocalTime, RejectsBadInput) {
  ZEMTime time(Seconds(2024, 3, 15, 10, 20, 30));
  const std::int64_t kept = time.Gettime_t();
  EXPECT_EQ(time.SetDate(2023, 2, 29), 0);
  EXPECT_EQ(time.SetDate(2024, 13, 1), 0);
  EXPECT_EQ(time.SetDate(2024, 1, 0), 0);
  EXPECT_EQ(time.SetDate(-1, 1, 1), 0);
  EXPECT_EQ(time.SetDate(10000, 1, 1), 0);
  EXPECT_EQ(time.SetTime(24, 0, 0), 0);
  EXPECT_EQ(time.SetTime(0, 60, 0), 0);
  EXPECT_EQ(time.SetTime(0, 0, -1), 0);
  // Only the host's local zone is known.
  EXPECT_EQ(time.SetDate(2024, 3, 16, 60), 0);
  EXPECT_EQ(time.SetTime(0, 0, 0, 1), 0);
  EXPECT_EQ(time.GetDay(5), -1);
  EXPECT_TRUE(time.ConvertToString("%d", 3).IsEmpty());
  EXPECT_EQ(time.Gettime_t(), kept);
}

TEST_F(LocalTime, SetDateKeepsTheTimeOfDay) {
  ZEMTime time(Seconds(2024, 3, 15, 10, 20, 30));
  ASSERT_NE(time.SetDate(2020, 2, 29), 0);
  EXPECT_EQ(time.Gettime_t(), Seconds(2020, 2, 29, 10, 20, 30));
}

TEST_F(LocalTime, ConvertToString) {
  ZEMTime time(Seconds(2024, 3, 5, 7, 8, 9));
  EXPECT_EQ(time.ConvertToString("%m/%d/%y").ToUtf8(), "03/05/24");
  EXPECT_EQ(time.ConvertToString("%Y-%m-%d %H:%M:%S %%").ToUtf8(), "2024-03-05 07:08:09 %");
  EXPECT_EQ(time.ConvertToString("%q %").ToUtf8(), "%q %");
  EXPECT_EQ(time.ConvertToString("").ToUtf8(), "");
  EXPECT_EQ(Day(2009, 12, 31).ConvertToString("%m/%d/%y").ToUtf8(), "12/31/09");
  EXPECT_EQ(Day(2000, 1, 1).ConvertToString("%m/%d/%y").ToUtf8(), "01/01/00");
  EXPECT_EQ(Day(999, 1, 1).ConvertToString("%Y %y").ToUtf8(), "0999 99");
  // The local day, not the UTC one: 23:30 in Auckland is 10:30 UTC the same day, 00:30 is
  // still the day before in UTC.
  EXPECT_EQ(ZEMTime(Seconds(2024, 3, 15, 0, 30)).ConvertToString("%m/%d/%y").ToUtf8(), "03/15/24");
}

TEST_F(LocalTime, RoundTripThroughSeconds) {
  const std::int64_t instants[] = {0, -1, 1, 1700000000, -2208988800 /* 1900 */,
                                   4102444800 /* 2100 */, 253402214399 /* 9999-12-31 in Auckland */};
  for (std::int64_t seconds : instants) {
    ZEMTime time(seconds);
    ASSERT_NE(time.GetStatus(), 0) << seconds;
    EXPECT_EQ(time.Gettime_t(), seconds);
    ZEMTime rebuilt;
    ASSERT_NE(rebuilt.SetDate(time.GetYear(), time.GetMonth(), time.GetDay()), 0) << seconds;
    ASSERT_NE(rebuilt.SetTime(time.GetHour(), time.GetMinute(), time.GetSecond()), 0) << seconds;
    EXPECT_EQ(rebuilt.Gettime_t(), seconds);
    EXPECT_TRUE(rebuilt == time);
  }
  // The day start that date values are stored as reads back as that day at midnight.
  ZEMTime day = Day(2024, 3, 15);
  ZEMTime back(day.Gettime_t());
  EXPECT_EQ(back.ConvertToString("%Y-%m-%d %H:%M:%S").ToUtf8(), "2024-03-15 00:00:00");
}

TEST_F(LocalTime, DifferenceAndComparisons) {
  ZEMTime a(Seconds(2024, 3, 15, 0, 0, 0));
  ZEMTime b(Seconds(2024, 3, 15, 23, 59, 59));
  ZEMTime c(Seconds(2024, 3, 16, 0, 0, 0));
  const ZEMTimeSpan day(1, 0, 0, 0);
  EXPECT_EQ((b - a).GetTotalSeconds(), 86399);
  EXPECT_TRUE(b - a < day);
  EXPECT_TRUE(c - a >= day);
  EXPECT_TRUE(a - b < ZEMTimeSpan());
  EXPECT_TRUE(a < b && b < c && a <= a && c > b && c >= c);
  EXPECT_TRUE(a == ZEMTime(a.Gettime_t()));
  EXPECT_FALSE(a == b);
}

// Auckland moves its clocks at 02:00 or 03:00: days of 23 and 25 hours that still start at
// midnight.
TEST_F(LocalTime, DaylightSavingSwitchDaysInAuckland) {
  ZEMTime spring = Day(2024, 9, 29);
  EXPECT_EQ(spring.Gettime_t(), Seconds(2024, 9, 29));
  EXPECT_EQ((Day(2024, 9, 30) - spring).GetTotalSeconds(), 23 * 3600);
  EXPECT_EQ((Day(2024, 4, 8) - Day(2024, 4, 7)).GetTotalSeconds(), 25 * 3600);

  // 02:30 does not exist that morning: the clock went from 01:59:59 to 03:00:00.
  ZEMTime skipped = spring;
  ASSERT_NE(skipped.SetTime(2, 30, 0), 0);
  EXPECT_EQ(skipped.GetDay(), 29);
  EXPECT_EQ(skipped.GetHour(), 3);
  EXPECT_EQ(skipped.GetMinute(), 30);
  EXPECT_EQ((skipped - spring).GetTotalSeconds(), 2 * 3600 + 1800);
}

// Sao Paulo moved its clocks at midnight: on 2018-11-04 the day began at 01:00.
TEST_F(LocalTime, StartOfDayWhenTheSwitchSkipsMidnight) {
  Pin("America/Sao_Paulo");
  ZEMTime evening(Seconds(2018, 11, 4, 18, 0, 0));
  ASSERT_NE(evening.SetTime(0, 0, 0), 0);
  EXPECT_EQ(evening.Gettime_t(), 1541300400);  // 2018-11-04T03:00:00Z
  EXPECT_EQ(evening.GetDay(), 4);
  EXPECT_EQ(evening.GetHour(), 1);
  EXPECT_EQ(evening.ConvertToString("%m/%d/%y %H:%M").ToUtf8(), "11/04/18 01:00");
  // The last second of the day before is just before it.
  EXPECT_EQ(ZEMTime(Seconds(2018, 11, 3, 23, 59, 59)).Gettime_t() + 1, evening.Gettime_t());
  ZEMTime fromDate;
  ASSERT_NE(fromDate.SetDate(-1, -1, -1), 0);
  ASSERT_NE(fromDate.SetDate(2018, 11, 4), 0);
  EXPECT_TRUE(fromDate == evening);
  EXPECT_EQ((Day(2018, 11, 5) - evening).GetTotalSeconds(), 23 * 3600);
}

// The start of a day is computed from cached offset spans away from clock switches; it must
// be what the zone database says everywhere, switches, half-hour zones and a skipped day
// included. Instants step by an odd 7h13m so that every hour of the day comes up.
TEST_F(LocalTime, StartOfDayAgreesWithTheZoneDatabase) {
  const char* zones[] = {"Pacific/Auckland", "America/Sao_Paulo", "Europe/London", "UTC",
                         "Asia/Kolkata", "Pacific/Apia", "America/St_Johns", "Australia/Lord_Howe", "America/Santiago"};
  const std::int64_t from = Seconds(2009, 1, 1), to = Seconds(2021, 1, 1);
  for (const char* name : zones) {
    Pin(name);
    int checked = 0;
    auto check = [&](std::int64_t at) {
      ZEMTime day(at);
      ASSERT_NE(day.SetTime(0, 0, 0), 0) << name << " " << at;
      const QDateTime local = QDateTime::fromSecsSinceEpoch(at, _Zone);
      ASSERT_EQ(day.Gettime_t(), local.date().startOfDay(_Zone).toSecsSinceEpoch()) << name << " " << at;
      ++checked;
    };
    for (std::int64_t at = from; at < to; at += 7 * 3600 + 13 * 60) check(at);
    // Far from today, and back again so that the cached spans are used out of order.
    for (std::int64_t at : std::initializer_list<std::int64_t>{-2208988800LL /* 1900 */, -62135596800LL + 3 * 86400, 4102444800LL /* 2100 */,
                            253402300799LL - 3 * 86400, from + 12345})
      check(at);
    EXPECT_GT(checked, 14000) << name;
  }
}

// The zone follows TZ however the environment changes: setenv, another variable added after
// it, unsetenv, and an entry given with putenv then changed in place.
TEST_F(LocalTime, FollowsEveryChangeOfTheZoneSetting) {
  const std::int64_t noonUtc = 1705320000;  // 2024-01-15T12:00:00Z
  auto startOfDay = [&] {
    ZEMTime day(noonUtc);
    EXPECT_NE(day.SetTime(0, 0, 0), 0);
    return day.Gettime_t();
  };
  const std::int64_t auckland = 1705316400;  // 2024-01-16T00:00:00+13:00: already the next day
  const std::int64_t utc = 1705276800;       // 2024-01-15T00:00:00Z
  const std::int64_t kolkata = 1705257000;   // 2024-01-15T00:00:00+05:30
  EXPECT_EQ(startOfDay(), auckland);
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(startOfDay(), utc);
  setenv("SU_TEST_LATER_VARIABLE", "1", 1);
  EXPECT_EQ(startOfDay(), utc);
  setenv("TZ", "Pacific/Auckland", 1);
  EXPECT_EQ(startOfDay(), auckland);
  unsetenv("SU_TEST_LATER_VARIABLE");
  unsetenv("TZ");
  const QTimeZone system = QTimeZone::systemTimeZone();
  EXPECT_EQ(startOfDay(), QDateTime::fromSecsSinceEpoch(noonUtc, system).date().startOfDay(system).toSecsSinceEpoch());
  static char entry[] = "TZ=Asia/Kolkata";
  putenv(entry);
  EXPECT_EQ(startOfDay(), kolkata);
  std::strcpy(entry, "TZ=UTC");
  EXPECT_EQ(startOfDay(), utc);
  setenv("TZ", "Pacific/Auckland", 1);  // the entry no longer belongs to the environment
  EXPECT_EQ(startOfDay(), auckland);
}

}  // namespace

#pragma once
// A date and time: an instant in whole seconds since 1970-01-01T00:00:00 UTC, or the unset
// date. Calendar operations work on the days of a time zone given by a value: 0 is the
// host's local zone (the TZ setting of the process, read at each call), the only zone the
// host knows; operations given another value fail.
#include <compare>
#include <cstdint>

#include "host/base/ZEMTimeSpan.h"
#include "host/base/ZEMUnicodeString.h"

class ZEMTime {
 public:
  // Now.
  ZEMTime();
  // The instant `seconds` after the epoch; unset when beyond the dates the host can show.
  explicit ZEMTime(std::int64_t seconds) : _Seconds(seconds) {
    // Qt's dates reach hundreds of millions of years either way: ask it only beyond a million
    // years. Inline, as a walk makes a date of every value it compares.
    constexpr std::int64_t kSurelyShown = std::int64_t{1} << 45;
    if (!(seconds > -kSurelyShown && seconds < kSurelyShown)) CheckShown();
  }
  static ZEMTime GetCurrentTime();

  // Moves to the given day of the zone, keeping the local time of day (00:00:00 when the
  // date was unset). (-1, -1, -1) makes the date unset. Non-zero on success; 0, with the
  // date unchanged, for a day that does not exist, a year outside 1..9999 or a bad zone.
  int SetDate(int year, int month, int day, int tz = 0);
  // Sets the local time of day, keeping the day. (0, 0, 0) gives the start of the day: the
  // first time the local clock shows that day, which is later than midnight when a
  // daylight-saving switch skips midnight. Any other time that the clock skips gives the
  // instant as far past the switch as the time lies past the last valid time before it.
  // Non-zero on success; 0, with the date unchanged, when the date is unset, a part is out
  // of range (hours 0..23, minutes and seconds 0..59) or the zone is bad.
  int SetTime(int hour, int minute, int second, int tz = 0);

  // The instant at which a clock shows that day and time: a clock `utcOffset` seconds ahead
  // of UTC (behind when negative), or, when `utcOffset` is null, the host's local clock, as
  // SetDate and SetTime read it. What files write without a zone is local time, so a day
  // stays that day where it is shown. False for a day that does not exist, a year outside
  // 1..9999 or a time out of range (hours 0..23, minutes and seconds 0..59).
  static bool FromCivil(int year, int month, int day, int hour, int minute, int second,
                        const int* utcOffset, std::int64_t& oSeconds);

  // Non-zero when the date is set.
  int GetStatus() const { return _Set ? 1 : 0; }
  // Seconds since the epoch; -1 when unset.
  std::int64_t Gettime_t() const { return _Set ? _Seconds : -1; }

  // Parts of the local date and time; -1 when unset or the zone is bad.
  int GetYear(int tz = 0) const;
  int GetMonth(int tz = 0) const;  // 1..12
  int GetDay(int tz = 0) const;    // 1..31
  int GetHour(int tz = 0) const;
  int GetMinute(int tz = 0) const;
  int GetSecond(int tz = 0) const;

  // The date written in the zone with `format`: %Y the year on at least four digits, %y
  // the year's last two digits, %m the month, %d the day, %H the hour (00..23), %M the
  // minute, %S the second, each on two digits; %% a '%'. Anything else is copied as it
  // stands. Empty when unset or the zone is bad.
  ZEMUnicodeString ConvertToString(const ZEMUnicodeString& format, int tz = 0) const;

  // a - b; zero when either is unset.
  friend ZEMTimeSpan operator-(const ZEMTime& a, const ZEMTime& b);
  // Ordered by instant; the unset date equals itself and comes before every set date.
  friend bool operator==(const ZEMTime& a, const ZEMTime& b);
  friend std::strong_ordering operator<=>(const ZEMTime& a, const ZEMTime& b);

 private:
  // Unset, when beyond the dates the host can show.
  void CheckShown();
  // SetTime through the zone's rules, for what the start of a day by arithmetic does not serve.
  int SetTimeByZone(int hour, int minute, int second, int tz);

  std::int64_t _Seconds = 0;
  bool _Set = true;
};

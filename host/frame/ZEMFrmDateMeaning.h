#pragma once
// What a date criterion compares, in words and in the local zone. A date value is the start
// of a local day (as the host's dates make it, ZEMTime::SetTime(0, 0, 0)); the modes are the
// date combo's: 0 and 3 on the day, 1 before it, 2 after it.
//
//   before  "Modified before Mon 20 Mar 2023 00:00 (Europe/Paris, UTC+01:00)"
//   after   "Modified after Mon 20 Mar 2023 (from Tue 21 Mar 2023 00:00, Europe/Paris, UTC+01:00)"
//   on      "Modified on 20 Mar 2023 (00:00-24:00 local)"
//   on a day whose clock changes
//           "Modified on 26 Mar 2023 (00:00-24:00 local, 23 hours: UTC+01:00 to UTC+02:00)"
//
// The patterns are the catalogue "ZEMFrmMatchReasons"'s; day and month names are English.
#include <cstdint>
#include <optional>
#include <string>

#include "host/base/ZEMUnicodeString.h"

class ZEMFrmDateMeaning {
 public:
  enum Mode { On = 0, Before = 1, After = 2, OnChosenDay = 3 };

  // The instants a mode admits: [From, To), either side open when absent.
  struct Range {
    std::optional<std::int64_t> From;
    std::optional<std::int64_t> To;
  };
  static Range RangeOf(int mode, std::int64_t dayStart);
  // The start of the local day after the one that starts at `dayStart`.
  static std::int64_t NextDayStart(std::int64_t dayStart);

  // The sentence for `attribute` (its display name) compared in `mode` with the day.
  static ZEMUnicodeString Describe(const ZEMUnicodeString& attribute, int mode, std::int64_t dayStart);
  // The mode as a word of the tool's output: "on", "before" or "after".
  static const char* ModeName(int mode);
  // The instant in ISO 8601 with the local offset: "2023-03-20T00:00:00+01:00".
  static std::string Iso(std::int64_t seconds);
  // A local date and time as the host shows it: "Fri 17 Mar 2023 10:32".
  static ZEMUnicodeString LocalText(std::int64_t seconds);
  // A local day in words: "Mon 20 Mar 2023".
  static ZEMUnicodeString DayText(std::int64_t seconds);
  // The local zone's name ("Europe/Paris") and the offset at an instant ("UTC+01:00").
  static ZEMUnicodeString ZoneName();
  static ZEMUnicodeString OffsetText(std::int64_t seconds);
};

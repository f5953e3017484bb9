#pragma once
// A signed duration in whole seconds: the difference of two ZEMTimes.
#include <compare>
#include <cstdint>

class ZEMTimeSpan {
 public:
  // Zero.
  ZEMTimeSpan() = default;
  // days * 86400 + hours * 3600 + minutes * 60 + seconds; any part may be negative.
  ZEMTimeSpan(std::int64_t days, int hours, int minutes, int seconds);
  static ZEMTimeSpan FromSeconds(std::int64_t seconds);

  std::int64_t GetTotalSeconds() const { return _Seconds; }
  // Whole days, rounded towards zero.
  std::int64_t GetDays() const { return _Seconds / 86400; }

  ZEMTimeSpan operator-() const { return FromSeconds(-_Seconds); }
  friend bool operator==(const ZEMTimeSpan&, const ZEMTimeSpan&) = default;
  friend auto operator<=>(const ZEMTimeSpan&, const ZEMTimeSpan&) = default;

 private:
  std::int64_t _Seconds = 0;
};

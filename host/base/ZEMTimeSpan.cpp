/*
 * Reduces day, hour, minute and second parts, or a plain count, to one signed total of seconds.
 */
#include "host/base/ZEMTimeSpan.h"

// Widened before multiplying: 600000 hours is 2160000000 seconds, beyond a 32-bit int.
ZEMTimeSpan::ZEMTimeSpan(std::int64_t days, int hours, int minutes, int seconds)
    : _Seconds(days * 86400 + std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds) {}

ZEMTimeSpan ZEMTimeSpan::FromSeconds(std::int64_t seconds) {
  ZEMTimeSpan span;
  span._Seconds = seconds;
  return span;
}

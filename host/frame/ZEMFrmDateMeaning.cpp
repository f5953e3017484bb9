/*
 * Turns a date criterion into a range of instants and into a sentence for the user, both in local
 * days. RangeOf and Describe take the end of the day from NextDayStart, so the comparison and the
 * words rest on the same instant. Sentences and date patterns come from the message catalogue,
 * with English ones in the code as fallback. The zone is looked up at each use, not kept.
 */
#include "host/frame/ZEMFrmDateMeaning.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "host/base/ZEMTime.h"
#include "host/sys/ZEMMsgCatalog.h"

namespace {
constexpr const char* kCatalog = "ZEMFrmMatchReasons";

// The zone the host's days are made in: TZ as it is now, UTC when it names no zone.
QTimeZone LocalZone() {
  QTimeZone zone = QTimeZone::systemTimeZone();
  return zone.isValid() ? zone : QTimeZone::utc();
}

QDateTime At(std::int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds, LocalZone()); }

// Day and month names stay English whatever the process's locale: the sentences around them
// come from the catalogue.
QString Format(std::int64_t seconds, const ZEMUnicodeString& pattern) {
  return QLocale::c().toString(At(seconds), pattern.Qt());
}

ZEMUnicodeString Text(const char* key, const char* english, const ZEMUnicodeString* params = nullptr,
                      int count = 0) {
  ZEMUnicodeString text = ZEMMsgCatalog::BuildMessage(kCatalog, key, params, count, ZEMUnicodeString());
  return text.IsEmpty() ? ZEMMsgCatalog::Substitute(ZEMUnicodeString(english), params, count) : text;
}
}  // namespace

// Example: 26 Mar 2023 in Paris lasts 23 hours, so 36 hours after its start it is 13:00 on 27 Mar;
// setting the time to midnight gives a start 82800 seconds after the first. On a 25-hour day the
// same step lands at 11:00.
std::int64_t ZEMFrmDateMeaning::NextDayStart(std::int64_t dayStart) {
  // A local day lasts 23 to 25 hours: 36 hours on lies inside the next one, whose start the
  // host's own day rule then gives.
  ZEMTime next(dayStart + 36 * 3600);
  // When midnight cannot be set, a plain 24 hours are added instead.
  if (!next.SetTime(0, 0, 0, 0)) return dayStart + 86400;
  return next.Gettime_t();
}

ZEMFrmDateMeaning::Range ZEMFrmDateMeaning::RangeOf(int mode, std::int64_t dayStart) {
  Range range;
  if (mode == Before)
    range.To = dayStart;
  else if (mode == After)
    range.From = NextDayStart(dayStart);
  else {
    // Any mode other than Before and After lands here, as in ModeName and Describe.
    range.From = dayStart;
    range.To = NextDayStart(dayStart);
  }
  return range;
}

const char* ZEMFrmDateMeaning::ModeName(int mode) {
  return mode == Before ? "before" : mode == After ? "after" : "on";
}

ZEMUnicodeString ZEMFrmDateMeaning::ZoneName() { return ZEMUnicodeString(QString::fromUtf8(LocalZone().id())); }

ZEMUnicodeString ZEMFrmDateMeaning::OffsetText(std::int64_t seconds) {
  const int offset = At(seconds).offsetFromUtc();
  // The sign is taken off before dividing, so both parts stay positive: -12600 seconds gives 210
  // minutes, shown as UTC-03:30.
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  return ZEMUnicodeString(QStringLiteral("UTC%1%2:%3")
                              .arg(QChar(offset < 0 ? u'-' : u'+'))
                              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                              .arg(minutes % 60, 2, 10, QLatin1Char('0')));
}

std::string ZEMFrmDateMeaning::Iso(std::int64_t seconds) {
  return At(seconds).toString(Qt::ISODate).toStdString();
}

ZEMUnicodeString ZEMFrmDateMeaning::LocalText(std::int64_t seconds) {
  return ZEMUnicodeString(Format(seconds, Text("Format.DateTime", "ddd d MMM yyyy HH:mm")));
}

ZEMUnicodeString ZEMFrmDateMeaning::DayText(std::int64_t seconds) {
  return ZEMUnicodeString(Format(seconds, Text("Format.Day", "ddd d MMM yyyy")));
}

ZEMUnicodeString ZEMFrmDateMeaning::Describe(const ZEMUnicodeString& attribute, int mode, std::int64_t dayStart) {
  const ZEMUnicodeString zone = ZoneName();
  if (mode == Before) {
    const ZEMUnicodeString params[] = {attribute, LocalText(dayStart), zone, OffsetText(dayStart)};
    return Text("Date.Before", "%1 before %2 (%3, %4)", params, 4);
  }
  const std::int64_t next = NextDayStart(dayStart);
  if (mode == After) {
    // The offset shown is the one at the next day's start, where the range begins; it can differ
    // from the offset at dayStart when the clock changes that day.
    const ZEMUnicodeString params[] = {attribute, DayText(dayStart),
                                       LocalText(next), zone, OffsetText(next)};
    return Text("Date.After", "%1 after %2 (from %3, %4, %5)", params, 5);
  }
  const ZEMUnicodeString day = Format(dayStart, Text("Format.ShortDay", "d MMM yyyy"));
  const ZEMUnicodeString startOffset = OffsetText(dayStart);
  const ZEMUnicodeString endOffset = OffsetText(next);
  if (startOffset == endOffset) {
    const ZEMUnicodeString params[] = {attribute, day};
    return Text("Date.On", "%1 on %2 (00:00-24:00 local)", params, 2);
  }
  // The clock changes that day: it lasts an hour more or less than usual.
  ZEMUnicodeString hours;
  // Adding 1800 rounds to the nearest hour: 82800 seconds give 23 and 90000 give 25.
  hours.BuildFromNum(static_cast<int>((next - dayStart + 1800) / 3600), "%d");
  const ZEMUnicodeString params[] = {attribute, day, hours, startOffset, endOffset};
  return Text("Date.OnClockChange", "%1 on %2 (00:00-24:00 local, %3 hours: %4 to %5)", params, 5);
}

#include "host/base/ZEMTime.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The local zone, made again only when TZ changes: building it reads the zone database, which
// costs more than the date arithmetic it serves (Apply turns one date per node into its day).
const QTimeZone& LocalZone() {
  thread_local bool made = false;
  thread_local bool tzDefined = false;
  thread_local std::string tzValue;
  thread_local QTimeZone zone;
  const char* tz = std::getenv("TZ");
  if (!made || tzDefined != (tz != nullptr) || (tz && tzValue != tz)) {
    made = true;
    tzDefined = tz != nullptr;
    tzValue = tz ? tz : "";
    // A TZ that names no zone reads as UTC, as the C library does.
    QTimeZone local = QTimeZone::systemTimeZone();
    zone = local.isValid() ? local : QTimeZone::utc();
  }
  return zone;
}

std::optional<QTimeZone> Zone(int tz) {
  if (tz != 0) return std::nullopt;
  // Follows TZ as it is now, also when the process changed it since it started.
  return LocalZone();
}

std::optional<QDateTime> Local(bool set, std::int64_t seconds, int tz) {
  if (!set) return std::nullopt;
  auto zone = Zone(tz);
  if (!zone) return std::nullopt;
  QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, *zone);
  if (!local.isValid()) return std::nullopt;
  return local;
}

// One part of the local date and time, or -1.
template <class Pick>
int LocalPart(bool set, std::int64_t seconds, int tz, Pick pick) {
  auto local = Local(set, seconds, tz);
  return local ? pick(*local) : -1;
}

// The instant at which the zone's clock shows `time` on `date`.
std::optional<std::int64_t> Resolve(QDate date, QTime time, const QTimeZone& zone) {
  if (time == QTime(0, 0)) {
    QDateTime start = date.startOfDay(zone);
    if (!start.isValid()) return std::nullopt;
    return start.toSecsSinceEpoch();
  }
  QDateTime exact(date, time, zone);
  if (exact.isValid()) return exact.toSecsSinceEpoch();
  // The clock skips this time: read it with the offset in force before the switch, which
  // lands as far past the switch as the time lies past its start.
  std::int64_t asUtc = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
  int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(asUtc - 86400, QTimeZone::utc()));
  std::int64_t seconds = asUtc - before;
  if (QDateTime::fromSecsSinceEpoch(seconds, zone).date() != date) return std::nullopt;
  return seconds;
}

void AppendNumber(QString& out, long long value, int width) {
  if (value < 0) {
    out += u'-';
    value = -value;
  }
  out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

ZEMTime::ZEMTime() : _Seconds(QDateTime::currentSecsSinceEpoch()) {}

ZEMTime::ZEMTime(std::int64_t seconds) : _Seconds(seconds) {
  _Set = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).isValid();
  if (!_Set) _Seconds = 0;
}

ZEMTime ZEMTime::GetCurrentTime() { return ZEMTime(); }

int ZEMTime::SetDate(int year, int month, int day, int tz) {
  if (year == -1 && month == -1 && day == -1) {
    _Set = false;
    _Seconds = 0;
    return 1;
  }
  auto zone = Zone(tz);
  QDate date(year, month, day);
  if (!zone || year < 1 || year > 9999 || !date.isValid()) return 0;
  QTime time(0, 0);
  if (auto local = Local(_Set, _Seconds, tz)) time = local->time();
  auto seconds = Resolve(date, QTime(time.hour(), time.minute(), time.second()), *zone);
  if (!seconds) return 0;
  _Seconds = *seconds;
  _Set = true;
  return 1;
}

int ZEMTime::SetTime(int hour, int minute, int second, int tz) {
  auto local = Local(_Set, _Seconds, tz);
  if (!local || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return 0;
  auto seconds = Resolve(local->date(), QTime(hour, minute, second), *Zone(tz));
  if (!seconds) return 0;
  _Seconds = *seconds;
  return 1;
}

int ZEMTime::GetYear(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.date().year(); });
}
int ZEMTime::GetMonth(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.date().month(); });
}
int ZEMTime::GetDay(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.date().day(); });
}
int ZEMTime::GetHour(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.time().hour(); });
}
int ZEMTime::GetMinute(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.time().minute(); });
}
int ZEMTime::GetSecond(int tz) const {
  return LocalPart(_Set, _Seconds, tz, [](const QDateTime& t) { return t.time().second(); });
}

ZEMUnicodeString ZEMTime::ConvertToString(const ZEMUnicodeString& format, int tz) const {
  auto local = Local(_Set, _Seconds, tz);
  if (!local) return {};
  const QDate date = local->date();
  const QTime time = local->time();
  const QString& f = format.Qt();
  QString out;
  for (qsizetype i = 0; i < f.size(); ++i) {
    if (f[i] != u'%' || i + 1 == f.size()) {
      out += f[i];
      continue;
    }
    switch (f[++i].unicode()) {
      case u'Y': AppendNumber(out, date.year(), 4); break;
      case u'y': AppendNumber(out, std::abs(date.year()) % 100, 2); break;
      case u'm': AppendNumber(out, date.month(), 2); break;
      case u'd': AppendNumber(out, date.day(), 2); break;
      case u'H': AppendNumber(out, time.hour(), 2); break;
      case u'M': AppendNumber(out, time.minute(), 2); break;
      case u'S': AppendNumber(out, time.second(), 2); break;
      case u'%': out += u'%'; break;
      default:
        out += u'%';
        out += f[i];
    }
  }
  return out;
}

ZEMTimeSpan operator-(const ZEMTime& a, const ZEMTime& b) {
  if (!a._Set || !b._Set) return {};
  return ZEMTimeSpan::FromSeconds(a._Seconds - b._Seconds);
}

bool operator==(const ZEMTime& a, const ZEMTime& b) {
  return a._Set == b._Set && (!a._Set || a._Seconds == b._Seconds);
}

std::strong_ordering operator<=>(const ZEMTime& a, const ZEMTime& b) {
  if (a._Set != b._Set) return a._Set ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a._Set) return std::strong_ordering::equal;
  return a._Seconds <=> b._Seconds;
}

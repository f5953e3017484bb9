#include "host/base/ZEMTime.h"

#include <unistd.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/base/ZEMPerThread.h"

namespace {

struct OffsetSpan {
  std::int64_t From;  // first second (UTC) of the span
  std::int64_t To;    // first second after it
  int Offset;         // seconds east of UTC all through the span
};

// Tells without reading the whole environment whether TZ may have changed since the last
// look: setenv, putenv, unsetenv and clearenv each change the environment array, its length,
// its last entry or the entry that held TZ (and an entry changed in place changes its text).
struct EnvironmentMark {
  char** Array = nullptr;
  std::size_t Count = 0;
  const char* Last = nullptr;
  const char* Entry = nullptr;  // the "TZ=..." entry, or null when TZ is not set
  std::size_t EntryAt = 0;

  // True when the environment still holds the entries seen, TZ's at its place.
  bool Unchanged() const {
    if (!Array || environ != Array) return false;
    if (Array[Count] != nullptr || (Count > 0 && Array[Count - 1] != Last)) return false;
    return !Entry || Array[EntryAt] == Entry;
  }
  // The value of TZ as last read, or null.
  const char* Value() const { return Entry ? Entry + 3 : nullptr; }
  // The value of TZ, with the mark set on the environment as it is now.
  const char* Read() {
    Array = environ;
    Count = 0;
    Entry = nullptr;
    if (Array)
      for (char** e = Array; *e; ++e, ++Count)
        if (!Entry && (*e)[0] == 'T' && (*e)[1] == 'Z' && (*e)[2] == '=') {
          Entry = *e;
          EntryAt = Count;
        }
    Last = Count > 0 ? Array[Count - 1] : nullptr;
    return Value();
  }
};

// The local zone, made again only when TZ changes: building it reads the zone database, which
// costs more than the date arithmetic it serves (Apply turns one date per node into its day).
// With it go the spans of constant offset met so far, which let the start of a day be
// computed without asking the zone again.
struct LocalZoneCache {
  bool Made = false;
  bool TzDefined = false;
  std::string TzValue;
  QTimeZone Zone;
  std::vector<OffsetSpan> Spans;  // disjoint, ordered by From
  std::size_t LastAt = 0;         // where the span found last lies in Spans (a guess, checked)
  EnvironmentMark Mark;           // the environment when TZ was last read

  // True when the zone was made for this value of TZ (null: not set).
  bool MadeFor(const char* tz) const {
    return Made && TzDefined == (tz != nullptr) && (!tz || std::strcmp(TzValue.c_str(), tz) == 0);
  }
};

// The cache after TZ may have changed: made on first use, the zone made again when TZ did.
Q_NEVER_INLINE LocalZoneCache& ReadLocalZone() {
  LocalZoneCache& cache = ZEMPerThread<LocalZoneCache>::Get();
  const char* tz = cache.Mark.Read();
  if (!cache.MadeFor(tz)) {
    cache.Made = true;
    cache.TzDefined = tz != nullptr;
    cache.TzValue = tz ? tz : "";
    // A TZ that names no zone reads as UTC, as the C library does.
    QTimeZone local = QTimeZone::systemTimeZone();
    cache.Zone = local.isValid() ? local : QTimeZone::utc();
    cache.Spans.clear();
  }
  return cache;
}

inline LocalZoneCache& LocalCache() {
  LocalZoneCache* cache = ZEMPerThread<LocalZoneCache>::Find();
  if (cache && cache->Mark.Unchanged() && cache->MadeFor(cache->Mark.Value())) return *cache;  // TZ as at the last look
  return ReadLocalZone();
}

const QTimeZone& LocalZone() { return LocalCache().Zone; }

constexpr std::int64_t kDay = 86400;
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years the host shows.
constexpr std::int64_t kFirstSecond = -62135596800;
constexpr std::int64_t kLastSecond = 253402300799;

// The span of constant offset of the local zone that holds `seconds`, from the cache or
// asked of the zone; null when the zone cannot say.
Q_NEVER_INLINE const OffsetSpan* AskSpan(LocalZoneCache& cache, std::int64_t seconds,
                                         std::vector<OffsetSpan>::iterator after);

inline const OffsetSpan* SpanAt(std::int64_t seconds) {
  LocalZoneCache& cache = LocalCache();
  // The span found last first: the dates a walk meets often lie in few spans (in one, for a
  // zone without switches).
  if (cache.LastAt < cache.Spans.size()) {
    const OffsetSpan& last = cache.Spans[cache.LastAt];
    if (last.From <= seconds && seconds < last.To) return &last;
  }
  auto after = std::upper_bound(cache.Spans.begin(), cache.Spans.end(), seconds,
                                [](std::int64_t s, const OffsetSpan& span) { return s < span.From; });
  if (after != cache.Spans.begin() && seconds < (after - 1)->To) {
    cache.LastAt = static_cast<std::size_t>(after - 1 - cache.Spans.begin());
    return &*(after - 1);
  }
  return AskSpan(cache, seconds, after);
}

// The span holding `seconds` asked of the zone and cached at `after`, where it belongs.
const OffsetSpan* AskSpan(LocalZoneCache& cache, std::int64_t seconds, std::vector<OffsetSpan>::iterator after) {
  const QTimeZone& zone = cache.Zone;
  const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
  OffsetSpan span{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                  zone.offsetFromUtc(at)};
  if (zone.hasTransitions()) {
    // A transition exactly at `seconds` starts its span: look just after it for the one before.
    const QTimeZone::OffsetData before = zone.previousTransition(at.addSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(at);
    if (before.atUtc.isValid()) {
      if (before.offsetFromUtc != span.Offset) return nullptr;
      span.From = before.atUtc.toSecsSinceEpoch();
    }
    if (next.atUtc.isValid()) span.To = next.atUtc.toSecsSinceEpoch();
  } else if (zone.hasDaylightTime()) {
    return nullptr;  // the offset changes but the zone does not say when
  }
  if (!(span.From <= seconds && seconds < span.To)) return nullptr;
  if (cache.Spans.size() >= 4096) {  // bounded: a long walk over the centuries
    cache.Spans.clear();
    after = cache.Spans.begin();
  }
  after = cache.Spans.insert(after, span);
  cache.LastAt = static_cast<std::size_t>(after - cache.Spans.begin());
  return &*after;
}

// The start of the local day holding `seconds` by arithmetic, when the offset in force at
// `seconds` held since well before that day's midnight; nullopt when the zone must decide
// (a switch within two days before: no switch moves the clock by a day or more, so an
// earlier stretch of the same date is ruled out beyond that).
inline std::optional<std::int64_t> QuickStartOfDay(std::int64_t seconds) {
  if (seconds < kFirstSecond + 2 * kDay || seconds > kLastSecond - 2 * kDay) return std::nullopt;
  const OffsetSpan* span = SpanAt(seconds);
  if (!span) return std::nullopt;
  const std::int64_t local = seconds + span->Offset;
  const std::int64_t day = local / kDay - (local % kDay < 0 ? 1 : 0);
  const std::int64_t start = day * kDay - span->Offset;
  if (span->From != std::numeric_limits<std::int64_t>::min() && start - span->From < 2 * kDay) return std::nullopt;
  return start;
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

void ZEMTime::CheckShown() {
  _Set = QDateTime::fromSecsSinceEpoch(_Seconds, QTimeZone::utc()).isValid();
  if (!_Set) _Seconds = 0;
}

ZEMTime ZEMTime::GetCurrentTime() { return ZEMTime(); }

bool ZEMTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                        const int* utcOffset, std::int64_t& oSeconds) {
  const QDate date(year, month, day);
  if (year < 1 || year > 9999 || !date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  const QTime time(hour, minute, second);
  if (utcOffset) {
    oSeconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch() - *utcOffset;
    return true;
  }
  auto seconds = Resolve(date, time, LocalZone());
  if (!seconds) return false;
  oSeconds = *seconds;
  return true;
}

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
  if (_Set && tz == 0 && (hour | minute | second) == 0)
    if (auto start = QuickStartOfDay(_Seconds)) {
      _Seconds = *start;
      return 1;
    }
  return SetTimeByZone(hour, minute, second, tz);
}

int ZEMTime::SetTimeByZone(int hour, int minute, int second, int tz) {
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

#include "host/base/ZEMUnicodeString.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace {

enum class NumFormat { Unknown, Int, Int64 };

// Read character by character: numbers are converted for every node of a walk.
NumFormat ReadFormat(const char* format) {
  if (!format || format[0] != '%') return NumFormat::Unknown;
  const char* f = format + 1;
  if (f[0] == 'd' && f[1] == '\0') return NumFormat::Int;
  if (f[0] == 'I' && f[1] == '6' && f[2] == '4' && f[3] == 'd' && f[4] == '\0') return NumFormat::Int64;
  if (f[0] == 'l' && f[1] == 'l' && f[2] == 'd' && f[3] == '\0') return NumFormat::Int64;
  return NumFormat::Unknown;
}

// The whole text as a decimal number within [low, high], or nothing.
std::optional<std::int64_t> ParseDecimal(const QString& text, std::int64_t low, std::int64_t high) {
  qsizetype i = 0, end = text.size();
  while (i < end && text[i].isSpace()) ++i;
  while (end > i && text[end - 1].isSpace()) --end;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == end) return std::nullopt;
  // Accumulate the magnitude unsigned, so that the lowest 64-bit value is representable.
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(low + 1)) + 1
                                       : static_cast<std::uint64_t>(high);
  // Past limitTen, or at it with a digit beyond limitLast, the next digit overflows.
  const std::uint64_t limitTen = limit / 10;
  const unsigned limitLast = static_cast<unsigned>(limit % 10);
  std::uint64_t magnitude = 0;
  for (; i < end; ++i) {
    char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    unsigned digit = c - u'0';
    if (magnitude > limitTen || (magnitude == limitTen && digit > limitLast)) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == 0) return 0;
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

// The collator of the current locale, rebuilt when the default locale changes. The "C"
// locale collates by code point, which puts "Zebra" before "apple": use the root
// (dictionary) order instead.
const QCollator& CurrentCollator() {
  thread_local QString name;
  thread_local QCollator collator;
  QLocale locale;
  if (locale.name() != name) {
    name = locale.name();
    collator = QCollator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
  }
  return collator;
}

}  // namespace

ZEMUnicodeString ZEMUnicodeString::BuildFromChar(const char* text) {
  if (!text) return {};
  QByteArray bytes(text);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return ZEMUnicodeString(QString::fromLatin1(bytes));
  return ZEMUnicodeString(decoded);
}

const char* ZEMUnicodeString::ConvertToChar() const {
  if (!_pUtf8) _pUtf8 = std::make_unique<QByteArray>();
  *_pUtf8 = _Text.toUtf8();
  return _pUtf8->constData();
}

ZEMUnicodeString ZEMUnicodeString::Permanent(const ZEMString& utf8) {
  // Never freed, on purpose: the texts handed out point into it. A node-based set keeps each
  // text where it is while others are added.
  static std::mutex guard;
  static auto* texts = new std::unordered_set<std::u16string>;
  const QString decoded = QString::fromStdString(utf8.Std());
  std::lock_guard<std::mutex> lock(guard);
  const std::u16string& kept =
      *texts->emplace(reinterpret_cast<const char16_t*>(decoded.constData()), static_cast<std::size_t>(decoded.size()))
           .first;
  return QString::fromRawData(reinterpret_cast<const QChar*>(kept.data()), static_cast<qsizetype>(kept.size()));
}

QString ZEMUnicodeString::Share(const QString& text, qsizetype offset, qsizetype length) {
  // The count on the buffer changes, not its characters.
  auto& from = const_cast<QString&>(text).data_ptr();
  if (!from.d_ptr()) return QString(text.constData() + offset, length);  // not owned (fromRawData): a copy
  from.ref();
  return QString(QString::DataPointer(from.d_ptr(), from.data() + offset, length));
}

ZEMUnicodeString ZEMUnicodeString::SliceAny(const QString& block, qsizetype offset, qsizetype length,
                                            std::uint32_t lowerAhead) {
  ZEMUnicodeString slice;
  if (offset < 0 || length < 0 || offset + length >= block.size()) return slice;
  if (length == 0) {
    slice._Text = QString(block.constData() + offset, 0);  // empty, as a text read from a file is
    return slice;
  }
  const QChar* units = block.constData();
  if (units[offset + length] != u'\0') {  // not ended as QString ends its texts: a copy
    slice._Text = QString(units + offset, length);
    return slice;
  }
  slice._Text = Share(block, offset, length);
  // The form beside the text is read later from the slice's own buffer: only when it shares
  // the block's (a block that does not own its characters gives a copy, with nothing beside).
  const bool shared = const_cast<QString&>(block).data_ptr().d_ptr() != nullptr;
  if (lowerAhead && shared && offset + lowerAhead + length < block.size() && units[offset + lowerAhead + length] == u'\0')
    slice._LowerAhead = lowerAhead;
  return slice;
}

ZEMUnicodeString& ZEMUnicodeString::ToLower() {
  if (_LowerAhead) {
    // A slice whose lower-case form lies further in its block: share that one.
    _Text = Share(_Text, std::exchange(_LowerAhead, 0), _Text.size());
    return *this;
  }
  // Most texts are ASCII: lower them without the Unicode tables, and leave a text that is
  // already lower case as it is (still shared with its copies, so nothing is allocated).
  const char16_t* text = reinterpret_cast<const char16_t*>(_Text.constData());
  const qsizetype n = _Text.size();
  qsizetype first = n;  // the first capital letter
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] >= 0x80) {
      _Text = std::move(_Text).toLower();
      return *this;
    }
    if (first == n && text[i] >= u'A' && text[i] <= u'Z') first = i;
  }
  if (first == n) return *this;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; };
  if (_Text.isDetached()) {
    char16_t* out = reinterpret_cast<char16_t*>(_Text.data());  // ours alone: in place
    for (qsizetype i = first; i < n; ++i) out[i] = lower(out[i]);
    return *this;
  }
  // Shared with copies: write the lowered text into a buffer of its own in one pass.
  QString lowered(n, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
  std::copy(text, text + first, out);
  for (qsizetype i = first; i < n; ++i) out[i] = lower(text[i]);
  _Text = std::move(lowered);
  return *this;
}

int ZEMUnicodeString::WildMatch(const ZEMUnicodeString& pattern) const {
  const char16_t* text = reinterpret_cast<const char16_t*>(_Text.constData());
  const char16_t* pat = reinterpret_cast<const char16_t*>(pattern._Text.constData());
  const qsizetype n = _Text.size(), m = pattern._Text.size();
  // Shortcuts for a pattern without '\': the literal runs before its first '*' and after
  // its last one must start and end the text, and what lies between is matched only when
  // the stars enclose more than stars. A walk tests every node with the same short pattern
  // ("p*99" tells most texts apart by their first and last characters).
  qsizetype first = -1, last = -1;
  bool escapes = false;
  for (qsizetype p = 0; p < m && !escapes; ++p) {
    if (pat[p] == u'*') {
      if (first < 0) first = p;
      last = p;
    }
    escapes = pat[p] == u'\\';
  }
  if (!escapes) {
    if (first < 0) return n == m && std::equal(text, text + n, pat) ? 1 : 0;
    const qsizetype suffix = m - last - 1;
    if (n < first + suffix || !std::equal(pat, pat + first, text) || !std::equal(pat + last + 1, pat + m, text + n - suffix))
      return 0;
    bool onlyStars = true;
    for (qsizetype p = first; p <= last && onlyStars; ++p) onlyStars = pat[p] == u'*';
    if (onlyStars) return 1;
    return MatchStars(QStringView(text + first, n - first - suffix), QStringView(pat + first, last + 1 - first));
  }
  return MatchStars(_Text, pattern._Text);
}

int ZEMUnicodeString::MatchStars(QStringView textView, QStringView patternView) {
  const QChar* text = textView.data();
  const QChar* pat = patternView.data();
  const qsizetype n = textView.size(), m = patternView.size();
  // Greedy scan that remembers only the last '*' seen: when a literal fails, that '*'
  // swallows one more character and the pattern resumes right after it. Going back to an
  // earlier '*' is never needed, since the last one can absorb anything an earlier one
  // could; so each text position is retried at most once per pattern position.
  qsizetype t = 0, p = 0;
  qsizetype resume = -1;  // pattern position right after the last '*', -1 before any
  qsizetype absorbed = 0;  // text position where that '*' match ends now
  while (t < n) {
    if (p < m && pat[p] == u'*') {
      resume = ++p;
      absorbed = t;
      continue;
    }
    if (p < m) {
      qsizetype width = 1;
      QChar literal = pat[p];
      if (literal == u'\\' && p + 1 < m) {
        literal = pat[p + 1];
        width = 2;
      }
      if (literal == text[t]) {
        p += width;
        ++t;
        continue;
      }
    }
    if (resume < 0) return 0;
    p = resume;
    t = ++absorbed;
  }
  while (p < m && pat[p] == u'*') ++p;
  return p == m ? 1 : 0;
}

int ZEMUnicodeString::SearchSubString(const ZEMUnicodeString& what, int from, int mode) const {
  if (from < 0) from = 0;
  if (from > _Text.size()) return -1;
  Qt::CaseSensitivity cs = mode == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return static_cast<int>(_Text.indexOf(what._Text, from, cs));
}

int ZEMUnicodeString::SortCompare(const ZEMUnicodeString& other) const {
  int rc = CurrentCollator().compare(_Text, other._Text);
  if (rc == 0) rc = QString::compare(_Text, other._Text, Qt::CaseSensitive);
  return (rc > 0) - (rc < 0);
}

int ZEMUnicodeString::ConvertToNum(int* value, const char* format) const {
  if (!value || ReadFormat(format) != NumFormat::Int) return 0;
  auto number = ParseDecimal(_Text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!number) return 0;
  *value = static_cast<int>(*number);
  return 1;
}

int ZEMUnicodeString::ConvertToNum(std::int64_t* value, const char* format) const {
  NumFormat kind = ReadFormat(format);
  if (!value || kind == NumFormat::Unknown) return 0;
  auto number = kind == NumFormat::Int
                    ? ParseDecimal(_Text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
                    : ParseDecimal(_Text, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
  if (!number) return 0;
  *value = *number;
  return 1;
}

ZEMUnicodeString& ZEMUnicodeString::BuildFromNum(int value, const char* format) {
  return BuildFromNum(static_cast<std::int64_t>(value), format);
}

ZEMUnicodeString& ZEMUnicodeString::BuildFromNum(std::int64_t value, const char* format) {
  if (ReadFormat(format) == NumFormat::Unknown) return *this;
  _Text = QString::number(value);
  _LowerAhead = 0;
  return *this;
}

ZEMUnicodeString& ZEMUnicodeString::Insert(int position, const ZEMUnicodeString& text) {
  position = std::clamp(position, 0, GetLengthInChar());
  _Text.insert(position, text._Text);
  _LowerAhead = 0;
  return *this;
}

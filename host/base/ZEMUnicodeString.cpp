#include "host/base/ZEMUnicodeString.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "host/base/ZEMPerThread.h"

namespace {

enum class NumFormat { Unknown, Int, Int64 };

// Read character by character: numbers are converted for every node of a walk.
inline NumFormat ReadFormat(const char* format) {
  if (!format || format[0] != '%') return NumFormat::Unknown;
  const char* f = format + 1;
  if (f[0] == 'd' && f[1] == '\0') return NumFormat::Int;
  if (f[0] == 'I' && f[1] == '6' && f[2] == '4' && f[3] == 'd' && f[4] == '\0') return NumFormat::Int64;
  if (f[0] == 'l' && f[1] == 'l' && f[2] == 'd' && f[3] == '\0') return NumFormat::Int64;
  return NumFormat::Unknown;
}

// A character of either form as its UTF-16 unit: a Latin-1 byte is its code point.
inline char16_t UnitOf(char c) { return static_cast<unsigned char>(c); }
inline char16_t UnitOf(char16_t c) { return c; }

// Latin-1's lower-case table: QString::toLower maps 'A'-'Z' and U+00C0-U+00DE but U+00D7
// 32 further, within Latin-1, and leaves every other Latin-1 character as it is.
constexpr std::array<unsigned char, 256> kLatin1Lower = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] =
        static_cast<unsigned char>((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c);
  return table;
}();

// The bytes of a lowered Latin-1 slice, each read through the lower-case table: indexed and
// offset as the other forms' pointers are, for the templates below.
struct LoweredBytes {
  const char* Chars;
  char16_t operator[](qsizetype i) const { return kLatin1Lower[static_cast<unsigned char>(Chars[i])]; }
  LoweredBytes operator+(qsizetype i) const { return {Chars + i}; }
};

// -1, 0 or 1: the units of a and b in order, the shorter first when one begins the other.
template <typename A, typename B>
int CompareRead(A a, qsizetype n, B b, qsizetype m) {
  const qsizetype common = std::min(n, m);
  for (qsizetype i = 0; i < common; ++i) {
    const char16_t x = UnitOf(a[i]), y = UnitOf(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return (n > m) - (n < m);
}

// Position of the first `what` at or after `from` (within the text), or -1.
template <typename T, typename W>
qsizetype FindRead(T text, qsizetype n, W what, qsizetype m, qsizetype from) {
  for (qsizetype at = from; at + m <= n; ++at) {
    qsizetype i = 0;
    while (i < m && UnitOf(text[at + i]) == UnitOf(what[i])) ++i;
    if (i == m) return at;
  }
  return -1;
}

// The value of the eight ASCII digits at `p`, or false when one of them is not a digit: the
// eight read as one word, tested and combined a few at a time.
inline bool EightDigits(const char* p, std::uint64_t& oValue) {
  std::uint64_t x = qFromLittleEndian<quint64>(p);  // the first character lowest
  // Each byte within 0x30-0x3F, and still there with 6 added (no carry: none is above 0x3F).
  if ((x & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u ||
      ((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u)
    return false;
  x -= 0x3030303030303030u;
  x = x * 10 + (x >> 8);  // two digits in each even byte
  // The four pairs: the first times 10^6, the second 10^4, the third 100, the fourth as it is.
  oValue = (((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
  return true;
}

inline bool FourDigits(const char16_t* p, std::uint64_t& oValue) {
  // The units in one word, the first lowest (a compiler makes this one load where it can).
  std::uint64_t x = std::uint64_t{p[0]} | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 32 |
                    std::uint64_t{p[3]} << 48;
  if ((x & 0xFFF0FFF0FFF0FFF0u) != 0x0030003000300030u ||
      ((x + 0x0006000600060006u) & 0xFFF0FFF0FFF0FFF0u) != 0x0030003000300030u)
    return false;
  x -= 0x0030003000300030u;
  x = x * 10 + (x >> 16);  // two digits in the first and third unit
  oValue = (x & 0xFFFF) * 100 + ((x >> 32) & 0xFFFF);
  return true;
}

inline bool EightDigits(const char16_t* p, std::uint64_t& oValue) {
  std::uint64_t high, low;
  if (!FourDigits(p, high) || !FourDigits(p + 4, low)) return false;
  oValue = high * 10000 + low;
  return true;
}

// The whole text as a decimal number within [low, high], or nothing: blanks, signs and every
// length; ParseDecimal below reads what most texts are.
template <typename Char>
Q_NEVER_INLINE std::optional<std::int64_t> ReadDecimal(const Char* text, qsizetype size, std::int64_t low,
                                                       std::int64_t high) {
  auto space = [](Char c) { return QChar(UnitOf(c)).isSpace(); };
  qsizetype i = 0, end = size;
  while (i < end && space(text[i])) ++i;
  while (end > i && space(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (UnitOf(text[i]) == u'+' || UnitOf(text[i]) == u'-')) negative = UnitOf(text[i++]) == u'-';
  if (i == end) return std::nullopt;
  // Accumulate the magnitude unsigned, so that the lowest 64-bit value is representable.
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(low + 1)) + 1
                                       : static_cast<std::uint64_t>(high);
  // Past limitTen, or at it with a digit beyond limitLast, the next digit overflows.
  const std::uint64_t limitTen = limit / 10;
  const unsigned limitLast = static_cast<unsigned>(limit % 10);
  std::uint64_t magnitude = 0;
  for (; i < end; ++i) {
    char16_t c = UnitOf(text[i]);
    if (c < u'0' || c > u'9') return std::nullopt;
    unsigned digit = c - u'0';
    if (magnitude > limitTen || (magnitude == limitTen && digit > limitLast)) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == 0) return 0;
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

// The whole text as a decimal number in the range of Int, or nothing. Most texts are digits
// alone, and 18 of them cannot overflow 64 bits: those are read here, eight digits a step,
// the rest by ReadDecimal.
template <typename Int, typename Char>
inline std::optional<std::int64_t> ParseDecimal(const Char* text, qsizetype size) {
  if (size > 0 && size <= 18) {
    std::uint64_t magnitude = 0;
    qsizetype i = 0;
    for (std::uint64_t eight; i + 8 <= size && EightDigits(text + i, eight); i += 8)
      magnitude = magnitude * 100000000 + eight;
    for (; i < size; ++i) {
      const unsigned digit = static_cast<unsigned>(UnitOf(text[i])) - u'0';
      if (digit > 9) break;
      magnitude = magnitude * 10 + digit;
    }
    if (i == size) {
      if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return std::nullopt;
      return static_cast<std::int64_t>(magnitude);
    }
  }
  return ReadDecimal(text, size, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
}

// Greedy scan that remembers only the last '*' seen: when a literal fails, that '*'
// swallows one more character and the pattern resumes right after it. Going back to an
// earlier '*' is never needed, since the last one can absorb anything an earlier one
// could; so each text position is retried at most once per pattern position.
template <typename Text, typename Pattern>
int MatchStars(Text text, qsizetype n, Pattern pat, qsizetype m) {
  qsizetype t = 0, p = 0;
  qsizetype resume = -1;  // pattern position right after the last '*', -1 before any
  qsizetype absorbed = 0;  // text position where that '*' match ends now
  while (t < n) {
    if (p < m && UnitOf(pat[p]) == u'*') {
      resume = ++p;
      absorbed = t;
      continue;
    }
    if (p < m) {
      qsizetype width = 1;
      char16_t literal = UnitOf(pat[p]);
      if (literal == u'\\' && p + 1 < m) {
        literal = UnitOf(pat[p + 1]);
        width = 2;
      }
      if (literal == UnitOf(text[t])) {
        p += width;
        ++t;
        continue;
      }
    }
    if (resume < 0) return 0;
    p = resume;
    t = ++absorbed;
  }
  while (p < m && UnitOf(pat[p]) == u'*') ++p;
  return p == m ? 1 : 0;
}

template <typename A, typename B>
bool SameUnits(A a, qsizetype n, B b) {
  for (qsizetype i = 0; i < n; ++i)
    if (UnitOf(a[i]) != UnitOf(b[i])) return false;
  return true;
}

template <typename Text, typename Pattern>
int Match(Text text, qsizetype n, Pattern pat, qsizetype m) {
  // Shortcuts for a pattern without '\': the literal runs before its first '*' and after
  // its last one must start and end the text, and the runs between the stars are found in
  // order, each where it first occurs after the one before: taking the first occurrence
  // leaves the most text to the runs after it, so if any placing matches, that one does. A
  // walk tests every node with the same short pattern ("p*99" tells most texts apart by their
  // last characters, "*name*" is one search), so each unit of the pattern is read at most
  // once, and the text is compared while the pattern is read: every unit that is neither '*'
  // nor '\' stands for one unit of the text, escaped or not, so the units after the last of
  // those two and before the first are literal at the text's end and start whatever the rest
  // is, and a text that differs there, or is too short for them, fails at once. The first '\'
  // met hands the pattern to the general matcher.
  qsizetype suffix = 0;  // the literal units that end the pattern
  char16_t c = 0;
  for (; suffix < m; ++suffix) {
    c = UnitOf(pat[m - 1 - suffix]);
    if (c == u'*' || c == u'\\') break;
    if (suffix >= n || UnitOf(text[n - 1 - suffix]) != c) return 0;
  }
  if (suffix == m) return n == m ? 1 : 0;  // no '*': all of it literal, all of it compared
  if (c == u'\\') return MatchStars(text, n, pat, m);
  const qsizetype last = m - 1 - suffix;  // the last '*'
  const qsizetype end = n - suffix;        // the text before the literal end
  qsizetype first = 0;
  for (; (c = UnitOf(pat[first])) != u'*'; ++first) {  // ends at `last` at the latest
    if (c == u'\\') return MatchStars(text, n, pat, m);
    if (first >= end || UnitOf(text[first]) != c) return 0;
  }
  // The runs between the stars lie in [first, end), each found after the one before.
  qsizetype t = first;
  for (qsizetype p = first + 1; p < last; ++p) {
    if (UnitOf(pat[p]) == u'*') continue;
    qsizetype q = p;
    for (; (c = UnitOf(pat[q])) != u'*'; ++q)  // the star at `last` ends every run
      if (c == u'\\') return MatchStars(text, n, pat, m);
    const qsizetype at = FindRead(text, end, pat + p, q - p, t);
    if (at < 0) return 0;
    t = at + (q - p);
    p = q;
  }
  return 1;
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

template <typename Read>
auto ZEMUnicodeString::ReadUnits(Read&& read) const {
  if (!_IsLatin1) return read(reinterpret_cast<const char16_t*>(_Text.constData()), _Text.size());
  if (_Lowered) return read(LoweredBytes{_Latin1.Chars}, _Latin1.Size);
  return read(_Latin1.Chars, _Latin1.Size);
}

ZEMUnicodeString ZEMUnicodeString::BuildFromChar(const char* text) {
  if (!text) return {};
  QByteArray bytes(text);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return ZEMUnicodeString(QString::fromLatin1(bytes));
  return ZEMUnicodeString(decoded);
}

const char* ZEMUnicodeString::ConvertToChar() const {
  if (_IsLatin1) {
    // An ASCII text ended by a '\0' in its block is its own UTF-8 (lowered, when it has no capitals).
    const char* chars = _Latin1.Chars;
    const qsizetype n = _Latin1.Size;
    if (chars[n] == '\0' && std::all_of(chars, chars + n, [&](char c) {
          return static_cast<unsigned char>(c) < 0x80 && !(_Lowered && c >= 'A' && c <= 'Z');
        }))
      return chars;
  }
  if (!_pMade) _pMade.reset(new Made);
  _pMade->Utf8 = Qt().toUtf8();
  return _pMade->Utf8.constData();
}

std::string ZEMUnicodeString::ToUtf8() const {
  if (!_IsLatin1) return _Text.toStdString();
  std::string utf8;
  utf8.reserve(static_cast<std::size_t>(_Latin1.Size));
  for (qsizetype i = 0; i < _Latin1.Size; ++i) {
    auto c = static_cast<unsigned char>(_Latin1.Chars[i]);
    if (_Lowered) c = kLatin1Lower[c];
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

void ZEMUnicodeString::DropMade::operator()(Made* made) const noexcept { delete made; }

void ZEMUnicodeString::ForgetWide() noexcept { _pMade->Wide = QString(); }

QString ZEMUnicodeString::WideOfLatin1() const {
  QString wide = QString::fromLatin1(_Latin1.Chars, _Latin1.Size);
  if (_Lowered) {
    char16_t* units = reinterpret_cast<char16_t*>(wide.data());
    for (qsizetype i = 0; i < wide.size(); ++i) units[i] = kLatin1Lower[units[i]];
  }
  return wide;
}

const QString& ZEMUnicodeString::Widened() const {
  if (!_pMade) _pMade.reset(new Made);
  if (_pMade->Wide.isNull()) _pMade->Wide = WideOfLatin1();
  return _pMade->Wide;
}

void ZEMUnicodeString::MakeWide() {
  if (!_IsLatin1) return;
  QString wide = _pMade && !_pMade->Wide.isNull() ? std::move(_pMade->Wide) : WideOfLatin1();
  ForgetMade();
  Destroy();
  _IsLatin1 = false;
  _Lowered = false;
  new (&_Text) QString(std::move(wide));
  _LowerAhead = 0;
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

ZEMUnicodeString ZEMUnicodeString::SliceLatin1Any(const QString& block, qsizetype offset, qsizetype length,
                                                  std::uint32_t lowerAhead) {
  ZEMUnicodeString slice;
  if (offset < 0 || length < 0 || offset + length >= 2 * block.size()) return slice;
  const char* bytes = reinterpret_cast<const char*>(block.constData());
  // Empty, as a text read from a file is; or from a block that does not own its buffer: a copy.
  // What lies beside it is not used: ToLower makes the lower-case form of a copy.
  slice._Text = QString::fromLatin1(bytes + offset, length);
  return slice;
}

bool ZEMUnicodeString::EqualAny(const ZEMUnicodeString& a, const ZEMUnicodeString& b) {
  if (a.GetLengthInChar() != b.GetLengthInChar()) return false;
  if (a._Lowered | b._Lowered) {
    if (a._Lowered == b._Lowered && a._Latin1.Chars == b._Latin1.Chars) return true;
    return a.ReadUnits([&](auto x, qsizetype n) {
      return b.ReadUnits([&](auto y, qsizetype) { return SameUnits(x, n, y); });
    });
  }
  if (a._IsLatin1 && b._IsLatin1)
    return a._Latin1.Chars == b._Latin1.Chars ||
           std::equal(a._Latin1.Chars, a._Latin1.Chars + a._Latin1.Size, b._Latin1.Chars);
  const ZEMUnicodeString& narrow = a._IsLatin1 ? a : b;
  const ZEMUnicodeString& wide = a._IsLatin1 ? b : a;
  return QtPrivate::equalStrings(QLatin1StringView(narrow._Latin1.Chars, narrow._Latin1.Size), QStringView(wide._Text));
}

int ZEMUnicodeString::CompareUnits(const ZEMUnicodeString& a, const ZEMUnicodeString& b) {
  if (a._Lowered | b._Lowered)
    return a.ReadUnits([&](auto x, qsizetype n) {
      return b.ReadUnits([&](auto y, qsizetype m) { return CompareRead(x, n, y, m); });
    });
  if (!a._IsLatin1 && !b._IsLatin1) return QtPrivate::compareStrings(QStringView(a._Text), QStringView(b._Text));
  if (a._IsLatin1 && b._IsLatin1)
    return QtPrivate::compareStrings(QLatin1StringView(a._Latin1.Chars, a._Latin1.Size),
                                     QLatin1StringView(b._Latin1.Chars, b._Latin1.Size));
  if (a._IsLatin1)
    return QtPrivate::compareStrings(QLatin1StringView(a._Latin1.Chars, a._Latin1.Size), QStringView(b._Text));
  return QtPrivate::compareStrings(QStringView(a._Text), QLatin1StringView(b._Latin1.Chars, b._Latin1.Size));
}

namespace {

// The length of the run of digits, blanks and signs (numbers, dates) that starts the text:
// units below 'A' and below 0x80, which lowering leaves as they are. Four units a step (the
// same test on each unit, whatever the byte order).
inline qsizetype BelowLetters(const char16_t* units, qsizetype n) {
  qsizetype below = 0;
  for (std::uint64_t four; below + 4 <= n; below += 4) {
    std::memcpy(&four, units + below, sizeof(four));
    if (four & 0xFFC0FFC0FFC0FFC0u) break;
  }
  while (below < n && units[below] < 0x40) ++below;
  return below;
}

// ToLower of a UTF-16 text from `below` on (what lies before has nothing to lower). Most texts
// are ASCII: lower them without the Unicode tables, and leave a text that is already lower
// case as it is (still shared with its copies, so nothing is allocated). Out of line, so that
// lowering a Latin-1 slice, a flag set for each value of a walk, stays short.
Q_NEVER_INLINE void LowerUtf16(QString& text, qsizetype below) {
  const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  qsizetype first = n;  // the first capital letter
  for (qsizetype i = below; i < n; ++i) {
    if (units[i] >= 0x80) {
      text = std::move(text).toLower();
      return;
    }
    if (first == n && units[i] >= u'A' && units[i] <= u'Z') first = i;
  }
  if (first == n) return;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; };
  if (text.isDetached()) {
    char16_t* out = reinterpret_cast<char16_t*>(text.data());  // ours alone: in place
    for (qsizetype i = first; i < n; ++i) out[i] = lower(out[i]);
    return;
  }
  // Shared with copies: write the lowered text into a buffer of its own in one pass.
  QString lowered(n, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
  std::copy(units, units + first, out);
  for (qsizetype i = first; i < n; ++i) out[i] = lower(units[i]);
  text = std::move(lowered);
}

}  // namespace

ZEMUnicodeString& ZEMUnicodeString::ToLower() {
  if (_IsLatin1) {
    if (_LowerAhead) {
      // Its lower-case form lies further in its block: read that one instead, no count taken.
      _Latin1.Chars += std::exchange(_LowerAhead, 0);
      ForgetMade();
      return *this;
    }
    // Latin-1 lowers within Latin-1, one character for one: read the same bytes lowered from
    // now on, still shared, nothing made. A text already lower case reads the same.
    if (!_Lowered) {
      _Lowered = true;
      ForgetMade();
    }
    return *this;
  }
  if (_Lowered) return *this;  // a number BuildFromNum wrote: digits alone
  if (_LowerAhead) {
    // A slice whose lower-case form lies further in its block: share that one.
    _Text = Share(_Text, std::exchange(_LowerAhead, 0), _Text.size());
    return *this;
  }
  const qsizetype below = BelowLetters(reinterpret_cast<const char16_t*>(_Text.constData()), _Text.size());
  if (below < _Text.size()) LowerUtf16(_Text, below);
  return *this;
}

int ZEMUnicodeString::WildMatch(const ZEMUnicodeString& pattern) const {
  return ReadUnits([&](auto text, qsizetype n) {
    return pattern.ReadUnits([&](auto pat, qsizetype m) { return Match(text, n, pat, m); });
  });
}

int ZEMUnicodeString::SearchSubString(const ZEMUnicodeString& what, int from, int mode) const {
  if (from < 0) from = 0;
  if (from > GetLengthInChar()) return -1;
  Qt::CaseSensitivity cs = mode == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if ((_Lowered | what._Lowered) && cs == Qt::CaseSensitive)
    return static_cast<int>(ReadUnits([&](auto text, qsizetype n) {
      return what.ReadUnits([&](auto needle, qsizetype m) { return FindRead(text, n, needle, m, from); });
    }));
  if (!_IsLatin1) {
    if (what._IsLatin1 && cs == Qt::CaseSensitive)
      return static_cast<int>(_Text.indexOf(QLatin1StringView(what._Latin1.Chars, what._Latin1.Size), from, cs));
    return static_cast<int>(_Text.indexOf(what.Qt(), from, cs));
  }
  // Qt's Latin-1 search ignores case only within Latin-1 ('\u00ff' against '\u0178'): read as
  // UTF-16 for that, as the search without case is not what a walk asks for each node.
  if (cs == Qt::CaseInsensitive) return static_cast<int>(Qt().indexOf(what.Qt(), from, cs));
  const QLatin1StringView text(_Latin1.Chars, _Latin1.Size);
  if (what._IsLatin1) return static_cast<int>(text.indexOf(QLatin1StringView(what._Latin1.Chars, what._Latin1.Size), from, cs));
  return static_cast<int>(text.indexOf(QStringView(what._Text), from, cs));
}

int ZEMUnicodeString::SortCompare(const ZEMUnicodeString& other) const {
  int rc = CurrentCollator().compare(Qt(), other.Qt());
  if (rc == 0) rc = CompareUnits(*this, other);
  return (rc > 0) - (rc < 0);
}

namespace {

template <typename Char>
inline std::optional<std::int64_t> ParseAs(const Char* text, qsizetype size, NumFormat kind) {
  return kind == NumFormat::Int ? ParseDecimal<int>(text, size) : ParseDecimal<std::int64_t>(text, size);
}

// Where BuildFromNum keeps a number's value: the four units before its digits.
constexpr qsizetype kValueUnits = sizeof(std::int64_t) / sizeof(char16_t);

inline std::optional<std::int64_t> BuiltValue(const QString& digits, NumFormat kind) {
  std::int64_t number;
  std::memcpy(&number, digits.constData() - kValueUnits, sizeof(number));
  if (kind == NumFormat::Int && (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()))
    return std::nullopt;
  return number;
}

}  // namespace

// A lowered Latin-1 slice reads its own bytes: lowering changes letters only, and a letter
// is no part of a number whichever its case.
// A number BuildFromNum wrote (a UTF-16 text marked as lowered) keeps its value in the four
// units before its digits: read from there, within the range of the format.
int ZEMUnicodeString::ConvertToNum(int* value, const char* format) const {
  // The 64-bit reading of "%d" keeps to the int range.
  std::int64_t number;
  if (!value || ReadFormat(format) != NumFormat::Int || !ConvertToNum(&number, format)) return 0;
  *value = static_cast<int>(number);
  return 1;
}

int ZEMUnicodeString::ConvertToNum(std::int64_t* value, const char* format) const {
  NumFormat kind = ReadFormat(format);
  if (!value || kind == NumFormat::Unknown) return 0;
  std::optional<std::int64_t> number;
  if (_IsLatin1)
    number = ParseAs(_Latin1.Chars, _Latin1.Size, kind);
  else if (_Lowered)
    number = BuiltValue(_Text, kind);
  else
    number = ParseAs(reinterpret_cast<const char16_t*>(_Text.constData()), _Text.size(), kind);
  if (!number) return 0;
  *value = *number;
  return 1;
}

ZEMUnicodeString& ZEMUnicodeString::BuildFromNum(int value, const char* format) {
  return BuildFromNum(static_cast<std::int64_t>(value), format);
}

namespace {

// Where the numbers BuildFromNum writes keep their digits: a buffer of this thread that the
// texts share, each holding a count on it as a slice does on its block. It is written again
// from its start once no text holds a part of it, so a walk that rebuilds one number per
// node and drops it before the next allocates nothing; kept numbers fill it, and a full
// buffer is left to them. Small, so that a number kept long holds little.
struct NumberDigits {
  static constexpr qsizetype kUnits = 128;
  QString Buffer;
  qsizetype Used = 0;
};

// "00" to "99", two digits at a time.
constexpr std::array<char16_t, 200> kDigitPairs = [] {
  std::array<char16_t, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char16_t>(u'0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char16_t>(u'0' + i % 10);
  }
  return pairs;
}();

// Two digits ("00" to "99") written as one store.
inline char16_t* WritePair(char16_t* at, std::uint32_t pair) {
  std::memcpy(at, kDigitPairs.data() + 2 * pair, 2 * sizeof(char16_t));
  return at;
}

// The decimal digits of `value`, '-' first when negative, ending at `end`; gives their start.
// Eight digits a step while more than eight are left (a date in seconds has ten), each step
// two halves of four digits written as two pairs each; then two digits a step.
char16_t* WriteDecimal(std::int64_t value, char16_t* end) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  while (magnitude >= 100000000) {
    const std::uint64_t rest = magnitude / 100000000;
    const auto eight = static_cast<std::uint32_t>(magnitude - rest * 100000000);
    const std::uint32_t high = eight / 10000, low = eight - high * 10000;
    end -= 8;
    WritePair(end, high / 100);
    WritePair(end + 2, high % 100);
    WritePair(end + 4, low / 100);
    WritePair(end + 6, low % 100);
    magnitude = rest;
  }
  auto small = static_cast<std::uint32_t>(magnitude);
  while (small >= 100) {
    const std::uint32_t rest = small / 100;
    end = WritePair(end - 2, small - rest * 100);
    small = rest;
  }
  if (small >= 10)
    end = WritePair(end - 2, small);
  else
    *--end = static_cast<char16_t>(u'0' + small);
  if (value < 0) *--end = u'-';
  return end;
}

}  // namespace

ZEMUnicodeString& ZEMUnicodeString::BuildFromNum(std::int64_t value, const char* format) {
  if (ReadFormat(format) == NumFormat::Unknown) return *this;
  // The lowest 64-bit value takes 19 digits and its sign; the digits end in the middle, so
  // that a copy of a fixed 20 units from their start stays within the array.
  constexpr qsizetype kMost = 20;
  char16_t digits[2 * kMost];
  const char16_t* first = WriteDecimal(value, digits + kMost);
  const qsizetype n = digits + kMost - first;
  NumberDigits& place = ZEMPerThread<NumberDigits>::Get();
  if (place.Buffer.isDetached()) {
    place.Used = 0;  // no text holds a part of it
  } else if (place.Buffer.isNull() || place.Used + kValueUnits + kMost + 1 > NumberDigits::kUnits) {
    place.Buffer = QString(NumberDigits::kUnits, Qt::Uninitialized);
    place.Used = 0;
  }
  // Written past the parts that texts hold, where no text reads (the units copied past the
  // digits too), through the buffer's pointer: QString::data() would copy a shared buffer.
  // The value goes before the digits, so that reading the text as a number parses nothing.
  auto& buffer = place.Buffer.data_ptr();
  char16_t* out = buffer.data() + place.Used;
  std::memcpy(out, &value, sizeof(value));
  out += kValueUnits;
  std::memcpy(out, first, kMost * sizeof(char16_t));
  out[n] = u'\0';  // as QString ends its texts
  buffer.ref();
  QString number(QString::DataPointer(buffer.d_ptr(), out, n));
  place.Used += kValueUnits + n + 1;
  if (_IsLatin1) {
    Destroy();
    _IsLatin1 = false;
    new (&_Text) QString(std::move(number));
    ForgetMade();
  } else {
    _Text = std::move(number);
  }
  _Lowered = true;  // digits alone, their value before them: see ConvertToNum and ToLower
  _LowerAhead = 0;
  return *this;
}

ZEMUnicodeString& ZEMUnicodeString::Insert(int position, const ZEMUnicodeString& text) {
  position = std::clamp(position, 0, GetLengthInChar());
  MakeWide();
  _Text.insert(position, text.Qt());
  _LowerAhead = 0;
  _Lowered = false;
  return *this;
}

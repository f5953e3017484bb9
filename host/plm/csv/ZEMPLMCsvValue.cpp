/*
 * Decides which kinds of value a cell's text can stand for and rewrites the text in the form
 * stored for the chosen kind. Fits gives the kinds one value allows as a bit mask, KindOf turns a
 * mask into a single kind, and Stored converts a value to that kind. Stored relies on the value
 * having passed Fits for that kind, since it does not report a mismatch. Dates are parsed in both
 * steps, so a DateMemo handed to both spares the second calendar conversion; it is the only state
 * kept between calls.
 */
#include "host/plm/csv/ZEMPLMCsvValue.h"

#include <cctype>
#include <charconv>

#include "host/base/ZEMTime.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `a` is folded, so `b` must be given in lower case. Both must end together: "ye" and "yess"
// do not match "yes".
bool EqualsNoCase(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (Lower(a[i]) != b[i]) return false;
  return i == a.size() && !b[i];
}

// 1 true, 0 false, -1 not a boolean word.
int BooleanWord(std::string_view v) {
  // "1" and "0" are left out, so a column of them is read as integers.
  for (const char* yes : {"yes", "true", "y", "x"})
    if (EqualsNoCase(v, yes)) return 1;
  for (const char* no : {"no", "false", "n"})
    if (EqualsNoCase(v, no)) return 0;
  return -1;
}

// An optional sign and digits; codes with a leading zero ("007") are not numbers, so they
// keep their form as texts.
bool IsInteger(std::string_view v) {
  std::size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
  // A lone sign is no number, and 18 digits at most are sure to fit a signed 64-bit integer.
  // Longer runs of digits can still pass IsReal.
  if (i == v.size() || v.size() - i > 18) return false;
  if (v[i] == '0' && v.size() - i > 1) return false;
  for (; i < v.size(); ++i)
    if (!IsDigit(v[i])) return false;
  return true;
}

// Digits with one decimal mark ("." or ",", as European spreadsheets write) and an optional
// exponent; no digit grouping.
bool IsReal(std::string_view v) {
  std::size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
  std::size_t before = 0, after = 0;
  while (i < v.size() && IsDigit(v[i])) ++i, ++before;
  // "0.5" has one digit before the mark and passes; "007.5" is refused like the integer "007".
  if (before > 1 && v[i - before] == '0') return false;
  if (i < v.size() && (v[i] == '.' || v[i] == ',')) {
    ++i;
    while (i < v.size() && IsDigit(v[i])) ++i, ++after;
  }
  // Digits on one side of the mark are enough: ".5" and "5." pass, "." does not. A comma is always
  // the decimal mark, so "1,234" means 1.234.
  if (before + after == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < v.size() && IsDigit(v[i])) ++i, ++exponent;
    if (exponent == 0 || exponent > 3) return false;
  }
  return i == v.size();
}

// Reads exactly `digits` digits; `at` and oValue change only on success.
bool Number(std::string_view v, std::size_t& at, std::size_t digits, int& oValue) {
  if (at + digits > v.size()) return false;
  int value = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    if (!IsDigit(v[at + k])) return false;
    value = value * 10 + (v[at + k] - '0');
  }
  at += digits;
  oValue = value;
  return true;
}

// One or two digits.
bool SmallNumber(std::string_view v, std::size_t& at, int& oValue) {
  if (at + 1 < v.size() && IsDigit(v[at + 1])) return Number(v, at, 2, oValue);
  return Number(v, at, 1, oValue);
}

}  // namespace

bool ZEMPLMCsvValue::ParseDate(std::string_view v, std::int64_t& oSeconds, DateMemo* memo) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool zoned = false;
  std::size_t at = 0;
  // Year first is told by the dash at index 4. "5-12-2024" has a digit at index 3 and a dash at
  // index 4 too, but only nine characters, so the length test sends it to the day-first branch.
  if (v.size() >= 10 && IsDigit(v[0]) && IsDigit(v[3]) && v[4] == '-') {
    if (!Number(v, at, 4, year) || v[at++] != '-' || !Number(v, at, 2, month) || at >= v.size() ||
        v[at++] != '-' || !Number(v, at, 2, day))
      return false;
    if (at < v.size()) {
      // A time needs hours and minutes; seconds and a closing "Z" are optional. A "Z" straight
      // after the day is refused, as are fractions of a second and numeric offsets.
      if (v[at] != 'T' && v[at] != ' ') return false;
      ++at;
      if (!Number(v, at, 2, hour) || at >= v.size() || v[at++] != ':' || !Number(v, at, 2, minute))
        return false;
      if (at < v.size() && v[at] == ':') {
        ++at;
        if (!Number(v, at, 2, second)) return false;
      }
      if (at < v.size() && v[at] == 'Z') {
        ++at;
        zoned = true;
      }
      if (at != v.size() || hour > 23 || minute > 59 || second > 59) return false;
    }
  } else {
    // Day first: "5/3/2024" is 5 March. Both separators must be the same, the year has four
    // digits, and no time may follow.
    if (!SmallNumber(v, at, day) || at >= v.size()) return false;
    char separator = v[at++];
    if (separator != '/' && separator != '.' && separator != '-') return false;
    if (!SmallNumber(v, at, month) || at >= v.size() || v[at++] != separator ||
        !Number(v, at, 4, year) || at != v.size())
      return false;
  }
  // A spreadsheet's dates are the local clock's (a "Z" makes them UTC), so that a day stays
  // that day where it is shown and matched; a day that does not exist is refused there.
  const int utc = 0;
  if (!memo)
    return ZEMTime::FromCivil(year, month, day, hour, minute, second, zoned ? &utc : nullptr,
                              oSeconds);
  // Every field has at most two digits but the year's four: seven bits each, fourteen.
  std::uint64_t key = static_cast<std::uint64_t>(year);
  for (int part : {month, day, hour, minute, second})
    key = (key << 7) | static_cast<std::uint64_t>(part);
  key = (key << 1) | (zoned ? 1u : 0u);
  // An entry without a value remembers a date that was refused, so bad dates are not converted
  // again either; oSeconds is then left as it was.
  if (auto it = memo->Seconds.find(key); it != memo->Seconds.end()) {
    if (it->second) oSeconds = *it->second;
    return it->second.has_value();
  }
  // Columns of distinct times would only grow it.
  if (memo->Seconds.size() >= 65536) memo->Seconds.clear();
  std::int64_t seconds = 0;
  bool ok =
      ZEMTime::FromCivil(year, month, day, hour, minute, second, zoned ? &utc : nullptr, seconds);
  memo->Seconds.emplace(key, ok ? std::optional<std::int64_t>(seconds) : std::nullopt);
  if (ok) oSeconds = seconds;
  return ok;
}

// An empty value fits nothing, so it must be left out when the masks of a column are intersected,
// or it would rule out every kind.
unsigned ZEMPLMCsvValue::Fits(std::string_view v, unsigned wanted, DateMemo* memo) {
  unsigned fits = 0;
  if (v.empty()) return fits;
  // The words are at most five letters; numbers and dates start with a digit, a sign or a
  // decimal mark.
  if ((wanted & (Fit_Boolean | Fit_Marker)) && v.size() <= 5) {
    // "x" gets both bits, while "yes" or "n" gets only the boolean one, so one such word in a
    // column ends its marker reading.
    if (BooleanWord(v) >= 0) fits |= Fit_Boolean;
    if (v.size() == 1 && Lower(v[0]) == 'x') fits |= Fit_Marker;
  }
  const char c = v[0];
  if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != ',') return fits & wanted;
  if (wanted & (Fit_Integer | Fit_Real)) {
    // An integer is also a real, so "1" and "2.5" still have Fit_Real in common.
    if (IsInteger(v))
      fits |= Fit_Integer | Fit_Real;
    else if ((wanted & Fit_Real) && IsReal(v))
      fits |= Fit_Real;
  }
  std::int64_t seconds = 0;
  if ((wanted & Fit_Date) && IsDigit(c) && ParseDate(v, seconds, memo)) fits |= Fit_Date;
  return fits & wanted;
}

ZEMPLMCsvValue::Kind ZEMPLMCsvValue::KindOf(unsigned fits) {
  if (fits == Fit_All) return Kind_Text;  // no values: nothing to decide on
  if (fits & Fit_Boolean) return Kind_Boolean;
  // Must be tested before Fit_Real, because integers carry both bits.
  if (fits & Fit_Integer) return Kind_Integer;
  if (fits & Fit_Real) return Kind_Real;
  if (fits & Fit_Date) return Kind_Date;
  return Kind_Text;
}

const char* ZEMPLMCsvValue::KindName(Kind kind) {
  switch (kind) {
    case Kind_Boolean:
      return "boolean";
    case Kind_Integer:
      return "integer";
    case Kind_Real:
      return "real";
    case Kind_Date:
      return "date";
    case Kind_Text:
      break;
  }
  return "string";
}

// The view returned may point into `v`, into `buffer` or at a literal, so it lasts only while
// `v`'s text and `buffer` stay unchanged.
std::string_view ZEMPLMCsvValue::Stored(std::string_view v, Kind kind, unsigned columnFits,
                                        std::string& buffer, DateMemo* memo) {
  // In a column whose values are all "x", a blank cell means not marked and is stored as "false";
  // elsewhere it stays empty.
  if (v.empty()) return kind == Kind_Boolean && (columnFits & Fit_Marker) ? "false" : "";
  switch (kind) {
    case Kind_Boolean:
      return BooleanWord(v) == 1 ? "true" : "false";
    case Kind_Integer:
      return v[0] == '+' ? v.substr(1) : v;
    case Kind_Real:
      if (v[0] == '+') v = v.substr(1);
      if (v.find(',') == std::string_view::npos) return v;
      // The buffer is used only when a comma has to be replaced: "+1,5" becomes "1.5", while
      // "+1.5" is returned as a part of `v`.
      buffer.assign(v);
      for (char& c : buffer)
        if (c == ',') c = '.';
      return buffer;
    case Kind_Date: {
      std::int64_t seconds = 0;
      ParseDate(v, seconds, memo);
      char digits[24];
      // A 64-bit integer takes at most 20 characters with its sign, so 24 always suffice. No
      // terminating zero is written, hence the assignment up to `end`.
      auto [end, error] = std::to_chars(digits, digits + sizeof digits, seconds);
      buffer.assign(digits, end);
      return buffer;
    }
    case Kind_Text:
      break;
  }
  return v;
}

// Gives the same text as the overload above but owns it, and parses dates without a memo. Change
// the two together, or the same cell would be stored differently depending on the one called.
std::string ZEMPLMCsvValue::Stored(std::string_view v, Kind kind, unsigned columnFits) {
  if (v.empty()) return kind == Kind_Boolean && (columnFits & Fit_Marker) ? "false" : "";
  switch (kind) {
    case Kind_Boolean:
      return BooleanWord(v) == 1 ? "true" : "false";
    case Kind_Integer:
      return std::string(v[0] == '+' ? v.substr(1) : v);
    case Kind_Real: {
      std::string text(v[0] == '+' ? v.substr(1) : v);
      for (char& c : text)
        if (c == ',') c = '.';
      return text;
    }
    case Kind_Date: {
      std::int64_t seconds = 0;
      ParseDate(v, seconds);
      return std::to_string(seconds);
    }
    case Kind_Text:
      break;
  }
  return std::string(v);
}

#pragma once
// The kind of a spreadsheet cell and its stored form: the value texts of a column decide the
// column's attribute kind, and each value is then written in the exchange format's form
// (dates as seconds since 1970 UTC, booleans "true"/"false", numbers with a decimal point).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class ZEMPLMCsvValue {
 public:
  // Dates already converted in one reading, by their civil time: a column repeats few days,
  // and the conversion on the local clock is dear. Valid while the local zone stays the same,
  // so a reader keeps one for one file only.
  struct DateMemo {
    std::unordered_map<std::uint64_t, std::optional<std::int64_t>> Seconds;  // none: no such day
  };

  // What a column can be, as flags: a value sets those it fits; a column keeps those that
  // every non-empty value fits.
  enum Fit : unsigned {
    Fit_Boolean = 1,
    Fit_Marker = 2,  // only "x": a tick column, where an empty cell means false
    Fit_Integer = 4,
    Fit_Real = 8,
    Fit_Date = 16,
    Fit_All = 31,
  };
  enum Kind { Kind_Text, Kind_Boolean, Kind_Integer, Kind_Real, Kind_Date };

  // The flags a trimmed, non-empty value fits, of those in `wanted` (the others are not
  // tried).
  static unsigned Fits(std::string_view value, unsigned wanted = Fit_All,
                       DateMemo* memo = nullptr);
  // The column's kind from the flags all its values fit (Fit_All when it has none).
  static Kind KindOf(unsigned fits);
  static const char* KindName(Kind kind);  // as the exchange format names it
  // The stored form of a value of the column's kind; an empty value stays empty, except in a
  // tick column (false).
  static std::string Stored(std::string_view value, Kind kind, unsigned columnFits);
  // The same without a copy where it can: a view of `value`, of a constant or of `buffer`.
  static std::string_view Stored(std::string_view value, Kind kind, unsigned columnFits,
                                 std::string& buffer, DateMemo* memo);

  // Seconds since 1970-01-01 UTC of an ISO date or date-time ("2024-05-31", "2024-05-31T10:20",
  // "2024-05-31 10:20:30", optional "Z") or of a day/month/year date ("31/05/2024",
  // "31.05.2024", "31-05-2024"), on the host's local clock unless it ends with "Z"; false
  // for anything else.
  static bool ParseDate(std::string_view value, std::int64_t& oSeconds, DateMemo* memo = nullptr);
};

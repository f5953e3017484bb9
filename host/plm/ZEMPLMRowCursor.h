#pragma once
// One row at a time of a query a repository runs, whatever stores it: what the readers
// shared by the repositories (ZEMPLMDictionaryRows) need of a row.
#include <cstdint>
#include <string_view>

class ZEMPLMRowCursor {
 public:
  virtual ~ZEMPLMRowCursor() = default;
  // Moves to the next row: false at the end and on a read failure (Failed tells which).
  virtual bool Step() = 0;
  virtual bool Failed() const = 0;
  virtual std::int64_t Int(int column) const = 0;
  // Valid until the next Step.
  virtual std::string_view Text(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  // True when a column meant for a number holds a text (a store without column types).
  virtual bool IsText(int column) const = 0;
};

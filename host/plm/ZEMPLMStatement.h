#pragma once
// A prepared SQLite statement with bound parameters. Queries are fixed texts; names and
// values only ever reach SQLite as bound parameters.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class ZEMPLMStatement {
 public:
  ZEMPLMStatement() = default;
  ZEMPLMStatement(sqlite3* db, const char* sql);
  ~ZEMPLMStatement();
  ZEMPLMStatement(const ZEMPLMStatement&) = delete;
  ZEMPLMStatement& operator=(const ZEMPLMStatement&) = delete;

  bool IsValid() const { return _pStatement != nullptr; }
  // The SQLite result code of the preparation (or of the last failing call).
  int GetCode() const { return _Code; }

  ZEMPLMStatement& Bind(int position, std::int64_t value);
  ZEMPLMStatement& Bind(int position, std::string_view text);
  ZEMPLMStatement& BindNull(int position);
  // True with a row ready; false at the end or on an error (GetCode tells which).
  bool Step();
  // Runs the statement to its end, rows ignored; true on success.
  bool Run();
  void Reset();

  std::int64_t Int(int column) const;
  std::string_view Text(int column) const;
  bool IsNull(int column) const;
  // The first column, from 0, whose storage class is not the one `classes` gives it
  // ('T' text, 'K' NULL or a text that is not empty, '.' any), or -1 when all are: a
  // damaged file can hold any class in any column.
  int FirstMistyped(const char* classes) const;
  bool IsText(int column) const;

 private:
  sqlite3_stmt* _pStatement = nullptr;
  int _Code = 0;
};

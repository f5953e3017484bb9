#pragma once
// Owns one libpq result. Rows come in binary (integers as big-endian numbers of 2, 4 or 8
// bytes) or, where a statement asks for it, as texts (integers in decimal); texts are their
// UTF-8 bytes either way, and Int reads a column in the format it came in.
#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <string_view>

class ZEMPGResult {
 public:
  ZEMPGResult() = default;
  explicit ZEMPGResult(PGresult* result);
  ~ZEMPGResult() { PQclear(_pResult); }
  ZEMPGResult(ZEMPGResult&& other) noexcept : _pResult(other._pResult), _AllText(other._AllText) {
    other._pResult = nullptr;
  }
  ZEMPGResult& operator=(ZEMPGResult&& other) noexcept;
  ZEMPGResult(const ZEMPGResult&) = delete;
  ZEMPGResult& operator=(const ZEMPGResult&) = delete;

  bool IsNull() const { return _pResult == nullptr; }
  ExecStatusType Status() const { return _pResult ? PQresultStatus(_pResult) : PGRES_FATAL_ERROR; }
  // A command that succeeded, or rows (all of them, or one in single-row mode).
  bool IsOk() const;
  int Rows() const { return _pResult ? PQntuples(_pResult) : 0; }
  std::int64_t Int(int row, int column) const;
  std::string_view Text(int row, int column) const;
  bool IsNull(int row, int column) const { return PQgetisnull(_pResult, row, column) != 0; }
  // The server's message on one line, without libpq's "ERROR:" prefix.
  std::string Error() const;
  // The five-character SQLSTATE ("42P01" for a missing table), empty when there is none.
  std::string State() const;

 private:
  PGresult* _pResult = nullptr;
  // Every column came as text: Int then reads the digits up to the text's end (libpq ends
  // each text value with a zero byte) and asks libpq for nothing but the value.
  bool _AllText = false;
};

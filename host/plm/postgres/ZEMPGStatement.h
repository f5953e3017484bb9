#pragma once
// A fixed statement text and the values of its $1, $2, ... parameters. Names and values
// only ever reach the server as parameters, never inside the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZEMPGStatement {
 public:
  explicit ZEMPGStatement(const char* sql) : _Sql(sql) {}

  ZEMPGStatement& Bind(std::int64_t value) {
    _Values.emplace_back(std::to_string(value));
    return *this;
  }
  ZEMPGStatement& Bind(std::string_view text) {
    _Values.emplace_back(std::string(text));
    return *this;
  }
  ZEMPGStatement& BindNull() {
    _Values.emplace_back(std::nullopt);
    return *this;
  }

  // Runs as a statement the connection prepares once under `name` (a literal, one per
  // text): a read asked for again and again is then not planned each time.
  ZEMPGStatement& Prepared(const char* name) {
    _Name = name;
    return *this;
  }

  // Rows come as texts (integers in decimal) instead of binary: the server writes a small
  // integer in fewer bytes and with less work, which tells on reads of many rows.
  ZEMPGStatement& TextResults() {
    _Format = 0;
    return *this;
  }

  const char* Sql() const { return _Sql; }
  int ResultFormat() const { return _Format; }
  const char* Name() const { return _Name; }
  const std::vector<std::optional<std::string>>& Values() const { return _Values; }

 private:
  const char* _Sql;  // a literal: statements are never built from data
  const char* _Name = nullptr;
  int _Format = 1;  // libpq's result format: 1 binary, 0 text
  std::vector<std::optional<std::string>> _Values;
};

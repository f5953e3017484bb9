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

  const char* Sql() const { return _Sql; }
  const std::vector<std::optional<std::string>>& Values() const { return _Values; }

 private:
  const char* _Sql;  // a literal: statements are never built from data
  std::vector<std::optional<std::string>> _Values;
};

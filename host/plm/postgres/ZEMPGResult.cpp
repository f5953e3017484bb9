#include "host/plm/postgres/ZEMPGResult.h"

#include <cstring>

#include "host/plm/postgres/ZEMPGConnection.h"

ZEMPGResult::ZEMPGResult(PGresult* result) : _pResult(result) {
  const int columns = result ? PQnfields(result) : 0;
  _AllText = columns > 0;
  for (int c = 0; c < columns && _AllText; ++c) _AllText = PQfformat(result, c) == 0;
}

ZEMPGResult& ZEMPGResult::operator=(ZEMPGResult&& other) noexcept {
  if (this != &other) {
    PQclear(_pResult);
    _pResult = other._pResult;
    _AllText = other._AllText;
    other._pResult = nullptr;
  }
  return *this;
}

bool ZEMPGResult::IsOk() const {
  const ExecStatusType status = Status();
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE ||
         status == PGRES_COPY_IN;
}

std::int64_t ZEMPGResult::Int(int row, int column) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(_pResult, row, column));
  if (_AllText) {
    // Decimal text up to its zero byte; anything else ends the number.
    const bool negative = *bytes == '-';
    std::uint64_t value = 0;
    for (const unsigned char* p = bytes + (negative ? 1 : 0); *p >= '0' && *p <= '9'; ++p)
      value = value * 10 + (*p - '0');
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  }
  const int length = PQgetlength(_pResult, row, column);
  if (PQfformat(_pResult, column) == 0) {
    // Decimal text; anything else ends the number.
    int i = 0;
    const bool negative = length > 0 && bytes[0] == '-';
    std::uint64_t value = 0;
    for (i = negative ? 1 : 0; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
      value = value * 10 + (bytes[i] - '0');
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  }
  std::uint64_t value = 0;
  for (int i = 0; i < length && i < 8; ++i) value = value << 8 | bytes[i];
  // Sign-extend the narrower integers.
  if (length == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (length == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int64_t>(value);
}

std::string_view ZEMPGResult::Text(int row, int column) const {
  return std::string_view(PQgetvalue(_pResult, row, column),
                          static_cast<std::size_t>(PQgetlength(_pResult, row, column)));
}

std::string ZEMPGResult::Error() const {
  if (!_pResult) return "out of memory";
  const char* primary = PQresultErrorField(_pResult, PG_DIAG_MESSAGE_PRIMARY);
  return ZEMPGConnection::OneLine(primary ? primary : PQresultErrorMessage(_pResult));
}

std::string ZEMPGResult::State() const {
  const char* state = _pResult ? PQresultErrorField(_pResult, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

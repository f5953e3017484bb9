#include "host/plm/postgres/ZEMPGCopy.h"

#include <libpq-fe.h>

#include "host/plm/postgres/ZEMPGConnection.h"
#include "host/plm/postgres/ZEMPGResult.h"

namespace {
// The binary format's signature, flags and header extension length.
const char kHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
constexpr std::size_t kHeaderSize = 19;
}  // namespace

void ZEMPGCopy::Put(std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    _Buffer += static_cast<char>((value >> shift) & 0xff);
}

void ZEMPGCopy::Row(int fields) {
  if (_Buffer.empty()) _Buffer.append(kHeader, kHeaderSize);
  ++_Rows;
  Put(static_cast<std::uint16_t>(fields), 2);
}

void ZEMPGCopy::Int(std::int64_t value) {
  Put(8, 4);
  Put(static_cast<std::uint64_t>(value), 8);
}

void ZEMPGCopy::Text(std::string_view text) {
  Put(static_cast<std::uint32_t>(text.size()), 4);
  _Buffer.append(text.data(), text.size());
}

void ZEMPGCopy::Null() { Put(0xffffffffu, 4); }

bool ZEMPGCopy::Flush(ZEMPGConnection& connection) {
  if (!_Rows) return true;
  Put(0xffff, 2);  // the trailer
  PGconn* conn = connection.Get();
  ZEMPGResult start(conn ? PQexec(conn, _Sql) : nullptr);
  bool ok = start.Status() == PGRES_COPY_IN;
  if (!ok)
    connection.SetError(start.IsNull() ? std::string(conn ? PQerrorMessage(conn) : "not connected")
                                       : start.Error());
  ok = ok && PQputCopyData(conn, _Buffer.data(), static_cast<int>(_Buffer.size())) == 1;
  if (start.Status() == PGRES_COPY_IN) {
    if (PQputCopyEnd(conn, ok ? nullptr : "the rows could not be sent") != 1) ok = false;
    while (PGresult* raw = PQgetResult(conn)) {
      ZEMPGResult end(raw);
      if (!end.IsOk() && ok) {
        ok = false;
        connection.SetError(end.Error());
      }
    }
  }
  _Buffer.clear();
  _Rows = 0;
  return ok;
}

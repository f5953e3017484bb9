#pragma once
// Rows for one table gathered in PostgreSQL's binary COPY format and sent with COPY FROM
// STDIN: the fastest way to load a structure (about 0.4 s for a million nodes). Every
// integer column is a bigint.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ZEMPGConnection;

class ZEMPGCopy {
 public:
  // `sql` is the fixed "COPY table(columns) FROM STDIN (FORMAT binary)" text.
  explicit ZEMPGCopy(const char* sql) : _Sql(sql) {}

  void Row(int fields);
  void Int(std::int64_t value);
  void Text(std::string_view text);
  void Null();

  std::size_t Size() const { return _Buffer.size(); }
  // Sends the rows gathered so far in one COPY and empties the buffer; false with the
  // connection's Error() set.
  bool Flush(ZEMPGConnection& connection);

 private:
  void Put(std::uint64_t value, int bytes);

  const char* _Sql;
  std::string _Buffer;
  std::size_t _Rows = 0;
};

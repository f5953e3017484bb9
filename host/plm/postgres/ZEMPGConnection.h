#pragma once
// Owns one libpq connection. The connection string (a URI, or libpq's key=value form) goes
// to libpq whole: passwords come from it, PGPASSWORD or ~/.pgpass, and no message this
// class gives holds one.
#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class ZEMPGResult;
class ZEMPGStatement;

class ZEMPGConnection {
 public:
  ZEMPGConnection() = default;
  ~ZEMPGConnection() { Close(); }
  ZEMPGConnection(const ZEMPGConnection&) = delete;
  ZEMPGConnection& operator=(const ZEMPGConnection&) = delete;

  // Connects; false with Error() set when libpq refuses the string or the server the login.
  bool Open(const std::string& connection);
  void Close();
  bool IsOpen() const { return _pConn != nullptr; }
  // The connection went away (server stopped, network cut).
  bool IsBad() const { return !_pConn || PQstatus(_pConn) == CONNECTION_BAD; }
  PGconn* Get() const { return _pConn; }
  int Socket() const { return _pConn ? PQsocket(_pConn) : -1; }

  // Runs a fixed command without parameters; false with Error() set.
  bool Exec(const char* sql);
  // Runs a statement and gives its whole result (rows in binary); a named one is prepared
  // on the connection first.
  ZEMPGResult Run(const ZEMPGStatement& statement);
  // Runs a query in single-row mode: `each` sees one row at a time (row 0 of the result it
  // is given), so a big read never sits whole in memory. False with Error() set.
  bool Stream(const ZEMPGStatement& statement,
              const std::function<void(const ZEMPGResult& row)>& each);

  // Pipelined reads: Send queues the statements (whole results, in binary) and sends them
  // at once; Next gives the result of the oldest one not taken yet. The server works on a
  // later statement while the client works on an earlier one's rows. Whatever else runs on
  // the connection first lets the results not taken go. False or a failed result with
  // Error() set.
  bool Send(const std::vector<const ZEMPGStatement*>& statements);
  ZEMPGResult Next();
  // How many results sent are still to be taken by Next.
  int Pending() const { return _Pending; }

  // Tries to get the connection back (PQreset) after it went bad: the first try at once,
  // then after waits of 50 ms doubling up to `longestWaitMs`. True once it is back.
  bool Reset(int longestWaitMs = 2000);

  // The last failure on one line.
  const std::string& Error() const { return _Error; }
  void SetError(const std::string& error) { _Error = OneLine(error); }
  // A libpq message on one line: "FATAL:", "ERROR:" and line breaks dropped, spaces squeezed.
  static std::string OneLine(const std::string& message);

 private:
  void TakeError();
  // Prepares the statement's text under its name once per session of the server.
  bool Prepare(const ZEMPGStatement& statement);
  // Takes and drops the results not taken and leaves pipeline mode.
  void EndPipeline();

  PGconn* _pConn = nullptr;
  std::string _Error;
  std::set<std::string> _Prepared;  // names prepared on this connection (gone with a reset)
  int _Pending = 0;                 // results sent in pipeline mode and not taken yet
  bool _SingleRowLeft = false;      // a streamed read ran since the last pipeline
};

/*
 * Runs SQL on one PostgreSQL connection through libpq: with whole results (Exec, Run), row by row
 * (Stream), or as a pipeline of prepared statements (Send, then Next for each). A named statement
 * is prepared at its first use and remembered in _Prepared. Exec, Run, Stream and Send first end a
 * pipeline still open and drop its untaken results, because PQexec and its kin are not allowed
 * inside one. The reason for a failure is left in _Error.
 */
#include "host/plm/postgres/ZEMPGConnection.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/plm/postgres/ZEMPGResult.h"
#include "host/plm/postgres/ZEMPGStatement.h"

namespace {
// Parameter texts as libpq wants them: pointers, lengths, all texts; results in binary.
struct Params {
  // The pointers are not copies, so the texts must stay in place until the libpq call returns. A
  // null pointer means SQL NULL; an empty string is a real pointer with length 0.
  explicit Params(const ZEMPGStatement& statement) {
    for (const auto& value : statement.Values()) {
      Values.push_back(value ? value->c_str() : nullptr);
      Lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
  }
  int Count() const { return static_cast<int>(Values.size()); }
  std::vector<const char*> Values;
  std::vector<int> Lengths;
};
}  // namespace

bool ZEMPGConnection::Open(const std::string& connection) {
  Close();
  _pConn = PQconnectdb(connection.c_str());
  if (!_pConn) {
    _Error = "out of memory";
    return false;
  }
  if (PQstatus(_pConn) != CONNECTION_OK) {
    // A failed PQconnectdb still gives an object that holds the message and must be freed, so the
    // error is taken before Close.
    TakeError();
    Close();
    return false;
  }
  PQsetClientEncoding(_pConn, "UTF8");
  // The server's notices ("already exists, skipping") are not the user's business.
  PQsetNoticeProcessor(
      _pConn, [](void*, const char*) {}, nullptr);
  return true;
}

void ZEMPGConnection::Close() {
  if (_pConn) PQfinish(_pConn);
  _pConn = nullptr;
  // Prepared statements end with the server's session; a name left here would make Prepare skip it
  // on the next connection.
  _Prepared.clear();
  _Pending = 0;
  _SingleRowLeft = false;
}

bool ZEMPGConnection::Prepare(const ZEMPGStatement& statement) {
  // Only the name is looked up, not the SQL, so on one connection a name must stand for one text.
  if (!statement.Name() || _Prepared.count(statement.Name())) return true;
  EndPipeline();
  ZEMPGResult result(PQprepare(_pConn, statement.Name(), statement.Sql(),
                               static_cast<int>(statement.Values().size()), nullptr));
  if (!result.IsOk()) {
    _Error = result.IsNull() ? "out of memory" : result.Error();
    if (IsBad()) TakeError();
    return false;
  }
  _Prepared.insert(statement.Name());
  return true;
}

// Turns each run of blanks and line breaks into one space, with none at the ends, then removes the
// severity words. The spaces go first because the prefixes are searched with a single space, while
// the server writes two after "ERROR:".
std::string ZEMPGConnection::OneLine(const std::string& message) {
  std::string out;
  bool space = false;
  for (char c : message) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  for (const char* prefix : {"FATAL: ", "ERROR: "}) {
    for (std::size_t at; (at = out.find(prefix)) != std::string::npos;)
      out.erase(at, std::string(prefix).size());
  }
  return out;
}

void ZEMPGConnection::TakeError() {
  std::string message = _pConn ? PQerrorMessage(_pConn) : "not connected";
  // libpq does not repeat a password in its messages; the check keeps it that way.
  const char* password = _pConn ? PQpass(_pConn) : nullptr;
  if (password && *password)
    for (std::size_t at; (at = message.find(password)) != std::string::npos;)
      message.replace(at, std::strlen(password), "***");
  _Error = OneLine(message);
}

bool ZEMPGConnection::Exec(const char* sql) {
  if (!_pConn) {
    _Error = "not connected";
    return false;
  }
  EndPipeline();
  ZEMPGResult result(PQexec(_pConn, sql));
  _SingleRowLeft = false;
  if (result.IsOk()) return true;
  _Error = result.IsNull() ? "out of memory" : result.Error();
  if (IsBad()) TakeError();
  return false;
}

ZEMPGResult ZEMPGConnection::Run(const ZEMPGStatement& statement) {
  if (!_pConn) {
    _Error = "not connected";
    return ZEMPGResult();
  }
  if (!Prepare(statement)) return ZEMPGResult();
  EndPipeline();
  Params params(statement);
  ZEMPGResult result(
      statement.Name()
          ? PQexecPrepared(_pConn, statement.Name(), params.Count(), params.Values.data(),
                           params.Lengths.data(), nullptr, statement.ResultFormat())
          : PQexecParams(_pConn, statement.Sql(), params.Count(), nullptr, params.Values.data(),
                         params.Lengths.data(), nullptr, statement.ResultFormat()));
  _SingleRowLeft = false;
  if (!result.IsOk()) {
    _Error = result.IsNull() ? "out of memory" : result.Error();
    if (IsBad()) TakeError();
  }
  return result;
}

// Meant for statements that return rows: a final status other than PGRES_TUPLES_OK counts as a
// failure. Rows may have been passed on before an error, so false does not mean none were. `each`
// must not use this connection, whose results are still arriving.
bool ZEMPGConnection::Stream(const ZEMPGStatement& statement,
                             const std::function<void(const ZEMPGResult& row)>& each) {
  if (!_pConn) {
    _Error = "not connected";
    return false;
  }
  if (!Prepare(statement)) return false;
  EndPipeline();
  Params params(statement);
  const bool sent =
      statement.Name()
          ? PQsendQueryPrepared(_pConn, statement.Name(), params.Count(), params.Values.data(),
                                params.Lengths.data(), nullptr, statement.ResultFormat())
          : PQsendQueryParams(_pConn, statement.Sql(), params.Count(), nullptr,
                              params.Values.data(), params.Lengths.data(), nullptr,
                              statement.ResultFormat());
  if (sent) _SingleRowLeft = true;
  if (!sent || !PQsetSingleRowMode(_pConn)) {
    TakeError();
    // Drain whatever was sent, so the connection is ready for the next query.
    while (PGresult* rest = PQgetResult(_pConn)) PQclear(rest);
    return false;
  }
  bool ok = true;
  // Reads on to the null even after an error, since libpq accepts no new query before it; later
  // rows are then dropped.
  while (PGresult* raw = PQgetResult(_pConn)) {
    ZEMPGResult result(raw);
    const ExecStatusType status = result.Status();
    if (status == PGRES_SINGLE_TUPLE) {
      if (ok) each(result);
    } else if (status != PGRES_TUPLES_OK && ok) {
      ok = false;
      _Error = result.Error();
    }
  }
  if (!ok && IsBad()) TakeError();
  return ok;
}

// All statements are prepared first, since PQprepare cannot run inside a pipeline. After true the
// caller takes one Next per statement, in the same order.
bool ZEMPGConnection::Send(const std::vector<const ZEMPGStatement*>& statements) {
  if (!_pConn) {
    _Error = "not connected";
    return false;
  }
  for (const ZEMPGStatement* statement : statements)
    if (!statement->Name() || !Prepare(*statement)) {
      if (!statement->Name()) _Error = "a pipelined statement is a prepared one";
      return false;
    }
  EndPipeline();
  // libpq keeps the single-row mode of a streamed read for the first statement of a
  // pipeline that follows it (which then gave its first row alone); a statement outside
  // a pipeline ends it.
  if (_SingleRowLeft) {
    ZEMPGResult cleared(PQexec(_pConn, ""));
    _SingleRowLeft = false;
  }
  if (!PQenterPipelineMode(_pConn)) {
    TakeError();
    return false;
  }
  for (const ZEMPGStatement* statement : statements) {
    Params params(*statement);
    if (!PQsendQueryPrepared(_pConn, statement->Name(), params.Count(), params.Values.data(),
                             params.Lengths.data(), nullptr, statement->ResultFormat())) {
      TakeError();
      EndPipeline();
      return false;
    }
    ++_Pending;
  }
  // The sync ends the batch: after an error the server skips the statements up to here, and
  // EndPipeline reads until its result.
  if (!PQpipelineSync(_pConn)) {
    TakeError();
    EndPipeline();
    return false;
  }
  return true;
}

// After a Send of three _Pending is 3. If the second fails, two calls leave 1; EndPipeline then
// takes the third's result and the sync, and a further Next finds nothing pending.
ZEMPGResult ZEMPGConnection::Next() {
  if (_Pending <= 0 || !_pConn) {
    _Error = "no result is pending";
    return ZEMPGResult();
  }
  ZEMPGResult result(PQgetResult(_pConn));
  // Each statement's results end with a null; a whole result is one.
  if (!result.IsNull())
    while (PGresult* rest = PQgetResult(_pConn)) PQclear(rest);
  --_Pending;
  if (!result.IsOk()) {
    _Error = result.IsNull() ? "no result" : result.Error();
    // The rest of the pipeline was not run; taking it also finds a connection that the
    // server closed after its last message.
    _Pending = result.IsNull() ? 0 : _Pending;
    EndPipeline();
    if (IsBad()) TakeError();
  } else if (_Pending == 0) {
    EndPipeline();
  }
  return result;
}

void ZEMPGConnection::EndPipeline() {
  if (!_pConn || PQpipelineStatus(_pConn) == PQ_PIPELINE_OFF) {
    _Pending = 0;
    return;
  }
  // The statements' results, then the sync's; a lost connection gives no more of them.
  for (; _Pending > 0 && !IsBad(); --_Pending)
    while (PGresult* rest = PQgetResult(_pConn)) PQclear(rest);
  _Pending = 0;
  while (!IsBad()) {
    ZEMPGResult sync(PQgetResult(_pConn));
    if (sync.IsNull() || sync.Status() == PGRES_PIPELINE_SYNC) break;
  }
  // libpq refuses to leave pipeline mode while results are unread, hence the loops above.
  PQexitPipelineMode(_pConn);
}

// Tries at once, then after pauses that double from 50 ms. longestWaitMs limits a single pause,
// not the total: with 200 the pauses are 50, 100 and 200, so four tries and 350 ms of waiting;
// with 0 there is one try.
bool ZEMPGConnection::Reset(int longestWaitMs) {
  if (!_pConn) return false;
  int wait = 50;
  _Prepared.clear();  // the server's session, and what it had prepared, is a new one
  _Pending = 0;
  for (;;) {
    PQreset(_pConn);
    if (PQstatus(_pConn) == CONNECTION_OK) {
      PQsetClientEncoding(_pConn, "UTF8");
      return true;
    }
    if (wait > longestWaitMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    wait *= 2;
  }
  TakeError();
  return false;
}

// Repository reader: any bytes, written to a file and opened as a PLM session, either open
// and walk like the "Select Under" command walks them (every type of the dictionary with
// its attributes and extensions, a completion of every type, every node with its texts,
// children, objects and their values), or are refused with a message; and a session that
// closes leaves no host object alive.
//
// An input that starts with "SQL\n" is SQL instead, run on a fresh copy of a repository
// made from the bundled sample (statements that attach or write other files are refused),
// so the fuzzer reaches rows that a sound SQLite file holds but the structure does not
// allow without having to rebuild SQLite's pages.
#include <sqlite3.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/ZEMFuzzFiles.h"
#include "fuzz/ZEMFuzzWalk.h"
#include "host/om/ZEMBaseUnknown.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMSession.h"

namespace {

constexpr char kSqlPrefix[] = "SQL\n";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "repository: %s\n", what);
  std::abort();
}

// The repository the SQL inputs start from, made once.
const std::string& BaseRepository() {
  static const std::string bytes = [] {
    const std::string path = ZEMFuzzFiles::Path("base.db");
    ZEMUnicodeString error;
    if (!ZEMPLMJsonImport::ImportToFile(QString::fromUtf8(SU_SOURCE_DIR "/samples/bicycle.json"),
                                        QString::fromStdString(path), error))
      ZEMFuzzFiles::Abort("the sample does not import: " + error.ToUtf8());
    return ZEMFuzzFiles::Read(path);
  }();
  return bytes;
}

// Only statements that change rows of this file: no ATTACH (nor VACUUM INTO, which attaches),
// no pragma, no schema change that could point SQLite elsewhere.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// Writes the base repository to `path` and runs the SQL on it; statements that fail are
// skipped, the others stay.
void RunSql(const std::string& path, const std::string& sql) {
  const std::string& base = BaseRepository();
  if (!ZEMFuzzFiles::Write(path, base.data(), base.size())) ZEMFuzzFiles::Abort("cannot write " + path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ZEMFuzzFiles::Abort("cannot open the copy " + path);
  }
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  sqlite3_set_authorizer(db, Authorize, nullptr);
  const char* next = sql.c_str();
  const char* end = next + sql.size();
  while (next < end && *next) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &statement, &tail);
    if (!tail || tail <= next) break;
    next = tail;
    if (rc != SQLITE_OK || !statement) continue;
    // A statement that returns rows forever (a recursive query) is cut short.
    for (int rows = 0; rows < 1000 && sqlite3_step(statement) == SQLITE_ROW; ++rows) {
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SELECTUNDER_USAGE_LOG", "off", 0);
  BaseRepository();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ZEMFuzzFiles::Path("input.db");
  const std::size_t prefix = sizeof kSqlPrefix - 1;
  if (size >= prefix && !std::memcmp(data, kSqlPrefix, prefix))
    RunSql(path, std::string(reinterpret_cast<const char*>(data) + prefix, size - prefix));
  else if (!ZEMFuzzFiles::Write(path, data, size))
    ZEMFuzzFiles::Abort("cannot write " + path);

  const long liveAtStart = ZEMBaseUnknown::GetLiveObjectCount();
  {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    const HRESULT rc = ZEMPLMSession::Open(QString::fromStdString(path), session, error);
    if (FAILED(rc)) {
      if (session) Fail("a refused file still gives a session");
      if (error.IsEmpty()) Fail("a refused file gets no message");
    } else {
      if (!session) Fail("an opened file gives no session");
      ZEMFuzzWalk::Session(*session);
      session->Close();
      session->Release();
    }
  }
  if (ZEMBaseUnknown::GetLiveObjectCount() != liveAtStart) Fail("host objects are left alive after the session closed");
  return 0;
}

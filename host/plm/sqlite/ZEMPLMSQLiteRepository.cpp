/*
 * Keeps one structure (its dictionary, nodes, objects and attribute values) in an SQLite database,
 * on disk or in memory. Writing runs from Create or CreateInMemory through the Write calls to
 * Commit, in one transaction; a file is built beside its target, renamed onto it and reopened for
 * reading. OpenForReading applies the defensive settings, checks the file and holds one read
 * transaction. Reads of nodes, objects and values pass through Visit, which checks each row before
 * the caller's function gets it. They share one connection, statements cached by slot and the
 * first damage found, which Close resets together.
 */
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMDictionaryRows.h"
#include "host/plm/ZEMPLMStatement.h"

namespace {

// Version 1 of the schema; docs/repository.md describes every column.
const char* const kSchema[] = {
    "CREATE TABLE info(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
    "CREATE TABLE types(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, display TEXT NOT NULL,"
    " super INTEGER, abstract INTEGER NOT NULL, meta INTEGER NOT NULL, modeler TEXT NOT NULL,"
    " lazy INTEGER NOT NULL)",
    "CREATE TABLE type_extensions(type INTEGER NOT NULL, position INTEGER NOT NULL,"
    " extension INTEGER NOT NULL, PRIMARY KEY(type, position)) WITHOUT ROWID",
    "CREATE TABLE attributes(id INTEGER PRIMARY KEY, type INTEGER NOT NULL, name TEXT NOT NULL,"
    " display TEXT NOT NULL, kind INTEGER NOT NULL, is_enum INTEGER NOT NULL, has_help INTEGER NOT NULL,"
    " listed INTEGER NOT NULL, in_select INTEGER NOT NULL)",
    "CREATE TABLE attribute_values(attribute INTEGER NOT NULL, role INTEGER NOT NULL,"
    " position INTEGER NOT NULL, key TEXT NOT NULL, display TEXT NOT NULL,"
    " PRIMARY KEY(attribute, role, position)) WITHOUT ROWID",
    "CREATE TABLE objects(gate INTEGER NOT NULL, id INTEGER NOT NULL, type INTEGER NOT NULL, key TEXT,"
    " PRIMARY KEY(gate, id)) WITHOUT ROWID",
    "CREATE UNIQUE INDEX objects_by_id ON objects(id)",
    "CREATE TABLE object_values(gate INTEGER NOT NULL, object INTEGER NOT NULL, attribute INTEGER NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(gate, object, attribute)) WITHOUT ROWID",
    "CREATE TABLE nodes(gate INTEGER NOT NULL, seq INTEGER NOT NULL, parent INTEGER NOT NULL,"
    " kind INTEGER NOT NULL, label TEXT NOT NULL, key TEXT, flags INTEGER NOT NULL,"
    " first INTEGER NOT NULL, second INTEGER NOT NULL, target INTEGER NOT NULL,"
    " PRIMARY KEY(gate, seq)) WITHOUT ROWID",
};
// Check refuses a file that lacks one of these, so a table added to kSchema has to be named here
// too.
const char* const kTables[] = {"info", "types", "type_extensions", "attributes",
                               "attribute_values", "objects", "object_values", "nodes"};



// Storage classes of the columns a row query reads: T text, K a key (text or NULL, never
// an empty text). The integer columns ('.') are not asked, which would cost as much as the
// rest of the read: whatever its class, SQLite reads a value as an integer, and the checks
// of the integers read apply to it (ZEMPLMRepositoryCheck). A text column is asked, since
// a number there would read as its decimal text.
struct Columns {
  const char* Table;
  const char* const* Names;
  // One character per column, in the order of the SELECT that reads the row.
  const char* Classes;
  int KeyColumns;  // the leading columns that name the row
};
// The names follow the SELECT lists and the Read overloads below: Mistyped looks a name up by the
// number of the column that failed.
const char* const kNodeColumns[] = {"gate", "seq", "parent", "kind", "label", "key", "flags", "first", "second", "target"};
const char* const kObjectColumns[] = {"gate", "id", "type", "key"};
const char* const kValueColumns[] = {"gate", "object", "attribute", "value"};
// Here column 4 (label) must be text and column 5 (key) text or NULL; the other eight are
// integers. The first two, gate and seq, name the row.
const Columns kNodeTable{"nodes", kNodeColumns, "....TK....", 2};
const Columns kObjectTable{"objects", kObjectColumns, "...K", 2};
// Three columns name a value's row, so its damage reads like "table object_values, row (gate 1,
// object 7, attribute 3): column value does not hold a text".
const Columns kValueTable{"object_values", kValueColumns, "...T", 3};

// Empty when every column holds its class; else "table T, row (k v, ...): column c ...".
std::string Mistyped(const ZEMPLMStatement& s, const Columns& table) {
  const int c = s.FirstMistyped(table.Classes);
  if (c < 0) return {};
  // A key column that is text and was still refused can only hold the empty text; anything else
  // has the wrong storage class.
  const char* wrong = table.Classes[c] == 'K' && s.IsText(c) ? "holds an empty key" : "does not hold a text";
  std::string row = std::string("table ") + table.Table + ", row (";
  for (int k = 0; k < table.KeyColumns; ++k) row += std::string(k ? ", " : "") + table.Names[k] + " " + std::string(s.Text(k));
  return row + "): column " + table.Names[c] + " " + wrong;
}

// The pointer is not read: its type alone picks the overload, which lets Visit find the table that
// belongs to its Row.
const Columns& TableOf(const ZEMPLMRepository::NodeRow*) { return kNodeTable; }
const Columns& TableOf(const ZEMPLMRepository::ObjectRow*) { return kObjectTable; }
const Columns& TableOf(const ZEMPLMRepository::ValueRow*) { return kValueTable; }

void Read(const ZEMPLMStatement& s, ZEMPLMRepository::NodeRow& row) {
  row.Gate = s.Int(0);
  row.Seq = s.Int(1);
  row.Parent = s.Int(2);
  // Clamped before the cast to int, which would otherwise drop the upper bits: a stored 4294967297
  // would become 1 and look like an ordinary kind. Clamped it gives 255, and -7 gives -1. The
  // flags are treated the same way.
  row.Kind = static_cast<int>(std::clamp<std::int64_t>(s.Int(3), -1, 255));
  row.Label = s.Text(4);
  row.Key = s.Text(5);
  row.Flags = static_cast<int>(std::clamp<std::int64_t>(s.Int(6), -1, 255));
  row.First = s.Int(7);
  row.Second = s.Int(8);
  row.Target = s.Int(9);
}

void Read(const ZEMPLMStatement& s, ZEMPLMRepository::ObjectRow& row) {
  row.Gate = s.Int(0);
  row.Id = s.Int(1);
  row.Type = s.Int(2);
  row.Key = s.Text(3);
}

void Read(const ZEMPLMStatement& s, ZEMPLMRepository::ValueRow& row) {
  row.Gate = s.Int(0);
  row.Object = s.Int(1);
  row.Attribute = s.Int(2);
  row.Value = s.Text(3);
}

std::string_view View(const ZEMString& text) { return text.Std(); }

// A query's rows for the dictionary reader shared with the other repositories.
class Cursor : public ZEMPLMRowCursor {
 public:
  Cursor(sqlite3* db, const char* sql) : _Statement(db, sql) {}
  bool Step() override { return _Statement.Step(); }
  // Step returns false at the end of the rows and on an error alike; the code tells the two apart.
  bool Failed() const override { return _Statement.GetCode() != SQLITE_OK; }
  std::int64_t Int(int column) const override { return _Statement.Int(column); }
  std::string_view Text(int column) const override { return _Statement.Text(column); }
  bool IsNull(int column) const override { return _Statement.IsNull(column); }
  bool IsText(int column) const override { return _Statement.IsText(column); }

 private:
  ZEMPLMStatement _Statement;
};

// Readable words for the SQLite failures a user can meet.
std::string Describe(int code, const char* message) {
  // Configure turns on extended codes, which keep the primary code in their low byte:
  // SQLITE_CORRUPT_INDEX, 779, is 3 * 256 + 11 and comes down to 11, SQLITE_CORRUPT.
  switch (code & 0xff) {
    case SQLITE_NOTADB: return "not a repository (not an SQLite database)";
    case SQLITE_CORRUPT: return std::string("the file is damaged (") + message + ")";
    case SQLITE_CANTOPEN: return std::string("cannot open the file (") + message + ")";
    case SQLITE_READONLY: return std::string("the repository is read-only (") + message + ")";
    case SQLITE_FULL: return "the disk is full";
    default: return message ? message : "unknown SQLite failure";
  }
}
}  // namespace

ZEMPLMSQLiteRepository::ZEMPLMSQLiteRepository() = default;

// A repository destroyed before its Commit leaves no side file behind, since Close removes it.
ZEMPLMSQLiteRepository::~ZEMPLMSQLiteRepository() { Close(); }

// The caller's words come first, then the damage Visit noted, then SQLite's last error. Damage
// goes before SQLite's error because a mistyped row is no failure to SQLite, which would have
// nothing to report. Call this before Close, which forgets both the damage and the connection.
ZEMUnicodeString ZEMPLMSQLiteRepository::Problem(const char* what) const {
  std::string text = _Path.toStdString() + ": ";
  if (what) text += what;
  else if (!_Damage.empty()) text += "the file is damaged (" + _Damage + ")";
  else if (_pDb) text += Describe(sqlite3_extended_errcode(_pDb), sqlite3_errmsg(_pDb));
  else text += "the repository is not open";
  return ZEMUnicodeString(text);
}

bool ZEMPLMSQLiteRepository::Exec(const char* sql) {
  ZEMPLMStatement statement(_pDb, sql);
  return statement.Run();
}

bool ZEMPLMSQLiteRepository::Configure(ZEMUnicodeString& oError) {
  int enabled = 0;
  // SQLite writes the state now in force to `enabled`, so these two settings count as applied only
  // when that state is the wanted one.
  bool ok = sqlite3_db_config(_pDb, SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) == SQLITE_OK && enabled == 1;
  // With the schema untrusted, expressions stored in the file (defaults, checks, indexes) cannot
  // call SQL functions that are not marked harmless.
  ok = ok && sqlite3_db_config(_pDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &enabled) == SQLITE_OK && enabled == 0;
  // The schema has neither triggers nor views; a file that brings some gets no chance to run them.
  ok = ok && sqlite3_db_config(_pDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &enabled) == SQLITE_OK;
  ok = ok && sqlite3_db_config(_pDb, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &enabled) == SQLITE_OK;
  if (!ok) oError = Problem("cannot apply the defensive settings");
  sqlite3_extended_result_codes(_pDb, 1);
  return ok;
}

// Whatever was open is closed first, even if the new path then proves unusable. Each failure takes
// its message before Close, which drops the connection the message is read from.
bool ZEMPLMSQLiteRepository::OpenForReading(const QString& path, ZEMUnicodeString& oError) {
  Close();
  _Path = path;
  QFileInfo info(path);
  // Asked before SQLite is, whose own error would say only that the file cannot be opened.
  if (!info.exists()) {
    oError = Problem("no such file");
    return false;
  }
  if (!info.isFile()) {
    oError = Problem("not a file");
    return false;
  }
  QByteArray native = QFile::encodeName(path);
  // Read-only also means that a missing file is not created. NOMUTEX leaves out SQLite's lock on
  // the connection, so two threads must not use it at once. A failed open can still leave a
  // handle, which Problem reads and Close frees.
  if (sqlite3_open_v2(native.constData(), &_pDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    oError = Problem();
    Close();
    return false;
  }
  // The settings come first, so that they are in force before the first statement reads the file's
  // schema.
  if (!Configure(oError) || !Check(oError)) {
    Close();
    return false;
  }
  // One read transaction for as long as the file is open: each read then finds the lock
  // and the pages read before, instead of taking the lock and checking the file again.
  if (!Exec("BEGIN")) {
    oError = Problem();
    Close();
    return false;
  }
  // A plain BEGIN is deferred: the read lock is taken by the first read after it and then held
  // until the connection closes.
  return true;
}

// Goes from cheap to costly: the two stamps, then the scan, then the list of tables. A foreign
// file is thus refused before time is spent scanning it.
bool ZEMPLMSQLiteRepository::Check(ZEMUnicodeString& oError) {
  std::int64_t applicationId = 0;
  {
    ZEMPLMStatement statement(_pDb, "PRAGMA application_id");
    // SQLite does not read the file when it opens it, so a file that is no database at all fails
    // here, with SQLITE_NOTADB.
    if (!statement.Step()) {
      oError = Problem();
      return false;
    }
    applicationId = statement.Int(0);
  }
  if (applicationId != ApplicationId) {
    oError = Problem("not a repository (an SQLite database of another application)");
    return false;
  }
  {
    ZEMPLMStatement statement(_pDb, "PRAGMA user_version");
    if (!statement.Step()) {
      oError = Problem();
      return false;
    }
    std::int64_t version = statement.Int(0);
    // Only the exact version is accepted; an older file is refused like a newer one, as nothing
    // here converts a schema.
    if (version != SchemaVersion) {
      std::string what = "a repository of version " + std::to_string(version) + "; this program reads version " +
                         std::to_string(SchemaVersion);
      oError = Problem(what.c_str());
      return false;
    }
  }
  // A small file is scanned whole (a few milliseconds), indexes against their tables too: a
  // damaged entry of the index of children would hide a node from its parent. A large one is
  // not, since a session reads it one branch at a time: SQLite checks a page when a read
  // reaches it (a damaged one fails that read), and ZEMPLMRepositoryCheck each row as it is read.
  std::int64_t bytes = 0;
  {
    ZEMPLMStatement count(_pDb, "PRAGMA page_count");
    ZEMPLMStatement size(_pDb, "PRAGMA page_size");
    if (count.Step() && size.Step()) bytes = count.Int(0) * size.Int(0);
  }
  if (bytes <= QuickCheckUpTo) {
    ZEMPLMStatement statement(_pDb, "PRAGMA integrity_check");
    std::string problems;
    while (statement.Step()) {
      std::string line(statement.Text(0));
      // A sound file gives the single row "ok", a damaged one a row for each problem.
      if (line == "ok") continue;
      if (!problems.empty()) problems += "; ";
      problems += line;
    }
    // The scan may itself break off on a page it cannot read; the loop then ends as it does after
    // the last row.
    if (statement.GetCode() != SQLITE_OK) {
      oError = Problem();
      return false;
    }
    if (!problems.empty()) {
      // Cut to 300 bytes, since integrity_check lists up to 100 problems by default.
      std::string what = "the file is damaged (" + problems.substr(0, 300) + ")";
      oError = Problem(what.c_str());
      return false;
    }
  }
  // Only the presence of the tables is checked. A missing column shows later, when a statement
  // that names it cannot be compiled.
  std::set<std::string> tables;
  {
    ZEMPLMStatement statement(_pDb, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    while (statement.Step()) tables.emplace(statement.Text(0));
    if (statement.GetCode() != SQLITE_OK) {
      oError = Problem();
      return false;
    }
  }
  for (const char* table : kTables) {
    if (!tables.count(table)) {
      std::string what = std::string("the file is damaged (table ") + table + " is missing)";
      oError = Problem(what.c_str());
      return false;
    }
  }
  return true;
}

// The rows go to a side file, "a.db.part" for "a.db", and a file already at `path` stays untouched
// until Commit replaces it. On success the transaction is left open for the Write calls.
bool ZEMPLMSQLiteRepository::Create(const QString& path, ZEMUnicodeString& oError) {
  Close();
  _Path = path;
  _WorkPath = path + ".part";
  // A side file left by an interrupted run could already hold the tables, and CREATE TABLE would
  // then fail.
  QFile::remove(_WorkPath);
  QByteArray native = QFile::encodeName(_WorkPath);
  if (sqlite3_open_v2(native.constData(), &_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    oError = Problem();
    Close();
    return false;
  }
  // Set before the next step that can fail, because Close removes the side file only while this is
  // true.
  _Creating = true;
  bool ok = Configure(oError);
  // The side file is thrown away on failure, so it needs no durable journal.
  ok = ok && Exec("PRAGMA journal_mode = MEMORY") && Exec("PRAGMA synchronous = OFF");
  ok = ok && Exec("BEGIN");
  // After the first failure the remaining statements are skipped, so SQLite's last error is still
  // the one that matters when Problem asks for it.
  for (const char* sql : kSchema) ok = ok && Exec(sql);
  if (!ok) {
    // Configure has already given its own message; a failed Exec has not. This relies on oError
    // being empty on entry.
    if (oError.IsEmpty()) oError = Problem();
    Close();
    return false;
  }
  return true;
}

// With no _WorkPath, Commit has nothing to rename and leaves this connection open for reading;
// Close then discards the data. The path serves only as the name in messages.
bool ZEMPLMSQLiteRepository::CreateInMemory(ZEMUnicodeString& oError) {
  Close();
  _Path = "(memory)";
  if (sqlite3_open_v2(":memory:", &_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    oError = Problem();
    Close();
    return false;
  }
  _Creating = true;
  // The journal settings of Create are not needed here: a memory database keeps its journal in
  // memory anyway.
  bool ok = Configure(oError) && Exec("BEGIN");
  for (const char* sql : kSchema) ok = ok && Exec(sql);
  if (!ok) {
    if (oError.IsEmpty()) oError = Problem();
    Close();
    return false;
  }
  return true;
}

// Ends the creation: index, stamps, COMMIT, then for a file the rename and a fresh open. If the
// index, a stamp or the COMMIT fails, Close discards everything written, and the caller has to
// start again from Create.
bool ZEMPLMSQLiteRepository::Commit(ZEMUnicodeString& oError) {
  if (!_pDb || !_Creating) {
    oError = Problem("nothing to commit");
    return false;
  }
  // An insert still under way would make SQLite refuse the COMMIT.
  for (auto& writer : _pWriters) writer.reset();
  // Built once the rows are in, which is faster than keeping it up to date row by row.
  if (!Exec("CREATE INDEX nodes_by_parent ON nodes(parent, gate)")) {
    oError = Problem();
    Close();
    return false;
  }
  // The stamps come last: a file cut short before them is not taken for a repository.
  std::string stamp = "PRAGMA application_id = " + std::to_string(ApplicationId);
  std::string version = "PRAGMA user_version = " + std::to_string(SchemaVersion);
  // Both stamps are part of the transaction, so rows, index and stamps take effect together.
  bool ok = Exec(stamp.c_str()) && Exec(version.c_str()) && Exec("COMMIT");
  if (!ok) {
    oError = Problem();
    Close();
    return false;
  }
  // From here on Writer returns null, so later writes are refused.
  _Creating = false;
  // In memory: the same connection now serves the reads.
  if (_WorkPath.isEmpty()) return true;
  QString work = _WorkPath, target = _Path;
  // The side file is no longer Close's to remove, which is why a failed rename below removes it
  // itself.
  _WorkPath.clear();
  // The file is let go before it is renamed, since Windows does not rename a file SQLite holds
  // open.
  sqlite3_close_v2(_pDb);
  _pDb = nullptr;
  // QFile::rename does not replace an existing file, so the old one has to go first.
  QFile::remove(target);
  if (!QFile::rename(work, target)) {
    QFile::remove(work);
    _Path = target;
    oError = Problem("cannot write the file");
    return false;
  }
  // The new file passes the same checks as any other, and the connection that serves the reads is
  // a read-only one.
  return OpenForReading(target, oError);
}

// Can be called in any state, also twice. The statements go before the connection:
// sqlite3_close_v2 keeps a connection, and with it the file, open until its last statement is
// finalized. _Path stays, so that Problem can still name the file.
void ZEMPLMSQLiteRepository::Close() {
  _Damage.clear();
  _ChildIndex = -1;
  for (auto& writer : _pWriters) writer.reset();
  for (auto& reader : _pReaders) reader.reset();
  if (_pDb) {
    sqlite3_close_v2(_pDb);
    _pDb = nullptr;
  }
  // True only for a creation that was not committed. It comes after the connection is closed,
  // since an open file cannot be removed on every platform.
  if (_Creating && !_WorkPath.isEmpty()) QFile::remove(_WorkPath);
  _WorkPath.clear();
  _Creating = false;
}

// Gives the insert kept in slot `which`, compiled at its first use. `sql` is ignored after that,
// so a slot must always be asked for with the same text. Null when nothing is being created or the
// text does not compile. Unlike Reader it does not reset the statement, so Run has to leave it
// ready for the next row.
ZEMPLMStatement* ZEMPLMSQLiteRepository::Writer(int which, const char* sql) {
  if (!_pDb || !_Creating) return nullptr;
  auto& writer = _pWriters[which];
  if (!writer) writer = std::make_unique<ZEMPLMStatement>(_pDb, sql);
  return writer->IsValid() ? writer.get() : nullptr;
}

bool ZEMPLMSQLiteRepository::WriteInfo(const char* key, std::string_view value) {
  // A key written again replaces its value; in the three row tables below, a repeated primary key
  // makes the insert fail.
  ZEMPLMStatement* s = Writer(0, "INSERT OR REPLACE INTO info(key, value) VALUES(?1, ?2)");
  return s && s->Bind(1, std::string_view(key)).Bind(2, value).Run();
}

bool ZEMPLMSQLiteRepository::WriteNode(const NodeRow& row) {
  ZEMPLMStatement* s = Writer(1,
                              "INSERT INTO nodes(gate, seq, parent, kind, label, key, flags, first, second, target)"
                              " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  if (!s) return false;
  s->Bind(1, row.Gate).Bind(2, row.Seq).Bind(3, row.Parent).Bind(4, std::int64_t{row.Kind}).Bind(5, row.Label);
  // No key is stored as NULL, not as an empty text: the check of 'K' columns would report an empty
  // one as damage when the row is read back.
  if (row.Key.empty()) s->BindNull(6);
  else s->Bind(6, row.Key);
  s->Bind(7, std::int64_t{row.Flags}).Bind(8, row.First).Bind(9, row.Second).Bind(10, row.Target);
  return s->Run();
}

bool ZEMPLMSQLiteRepository::WriteObject(const ObjectRow& row) {
  // Besides the primary key, the index objects_by_id makes an id unique over all gates, so the
  // same id under a second gate is refused. ReadObject depends on this, as it looks an object up
  // by id alone.
  ZEMPLMStatement* s = Writer(2, "INSERT INTO objects(gate, id, type, key) VALUES(?1, ?2, ?3, ?4)");
  if (!s) return false;
  s->Bind(1, row.Gate).Bind(2, row.Id).Bind(3, row.Type);
  if (row.Key.empty()) s->BindNull(4);
  else s->Bind(4, row.Key);
  return s->Run();
}

bool ZEMPLMSQLiteRepository::WriteValue(const ValueRow& row) {
  // An attribute has at most one value per object; a second one fails on the primary key.
  ZEMPLMStatement* s = Writer(3, "INSERT INTO object_values(gate, object, attribute, value) VALUES(?1, ?2, ?3, ?4)");
  return s && s->Bind(1, row.Gate).Bind(2, row.Object).Bind(3, row.Attribute).Bind(4, row.Value).Run();
}

bool ZEMPLMSQLiteRepository::WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) {
  if (!_pDb || !_Creating) {
    oError = Problem("the repository is not being created");
    return false;
  }
  // One insert per dictionary table, compiled beforehand and found by the table's number, so the
  // rows may arrive in any order of tables.
  std::unique_ptr<ZEMPLMStatement> inserts[ZEMPLMDictionaryRows::Table_Count];
  for (int t = 0; t < ZEMPLMDictionaryRows::Table_Count; ++t) {
    const auto table = static_cast<ZEMPLMDictionaryRows::Table>(t);
    std::string sql = std::string("INSERT INTO ") + ZEMPLMDictionaryRows::Name(table) + "(" +
                      ZEMPLMDictionaryRows::Columns(table) + ") VALUES(";
    // Three columns give "?1, ?2, ?3": the first goes without a comma, and the numbers start at 1
    // as SQLite's parameters do.
    for (int c = 1; c <= ZEMPLMDictionaryRows::ColumnCount(table); ++c) sql += (c > 1 ? ", ?" : "?") + std::to_string(c);
    inserts[t] = std::make_unique<ZEMPLMStatement>(_pDb, (sql + ")").c_str());
  }
  bool ok = ZEMPLMDictionaryRows::Write(
      dictionary, [&](ZEMPLMDictionaryRows::Table table, const std::vector<ZEMPLMDictionaryRows::Field>& row) {
        ZEMPLMStatement& insert = *inserts[table];
        // Fields count from 0, parameters from 1. A row needs a field for each column, since a
        // parameter skipped here would not get a value of this row.
        for (std::size_t c = 0; c < row.size(); ++c) {
          const int position = static_cast<int>(c) + 1;
          switch (row[c].Kind) {
            case ZEMPLMDictionaryRows::Field::Kind_Int: insert.Bind(position, row[c].Int); break;
            case ZEMPLMDictionaryRows::Field::Kind_Text: insert.Bind(position, row[c].Text); break;
            case ZEMPLMDictionaryRows::Field::Kind_Null: insert.BindNull(position); break;
          }
        }
        return insert.Run();
      });
  // This single name has no table of its own; ReadDictionary looks it up in info under the same
  // key.
  ok = ok && WriteInfo("reservedByAttribute", View(dictionary.GetReservedByAttribute()));
  if (!ok) oError = Problem();
  return ok;
}

bool ZEMPLMSQLiteRepository::ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError) {
  std::string text;
  if (!ReadFileCounts(oNodeCount, oMaxObjectId, text, oError)) return false;
  // Accepts 0 to 4294967294, so that an id fits in 32 bits with the largest value left over.
  if (oMaxObjectId < 0 || oMaxObjectId >= std::numeric_limits<std::uint32_t>::max()) {
    oError = Problem("the file is damaged (object ids out of range)");
    return false;
  }
  // A session sizes its tables by these numbers before it reads a row. Every node and object
  // row takes more than 8 bytes of the file, so larger numbers cannot be true, and a few
  // changed bytes cannot make the session reserve gigabytes.
  std::int64_t pages = 0, pageSize = 0;
  {
    ZEMPLMStatement count(_pDb, "PRAGMA page_count");
    if (count.Step()) pages = count.Int(0);
    ZEMPLMStatement size(_pDb, "PRAGMA page_size");
    if (size.Step()) pageSize = size.Int(0);
  }
  const std::int64_t most = pages * pageSize / 8;
  if (oNodeCount > most) {
    oError = Problem("the file is damaged (the node count is larger than the file can hold)");
    return false;
  }
  if (oMaxObjectId > most) {
    oError = Problem("the file is damaged (object ids out of range)");
    return false;
  }
  return true;
}

// Frees the cached pages SQLite can spare; the connection and its statements stay usable, and
// later reads fetch their pages again.
void ZEMPLMSQLiteRepository::ReleaseCache() {
  if (_pDb) sqlite3_db_release_memory(_pDb);
}

// A key that is not there is no failure: the result is true with oFound false and an empty value.
// False means that the statement failed.
bool ZEMPLMSQLiteRepository::ReadInfo(const char* key, std::string& oValue, bool& oFound) {
  oValue.clear();
  oFound = false;
  ZEMPLMStatement s(_pDb, "SELECT value FROM info WHERE key = ?1");
  s.Bind(1, std::string_view(key));
  if (s.Step()) {
    oValue = s.Text(0);
    oFound = true;
  }
  return s.GetCode() == SQLITE_OK;
}

bool ZEMPLMSQLiteRepository::ReadMaxObjectId(std::int64_t& oId) {
  // Over an empty table max gives one row with NULL, which reads as 0. The index on id lets SQLite
  // take the largest without scanning the table.
  ZEMPLMStatement s(_pDb, "SELECT max(id) FROM objects");
  oId = s.Step() ? s.Int(0) : 0;
  return s.GetCode() == SQLITE_OK;
}

bool ZEMPLMSQLiteRepository::ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) {
  std::string reservedBy, damage;
  bool found = false;
  // Only a failed read stops here. A missing entry goes on as an empty name, since `found` is not
  // looked at.
  if (!ReadInfo("reservedByAttribute", reservedBy, found)) {
    oError = Problem();
    return false;
  }
  // Opens a table's rows for the shared reader, with the columns and the order taken from the same
  // class that interprets them.
  auto open = [&](ZEMPLMDictionaryRows::Table table) -> std::unique_ptr<ZEMPLMRowCursor> {
    const std::string sql = std::string("SELECT ") + ZEMPLMDictionaryRows::Columns(table) + " FROM " +
                            ZEMPLMDictionaryRows::Name(table) + " ORDER BY " + ZEMPLMDictionaryRows::Order(table);
    return std::make_unique<Cursor>(_pDb, sql.c_str());
  };
  if (ZEMPLMDictionaryRows::Read(oDictionary, open, reservedBy, damage)) return true;
  // `damage` is filled when the contents are wrong and empty when SQLite failed, in which case its
  // own error is reported.
  oError = damage.empty() ? Problem() : Problem(("the file is damaged (" + damage + ")").c_str());
  return false;
}

// Steps through a bound statement and hands over each row once its text columns are checked. One
// Row is reused for all of them, so `visit` must not keep a reference to it. Rows before a bad one
// have already been given when this returns false, so the caller has to treat them as incomplete.
template <class Row>
bool ZEMPLMSQLiteRepository::Visit(ZEMPLMStatement& statement, const std::function<void(const Row&)>& visit) {
  Row row;
  const Columns& table = TableOf(&row);
  while (statement.Step()) {
    if (statement.FirstMistyped(table.Classes) >= 0) {
      // The first damage found is kept until Close, so Problem goes on naming it whatever fails
      // later.
      if (_Damage.empty()) _Damage = Mistyped(statement, table);
      return false;
    }
    Read(statement, row);
    visit(row);
  }
  return statement.GetCode() == SQLITE_OK;
}

// The Except forms read the two ranges around the gate, so that each stays a range of the key.
bool ZEMPLMSQLiteRepository::ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) {
  // The gate leads the primary key and the order is that of the key, so this reads one stretch of
  // the table without sorting.
  ZEMPLMStatement s(_pDb,
                    "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                    " WHERE gate = ?1 ORDER BY gate, seq");
  s.Bind(1, gate);
  return Visit(s, visit);
}

bool ZEMPLMSQLiteRepository::ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) {
  ZEMPLMStatement below(_pDb,
                        "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                        " WHERE gate < ?1 ORDER BY gate, seq");
  ZEMPLMStatement above(_pDb,
                        "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                        " WHERE gate > ?1 ORDER BY gate, seq");
  below.Bind(1, gate);
  above.Bind(1, gate);
  // Gates below come first, then those above, so the rows stay in gate order; the second range is
  // not begun when the first fails.
  return Visit(below, visit) && Visit(above, visit);
}

bool ZEMPLMSQLiteRepository::ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) {
  // Ordered by seq alone, so rows of different gates mix. The key starts with the gate and no
  // index starts with seq, so SQLite has to sort the whole table.
  ZEMPLMStatement s(_pDb,
                    "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes ORDER BY seq");
  return Visit(s, visit);
}

bool ZEMPLMSQLiteRepository::ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) {
  ZEMPLMStatement s(_pDb, "SELECT gate, id, type, key FROM objects WHERE gate = ?1 ORDER BY gate, id");
  s.Bind(1, gate);
  return Visit(s, visit);
}

bool ZEMPLMSQLiteRepository::ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) {
  ZEMPLMStatement below(_pDb, "SELECT gate, id, type, key FROM objects WHERE gate < ?1 ORDER BY gate, id");
  ZEMPLMStatement above(_pDb, "SELECT gate, id, type, key FROM objects WHERE gate > ?1 ORDER BY gate, id");
  below.Bind(1, gate);
  above.Bind(1, gate);
  return Visit(below, visit) && Visit(above, visit);
}

bool ZEMPLMSQLiteRepository::ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) {
  ZEMPLMStatement s(_pDb, "SELECT gate, id, type, key FROM objects ORDER BY id");
  return Visit(s, visit);
}

bool ZEMPLMSQLiteRepository::ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) {
  ZEMPLMStatement s(_pDb,
                    "SELECT gate, object, attribute, value FROM object_values WHERE gate = ?1"
                    " ORDER BY gate, object, attribute");
  s.Bind(1, gate);
  return Visit(s, visit);
}

bool ZEMPLMSQLiteRepository::ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) {
  ZEMPLMStatement below(_pDb,
                        "SELECT gate, object, attribute, value FROM object_values WHERE gate < ?1"
                        " ORDER BY gate, object, attribute");
  ZEMPLMStatement above(_pDb,
                        "SELECT gate, object, attribute, value FROM object_values WHERE gate > ?1"
                        " ORDER BY gate, object, attribute");
  below.Bind(1, gate);
  above.Bind(1, gate);
  return Visit(below, visit) && Visit(above, visit);
}

bool ZEMPLMSQLiteRepository::ForEachValueAll(const std::function<void(const ValueRow&)>& visit) {
  // No order is asked for, so a caller must not count on one.
  ZEMPLMStatement s(_pDb, "SELECT gate, object, attribute, value FROM object_values");
  return Visit(s, visit);
}

// Gives the query kept in slot `which`, rewound for new bindings; as in Writer, slot and text
// belong together. A `visit` function must not start the same read again: both would share the
// statement, and the reset would rewind the outer read. The callers reset it when done as well, so
// that no cached query stays half read.
ZEMPLMStatement* ZEMPLMSQLiteRepository::Reader(int which, const char* sql) {
  if (!_pDb) return nullptr;
  auto& reader = _pReaders[which];
  if (!reader) reader = std::make_unique<ZEMPLMStatement>(_pDb, sql);
  else reader->Reset();
  return reader->IsValid() ? reader.get() : nullptr;
}

// The object is found by id alone, and its row supplies the gate that the values' key starts with.
// An unknown id returns false, just as a failed read does. If the values fail, visitObject has
// already been called.
bool ZEMPLMSQLiteRepository::ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                                  const std::function<void(const ValueRow&)>& visitValue) {
  std::int64_t gate = 0;
  bool found = false;
  {
    ZEMPLMStatement* s = Reader(0, "SELECT gate, id, type, key FROM objects WHERE id = ?1");
    if (!s) return false;
    s->Bind(1, id);
    const bool read = Visit<ObjectRow>(*s, [&](const ObjectRow& row) {
      // Ids are unique by index; should a file hold two rows for one id all the same, only the
      // first is given.
      if (found) return;
      found = true;
      gate = row.Gate;
      visitObject(row);
    });
    s->Reset();
    if (!read || !found) return false;
  }
  ZEMPLMStatement* s = Reader(1,
                              "SELECT gate, object, attribute, value FROM object_values WHERE gate = ?1 AND object = ?2"
                              " ORDER BY gate, object, attribute");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, id);
  const bool read = Visit(*s, visitValue);
  s->Reset();
  return read;
}

// Looked up once per open database and remembered until Close. Ask after Commit, which is what
// builds the index, and before ForEachChild or ForEachChildCount, whose statements do not compile
// without it.
bool ZEMPLMSQLiteRepository::HasChildIndex() {
  if (_ChildIndex < 0 && _pDb) {
    ZEMPLMStatement s(_pDb, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = 'nodes_by_parent' AND tbl_name = 'nodes'");
    // A lookup that fails counts as no index.
    _ChildIndex = s.Step() ? 1 : 0;
  }
  return _ChildIndex == 1;
}

bool ZEMPLMSQLiteRepository::ForEachChild(std::int64_t gate, std::int64_t parent,
                                          const std::function<void(const NodeRow&)>& visit) {
  // INDEXED BY makes SQLite refuse the statement rather than scan all nodes when the index is
  // missing. In a WITHOUT ROWID table an index also carries the rest of the primary key, here seq,
  // so the children come in order without a sort.
  ZEMPLMStatement* s = Reader(2,
                              "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                              " INDEXED BY nodes_by_parent WHERE parent = ?2 AND gate = ?1 ORDER BY seq");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, parent);
  const bool read = Visit(*s, visit);
  s->Reset();
  return read;
}

bool ZEMPLMSQLiteRepository::ReadNode(std::int64_t gate, std::int64_t seq, const std::function<void(const NodeRow&)>& visit,
                                      bool& oFound) {
  // A node that does not exist gives true with oFound false, unlike ReadObject, where a missing
  // object is a failure.
  oFound = false;
  ZEMPLMStatement* s = Reader(3,
                              "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                              " WHERE gate = ?1 AND seq = ?2");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, seq);
  const bool read = Visit<NodeRow>(*s, [&](const NodeRow& row) {
    oFound = true;
    visit(row);
  });
  s->Reset();
  return read;
}

bool ZEMPLMSQLiteRepository::ForEachNodeIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                                           const std::function<void(const NodeRow&)>& visit) {
  // BETWEEN includes both ends: 10 to 12 gives seq 10, 11 and 12. With `from` above `to` there are
  // no rows, and the read still succeeds.
  ZEMPLMStatement* s = Reader(4,
                              "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes"
                              " WHERE gate = ?1 AND seq BETWEEN ?2 AND ?3 ORDER BY gate, seq");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, from).Bind(3, to);
  const bool read = Visit(*s, visit);
  s->Reset();
  return read;
}

bool ZEMPLMSQLiteRepository::ForEachObjectIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                                             const std::function<void(const ObjectRow&)>& visit) {
  // Ids are shared out over all gates, so the range may have gaps: objects of other gates within
  // it are left out.
  ZEMPLMStatement* s =
      Reader(5, "SELECT gate, id, type, key FROM objects WHERE gate = ?1 AND id BETWEEN ?2 AND ?3 ORDER BY gate, id");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, from).Bind(3, to);
  const bool read = Visit(*s, visit);
  s->Reset();
  return read;
}

bool ZEMPLMSQLiteRepository::ForEachValueIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                                            const std::function<void(const ValueRow&)>& visit) {
  // The range is one of objects, so an object's values are never split: they come together, by
  // attribute.
  ZEMPLMStatement* s = Reader(6,
                              "SELECT gate, object, attribute, value FROM object_values"
                              " WHERE gate = ?1 AND object BETWEEN ?2 AND ?3 ORDER BY gate, object, attribute");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, from).Bind(3, to);
  const bool read = Visit(*s, visit);
  s->Reset();
  return read;
}

bool ZEMPLMSQLiteRepository::ForEachChildCount(std::int64_t gate, std::int64_t from, std::int64_t to,
                                               const std::function<void(std::int64_t parent, std::int64_t count)>& visit) {
  // A parent without children has no group and gets no call, so the caller must take a missing one
  // as 0: with three nodes under 5 and one under 7, the range 5 to 7 gives (5, 3) and (7, 1). The
  // index holds all the columns needed, so the table itself is not read.
  ZEMPLMStatement* s = Reader(7,
                              "SELECT parent, count(*) FROM nodes INDEXED BY nodes_by_parent"
                              " WHERE parent BETWEEN ?2 AND ?3 AND gate = ?1 GROUP BY parent ORDER BY parent");
  if (!s) return false;
  s->Bind(1, gate).Bind(2, from).Bind(3, to);
  while (s->Step()) visit(s->Int(0), s->Int(1));
  // The loop does without Visit, as both columns are integers and there is no text to check; the
  // end is told from an error here instead.
  const bool read = s->GetCode() == SQLITE_OK;
  s->Reset();
  return read;
}

#include "host/plm/postgres/ZEMPLMPostgresRepository.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMDictionaryRows.h"
#include "host/plm/postgres/ZEMPGCopy.h"
#include "host/plm/postgres/ZEMPGResult.h"
#include "host/plm/postgres/ZEMPGStatement.h"
#include "host/plm/postgres/ZEMPGUri.h"

namespace {

// Passes each row on to `visit` and notes the objects it names, up to MaxObjectsAhead;
// `oAll` turns false once more were named than that.
std::function<void(const ZEMPLMRepository::NodeRow&)> NotingObjects(
    std::vector<std::int64_t>& oNamed, bool& oAll, const std::function<void(const ZEMPLMRepository::NodeRow&)>& visit) {
  return [&oNamed, &oAll, &visit](const ZEMPLMRepository::NodeRow& row) {
    for (std::int64_t id : {row.First, row.Second})
      if (id > 0 && oAll) {
        oAll = oNamed.size() < ZEMPLMPostgresRepository::MaxObjectsAhead;
        if (oAll) oNamed.push_back(id);
      }
    visit(row);
  };
}

// The SQLite model's tables, each with the version of the structure a row belongs to.
// docs/postgres.md describes them; every integer is a bigint (the binary COPY writes them so).
const char* const kSchema[] = {
    "CREATE SCHEMA IF NOT EXISTS selectunder",
    "CREATE SEQUENCE IF NOT EXISTS selectunder.versions",
    "CREATE TABLE IF NOT EXISTS selectunder.structures(name text PRIMARY KEY, version bigint NOT "
    "NULL,"
    " schema_version bigint NOT NULL, imported timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE IF NOT EXISTS selectunder.info(version bigint NOT NULL, key text NOT NULL, value "
    "text NOT NULL,"
    " PRIMARY KEY(version, key))",
    "CREATE TABLE IF NOT EXISTS selectunder.types(version bigint NOT NULL, id bigint NOT NULL, "
    "name text NOT NULL,"
    " display text NOT NULL, super bigint, abstract bigint NOT NULL, meta bigint NOT NULL, modeler "
    "text NOT NULL,"
    " lazy bigint NOT NULL, PRIMARY KEY(version, id))",
    "CREATE TABLE IF NOT EXISTS selectunder.type_extensions(version bigint NOT NULL, type bigint "
    "NOT NULL,"
    " position bigint NOT NULL, extension bigint NOT NULL, PRIMARY KEY(version, type, position))",
    "CREATE TABLE IF NOT EXISTS selectunder.attributes(version bigint NOT NULL, id bigint NOT NULL,"
    " type bigint NOT NULL, name text NOT NULL, display text NOT NULL, kind bigint NOT NULL, "
    "is_enum bigint NOT NULL,"
    " has_help bigint NOT NULL, listed bigint NOT NULL, in_select bigint NOT NULL, PRIMARY "
    "KEY(version, id))",
    "CREATE TABLE IF NOT EXISTS selectunder.attribute_values(version bigint NOT NULL, attribute "
    "bigint NOT NULL,"
    " role bigint NOT NULL, position bigint NOT NULL, key text NOT NULL, display text NOT NULL,"
    " PRIMARY KEY(version, attribute, role, position))",
    "CREATE TABLE IF NOT EXISTS selectunder.objects(version bigint NOT NULL, gate bigint NOT NULL, "
    "id bigint NOT NULL,"
    " type bigint NOT NULL, key text CHECK (key <> ''), PRIMARY KEY(version, gate, id))",
    "CREATE UNIQUE INDEX IF NOT EXISTS objects_by_id ON selectunder.objects(version, id)",
    "CREATE TABLE IF NOT EXISTS selectunder.object_values(version bigint NOT NULL, gate bigint NOT "
    "NULL,"
    " object bigint NOT NULL, attribute bigint NOT NULL, value text NOT NULL,"
    " PRIMARY KEY(version, gate, object, attribute))",
    "CREATE TABLE IF NOT EXISTS selectunder.nodes(version bigint NOT NULL, gate bigint NOT NULL, "
    "seq bigint NOT NULL,"
    " parent bigint NOT NULL, kind bigint NOT NULL, label text NOT NULL, key text CHECK (key <> "
    "''),"
    " flags bigint NOT NULL, first bigint NOT NULL, second bigint NOT NULL, target bigint NOT NULL,"
    " PRIMARY KEY(version, gate, seq))",
    // A branch's children in tree order, and the child counts of a range of parents, without
    // a scan of the structure.
    "CREATE INDEX IF NOT EXISTS nodes_by_parent ON selectunder.nodes(version, gate, parent, seq)",
};
// The old version's rows go when the new one is in place.
const char* const kDeleteVersion[] = {
    "DELETE FROM selectunder.info WHERE version = $1",
    "DELETE FROM selectunder.types WHERE version = $1",
    "DELETE FROM selectunder.type_extensions WHERE version = $1",
    "DELETE FROM selectunder.attributes WHERE version = $1",
    "DELETE FROM selectunder.attribute_values WHERE version = $1",
    "DELETE FROM selectunder.objects WHERE version = $1",
    "DELETE FROM selectunder.object_values WHERE version = $1",
    "DELETE FROM selectunder.nodes WHERE version = $1",
};
const char* const kDictionaryCopy[] = {
    "COPY selectunder.types(version, id, name, display, super, abstract, meta, modeler, lazy) FROM "
    "STDIN (FORMAT binary)",
    "COPY selectunder.type_extensions(version, type, position, extension) FROM STDIN (FORMAT "
    "binary)",
    "COPY selectunder.attributes(version, id, type, name, display, kind, is_enum, has_help, "
    "listed, in_select)"
    " FROM STDIN (FORMAT binary)",
    "COPY selectunder.attribute_values(version, attribute, role, position, key, display) FROM "
    "STDIN (FORMAT binary)",
};
const char* const kDictionaryRead[] = {
    "SELECT id, name, display, super, abstract, meta, modeler, lazy FROM selectunder.types WHERE "
    "version = $1"
    " ORDER BY id",
    "SELECT type, position, extension FROM selectunder.type_extensions WHERE version = $1 ORDER BY "
    "type, position",
    "SELECT id, type, name, display, kind, is_enum, has_help, listed, in_select FROM "
    "selectunder.attributes"
    " WHERE version = $1 ORDER BY id",
    "SELECT attribute, role, position, key, display FROM selectunder.attribute_values WHERE "
    "version = $1"
    " ORDER BY attribute, role, position",
};
// One lock for every import: creating the tables and replacing a structure do not race.
const char* const kImportLock = "SELECT pg_advisory_xact_lock(21337, 1)";
constexpr std::size_t kFlushBytes = 8 << 20;

// A result's rows for the dictionary reader shared with the other repositories.
class Cursor : public ZEMPLMRowCursor {
 public:
  explicit Cursor(ZEMPGResult result) : _Result(std::move(result)) {}
  bool Step() override { return ++_Row < _Result.Rows(); }
  bool Failed() const override { return false; }
  std::int64_t Int(int column) const override {
    return _Result.IsNull(_Row, column) ? 0 : _Result.Int(_Row, column);
  }
  std::string_view Text(int column) const override { return _Result.Text(_Row, column); }
  bool IsNull(int column) const override { return _Result.IsNull(_Row, column); }
  bool IsText(int) const override { return false; }

 private:
  ZEMPGResult _Result;
  int _Row = -1;
};

std::string_view Key(const ZEMPGResult& r, int i, int column) {
  return r.IsNull(i, column) ? std::string_view() : r.Text(i, column);
}

// Row `i` of a result with the columns of each kind of row as the reads select them, from
// column `c` on; the gate is the first column of a read of several gates, and left out of
// the reads of one (the caller knows it).
void Read(const ZEMPGResult& r, int i, int c, ZEMPLMRepository::NodeRow& row) {
  row.Seq = r.Int(i, c);
  row.Parent = r.Int(i, c + 1);
  row.Kind = static_cast<int>(std::clamp<std::int64_t>(r.Int(i, c + 2), -1, 255));
  row.Label = r.Text(i, c + 3);
  row.Key = Key(r, i, c + 4);
  row.Flags = static_cast<int>(std::clamp<std::int64_t>(r.Int(i, c + 5), -1, 255));
  row.First = r.Int(i, c + 6);
  row.Second = r.Int(i, c + 7);
  row.Target = r.Int(i, c + 8);
}

void Read(const ZEMPGResult& r, int i, int c, ZEMPLMRepository::ObjectRow& row) {
  row.Id = r.Int(i, c);
  row.Type = r.Int(i, c + 1);
  row.Key = Key(r, i, c + 2);
}

void Read(const ZEMPGResult& r, int i, int c, ZEMPLMRepository::ValueRow& row) {
  row.Object = r.Int(i, c);
  row.Attribute = r.Int(i, c + 1);
  row.Value = r.Text(i, c + 2);
}

// [from, to] cut in `parts` ranges of keys of about one size (fewer for a short one), in
// order.
std::vector<std::pair<std::int64_t, std::int64_t>> Split(std::int64_t from, std::int64_t to,
                                                         std::size_t parts) {
  std::vector<std::pair<std::int64_t, std::int64_t>> cut;
  if (to < from) return {{from, to}};
  const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
  const std::uint64_t count = std::min<std::uint64_t>(std::max<std::size_t>(parts, 1), span + 1);
  std::int64_t start = from;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const std::int64_t end =
        i == count ? to
                   : from + static_cast<std::int64_t>(span / count * i + span % count * i / count);
    cut.emplace_back(start, end);
    start = end + 1;
  }
  return cut;
}

// Rows with their gate in column 0.
template <class Row>
std::function<void(const ZEMPGResult&, int)> Rows(const std::function<void(const Row&)>& visit,
                                                  bool& oGaveRows) {
  return [&visit, &oGaveRows](const ZEMPGResult& r, int i) {
    Row row;
    row.Gate = r.Int(i, 0);
    Read(r, i, 1, row);
    oGaveRows = true;
    visit(row);
  };
}

// Rows of the one gate `gate`, without the column.
template <class Row>
std::function<void(const ZEMPGResult&, int)> RowsOf(std::int64_t gate,
                                                    const std::function<void(const Row&)>& visit,
                                                    bool& oGaveRows) {
  return [gate, &visit, &oGaveRows](const ZEMPGResult& r, int i) {
    Row row;
    row.Gate = gate;
    Read(r, i, 0, row);
    oGaveRows = true;
    visit(row);
  };
}

// The by-branch reads run one prepared statement thousands of times with other keys; the
// server would plan each run again for its values (its custom plans), which cost it about
// a seventh of its time in a walk. Every such statement reads by a key's index whatever the
// values, so one plan serves them all. A server without the setting plans as before.
void PlanOnce(ZEMPGConnection& connection) {
  connection.Exec("SET plan_cache_mode = force_generic_plan");
}

}  // namespace

ZEMPLMPostgresRepository::ZEMPLMPostgresRepository(const QString& structure)
    : _Structure(structure.toStdString()) {
  int count = DefaultConnections;
  if (const char* asked = std::getenv("SELECTUNDER_PG_CONNECTIONS")) {
    char* end = nullptr;
    const long value = std::strtol(asked, &end, 10);
    // Anything but a count is no setting.
    if (end != asked && *end == '\0') count = static_cast<int>(std::clamp<long>(value, 1, MaxConnections));
  }
  SetConnections(count);
}

void ZEMPLMPostgresRepository::SetConnections(int count) {
  _Connections = std::clamp(count, 1, MaxConnections);
  for (int c = _Connections; c <= static_cast<int>(_Helpers.size()); ++c) LetHelperGo(c);
  _Helpers.resize(static_cast<std::size_t>(_Connections - 1));
  for (auto& helper : _Helpers)
    if (!helper) helper = std::make_unique<Helper>();
  _Ahead = Ahead();
}

ZEMPLMPostgresRepository::~ZEMPLMPostgresRepository() { Close(); }

ZEMUnicodeString ZEMPLMPostgresRepository::Problem(const char* what) const {
  std::string text = _Display.toStdString() + ": ";
  if (what)
    text += what;
  else if (!_Error.empty())
    text += _Error;
  else if (!_Reader.Error().empty())
    text += _Reader.Error();
  else
    text += "the repository is not open";
  return ZEMUnicodeString(text);
}

bool ZEMPLMPostgresRepository::Fail(const std::string& what, ZEMUnicodeString& oError) {
  _Error = what;
  oError = Problem();
  Close();
  _Error = what;
  return false;
}

bool ZEMPLMPostgresRepository::ListStructures(const QString& uri, std::vector<std::string>& oNames,
                                              ZEMUnicodeString& oError) {
  oNames.clear();
  const std::string display = ZEMPGUri::WithoutPassword(uri.toStdString());
  ZEMPGConnection connection;
  if (!connection.Open(uri.toStdString())) {
    oError = ZEMUnicodeString(display + ": " + connection.Error());
    return false;
  }
  ZEMPGStatement list("SELECT name FROM selectunder.structures ORDER BY name");
  ZEMPGResult result = connection.Run(list);
  // A database nothing was imported into has no tables yet: it holds no structure.
  if (result.State() == "42P01" || result.State() == "3F000") return true;
  if (!result.IsOk()) {
    oError = ZEMUnicodeString(display + ": " + connection.Error());
    return false;
  }
  for (int row = 0; row < result.Rows(); ++row) oNames.emplace_back(result.Text(row, 0));
  return true;
}

bool ZEMPLMPostgresRepository::BeginSnapshot(std::string& oWhy) {
  PlanOnce(_Reader);
  if (!_Reader.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) {
    oWhy = _Reader.Error();
    return false;
  }
  ZEMPGStatement find("SELECT version, schema_version FROM selectunder.structures WHERE name = $1");
  find.Bind(_Structure);
  ZEMPGResult found = _Reader.Run(find);
  if (!found.IsOk()) {
    oWhy = found.State() == "42P01" || found.State() == "3F000"
               ? "no structure has been imported into this database"
               : _Reader.Error();
    return false;
  }
  if (found.Rows() != 1) {
    oWhy = "no structure \"" + _Structure + "\" in this database";
    return false;
  }
  const std::int64_t version = found.Int(0, 0), schema = found.Int(0, 1);
  if (schema != SchemaVersion) {
    oWhy = "a repository of version " + std::to_string(schema) + "; this program reads version " +
           std::to_string(SchemaVersion);
    return false;
  }
  if (_Version && version != _Version) {
    oWhy = "the structure \"" + _Structure + "\" was replaced meanwhile; open it again";
    return false;
  }
  _Version = version;
  return true;
}

bool ZEMPLMPostgresRepository::OpenForReading(const QString& uri, ZEMUnicodeString& oError) {
  Close();
  _Location = uri.toStdString();
  _Display = QString::fromStdString(ZEMPGUri::WithoutPassword(_Location));
  if (!_Reader.Open(_Location)) return Fail(_Reader.Error(), oError);
  if (_Structure.empty()) {
    std::vector<std::string> names;
    ZEMUnicodeString why;
    if (!ListStructures(uri, names, why)) {
      oError = why;
      Close();
      return false;
    }
    if (names.empty()) return Fail("no structure has been imported into this database", oError);
    if (names.size() > 1) {
      std::string list;
      for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
      return Fail(
          "the database holds several structures (" + list + "): choose one with --structure",
          oError);
    }
    _Structure = names.front();
  }
  std::string why;
  if (!BeginSnapshot(why)) return Fail(why, oError);
  // Notifications reach a connection only between its transactions, and the reader's lasts
  // as long as the session: a second connection listens. Without it the session still
  // reads; it only does not learn of changes.
  Listen();
  return true;
}

bool ZEMPLMPostgresRepository::Listen() {
  const std::string listen = std::string("LISTEN ") + ChangeChannel;
  if (_Listener.Open(_Location) && _Listener.Exec(listen.c_str())) return true;
  _Listener.Close();
  return false;
}

bool ZEMPLMPostgresRepository::Create(const QString& uri, ZEMUnicodeString& oError) {
  Close();
  _Location = uri.toStdString();
  _Display = QString::fromStdString(ZEMPGUri::WithoutPassword(_Location));
  if (!_Reader.Open(_Location)) return Fail(_Reader.Error(), oError);
  bool ok = _Reader.Exec("BEGIN") && _Reader.Exec(kImportLock);
  for (const char* sql : kSchema) ok = ok && _Reader.Exec(sql);
  if (!ok) return Fail(_Reader.Error(), oError);
  ZEMPGResult next = _Reader.Run(ZEMPGStatement("SELECT nextval('selectunder.versions')"));
  if (!next.IsOk() || next.Rows() != 1) return Fail(_Reader.Error(), oError);
  _Version = next.Int(0, 0);
  _Creating = true;
  _pInfo = std::make_unique<ZEMPGCopy>(
      "COPY selectunder.info(version, key, value) FROM STDIN (FORMAT binary)");
  _pNodes = std::make_unique<ZEMPGCopy>(
      "COPY selectunder.nodes(version, gate, seq, parent, kind, label, key, flags, first, second, "
      "target)"
      " FROM STDIN (FORMAT binary)");
  _pObjects = std::make_unique<ZEMPGCopy>(
      "COPY selectunder.objects(version, gate, id, type, key) FROM STDIN (FORMAT binary)");
  _pValues = std::make_unique<ZEMPGCopy>(
      "COPY selectunder.object_values(version, gate, object, attribute, value) FROM STDIN (FORMAT "
      "binary)");
  for (int t = 0; t < 4; ++t) _pDictionary[t] = std::make_unique<ZEMPGCopy>(kDictionaryCopy[t]);
  return true;
}

bool ZEMPLMPostgresRepository::CreateInMemory(ZEMUnicodeString& oError) {
  oError =
      ZEMUnicodeString(_Display.toStdString() + ": a server's repository is not held in memory");
  return false;
}

bool ZEMPLMPostgresRepository::FlushIfFull(ZEMPGCopy& copy) {
  return copy.Size() < kFlushBytes || copy.Flush(_Reader);
}

bool ZEMPLMPostgresRepository::Commit(ZEMUnicodeString& oError) {
  if (!_Creating) {
    oError = Problem("nothing to commit");
    return false;
  }
  if (_Structure.empty()) _Structure = _Document;
  if (_Structure.empty())
    return Fail("the structure has no name: give one with --structure", oError);
  bool ok = _pInfo->Flush(_Reader) && _pNodes->Flush(_Reader) && _pObjects->Flush(_Reader) &&
            _pValues->Flush(_Reader);
  for (auto& copy : _pDictionary) ok = ok && copy->Flush(_Reader);
  if (!ok) return Fail(_Reader.Error(), oError);
  // The structure's row names the new version: readers see the old rows or the new ones.
  ZEMPGStatement old("SELECT version FROM selectunder.structures WHERE name = $1 FOR UPDATE");
  old.Bind(_Structure);
  ZEMPGResult previous = _Reader.Run(old);
  if (!previous.IsOk()) return Fail(_Reader.Error(), oError);
  ZEMPGStatement put(
      "INSERT INTO selectunder.structures(name, version, schema_version) VALUES($1, $2, $3)"
      " ON CONFLICT (name) DO UPDATE SET version = EXCLUDED.version, schema_version = "
      "EXCLUDED.schema_version,"
      " imported = now()");
  put.Bind(_Structure).Bind(_Version).Bind(std::int64_t{SchemaVersion});
  ok = _Reader.Run(put).IsOk();
  if (ok && previous.Rows() == 1) {
    for (const char* sql : kDeleteVersion) {
      ZEMPGStatement drop(sql);
      drop.Bind(previous.Int(0, 0));
      ok = ok && _Reader.Run(drop).IsOk();
    }
  }
  // The planner learns the new rows' spread now rather than at the next autovacuum (a
  // role that does not own the tables is skipped with a warning).
  ok = ok && _Reader.Exec("ANALYZE selectunder.nodes, selectunder.objects, selectunder.object_values");
  ZEMPGStatement notify("SELECT pg_notify($1, $2)");
  notify.Bind(std::string_view(ChangeChannel)).Bind(_Structure);
  ok = ok && _Reader.Run(notify).IsOk() && _Reader.Exec("COMMIT");
  if (!ok) return Fail(_Reader.Error(), oError);
  _Creating = false;
  const QString uri = QString::fromStdString(_Location);
  _Version = 0;
  return OpenForReading(uri, oError);
}

void ZEMPLMPostgresRepository::Close() {
  // A created structure not committed is rolled back with its connection.
  _Reader.Close();
  _Listener.Close();
  _Creating = false;
  _Version = 0;
  _ChildIndex = -1;
  _Ahead = Ahead();
  LetHelpersGo();
  _Given.clear();
  _Error.clear();
  _Document.clear();
  _pInfo.reset();
  _pNodes.reset();
  _pObjects.reset();
  _pValues.reset();
  for (auto& copy : _pDictionary) copy.reset();
}

bool ZEMPLMPostgresRepository::WriteDictionary(const ZEMPLMDictionary& dictionary,
                                               ZEMUnicodeString& oError) {
  if (!_Creating) {
    oError = Problem("the repository is not being created");
    return false;
  }
  bool ok = ZEMPLMDictionaryRows::Write(
      dictionary,
      [&](ZEMPLMDictionaryRows::Table table, const std::vector<ZEMPLMDictionaryRows::Field>& row) {
        ZEMPGCopy& copy = *_pDictionary[table];
        copy.Row(static_cast<int>(row.size()) + 1);
        copy.Int(_Version);
        for (const auto& field : row) {
          switch (field.Kind) {
            case ZEMPLMDictionaryRows::Field::Kind_Int:
              copy.Int(field.Int);
              break;
            case ZEMPLMDictionaryRows::Field::Kind_Text:
              copy.Text(field.Text);
              break;
            case ZEMPLMDictionaryRows::Field::Kind_Null:
              copy.Null();
              break;
          }
        }
        return true;
      });
  ok = ok && WriteInfo("reservedByAttribute", dictionary.GetReservedByAttribute().Std());
  if (!ok) oError = Problem();
  return ok;
}

bool ZEMPLMPostgresRepository::WriteInfo(const char* key, std::string_view value) {
  if (!_Creating) return false;
  if (std::string_view(key) == "document") _Document = std::string(value);
  _pInfo->Row(3);
  _pInfo->Int(_Version);
  _pInfo->Text(key);
  _pInfo->Text(value);
  return true;
}

bool ZEMPLMPostgresRepository::WriteNode(const NodeRow& row) {
  if (!_Creating) return false;
  ZEMPGCopy& c = *_pNodes;
  c.Row(11);
  c.Int(_Version);
  c.Int(row.Gate);
  c.Int(row.Seq);
  c.Int(row.Parent);
  c.Int(row.Kind);
  c.Text(row.Label);
  if (row.Key.empty())
    c.Null();
  else
    c.Text(row.Key);
  c.Int(row.Flags);
  c.Int(row.First);
  c.Int(row.Second);
  c.Int(row.Target);
  return FlushIfFull(c);
}

bool ZEMPLMPostgresRepository::WriteObject(const ObjectRow& row) {
  if (!_Creating) return false;
  ZEMPGCopy& c = *_pObjects;
  c.Row(5);
  c.Int(_Version);
  c.Int(row.Gate);
  c.Int(row.Id);
  c.Int(row.Type);
  if (row.Key.empty())
    c.Null();
  else
    c.Text(row.Key);
  return FlushIfFull(c);
}

bool ZEMPLMPostgresRepository::WriteValue(const ValueRow& row) {
  if (!_Creating) return false;
  ZEMPGCopy& c = *_pValues;
  c.Row(5);
  c.Int(_Version);
  c.Int(row.Gate);
  c.Int(row.Object);
  c.Int(row.Attribute);
  c.Text(row.Value);
  return FlushIfFull(c);
}

bool ZEMPLMPostgresRepository::Reconnect() {
  // The listener is not touched here: a front end may be waiting on its socket, and
  // TakeChange lets a lost one go and listens again. The helpers open again when needed.
  LetHelpersGo();
  if (!_Reader.Reset()) {
    _Error = "the server went away and does not answer (" + _Reader.Error() + ")";
    return false;
  }
  std::string why;
  if (!BeginSnapshot(why)) {
    _Error = why;
    return false;
  }
  _Error.clear();
  return true;
}

bool ZEMPLMPostgresRepository::Read(const std::function<bool(bool& oGaveRows)>& read) {
  if (!_Reader.IsOpen() || _Creating) {
    _Error = "the repository is not open for reading";
    return false;
  }
  _Error.clear();
  bool gaveRows = false;
  if (read(gaveRows)) return true;
  if (gaveRows || !_Reader.IsBad()) return false;
  if (!Reconnect()) return false;
  return read(gaveRows);
}

bool ZEMPLMPostgresRepository::Stream(const ZEMPGStatement& statement,
                                      const std::function<void(const ZEMPGResult&, int)>& each) {
  return _Reader.Stream(statement, [&each](const ZEMPGResult& row) { each(row, 0); });
}

bool ZEMPLMPostgresRepository::Paged(
    const std::function<ZEMPGStatement(const ZEMPGResult* pLast)>& page,
    const std::function<void(const ZEMPGResult&, int)>& each, ZEMPGResult first) {
  ZEMPGResult result = std::move(first);
  if (result.IsNull() && !Query(page(nullptr), result)) return false;
  for (;;) {
    const int rows = result.Rows();
    for (int i = 0; i < rows; ++i) each(result, i);
    if (rows < _PageRows) return true;
    if (!Query(page(&result), result)) return false;
  }
}

ZEMPGConnection& ZEMPLMPostgresRepository::On(int c) {
  return c == 0 ? _Reader : _Helpers[static_cast<std::size_t>(c - 1)]->Connection;
}

bool ZEMPLMPostgresRepository::Usable(int c) const {
  return c == 0 ||
         (c <= static_cast<int>(_Helpers.size()) && _Helpers[static_cast<std::size_t>(c - 1)]->State == 1);
}

bool ZEMPLMPostgresRepository::OpenHelper(int c) {
  Helper& helper = *_Helpers[static_cast<std::size_t>(c - 1)];
  if (helper.State != 0) return helper.State == 1;
  helper.State = -1;
  // A helper reads the same rows as the reader when its own snapshot finds the structure
  // at the version read: a version's rows are written by the commit that names it and
  // deleted by the one that replaces it, never changed in between.
  ZEMPGConnection& connection = helper.Connection;
  bool ok = connection.Open(_Location);
  if (ok) PlanOnce(connection);
  ok = ok && connection.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (ok) {
    ZEMPGStatement find("SELECT version FROM selectunder.structures WHERE name = $1");
    find.Bind(_Structure);
    ZEMPGResult found = connection.Run(find);
    ok = found.IsOk() && found.Rows() == 1 && found.Int(0, 0) == _Version;
  }
  if (!ok) {
    connection.Close();
    return false;
  }
  helper.State = 1;
  return true;
}

std::vector<int> ZEMPLMPostgresRepository::OpenHelpers() {
  std::vector<int> on{0};
  for (int c = 1; c < _Connections; ++c)
    if (OpenHelper(c)) on.push_back(c);
  return on;
}

void ZEMPLMPostgresRepository::LetHelperGo(int c) {
  if (c < 1 || c > static_cast<int>(_Helpers.size())) return;
  Helper& helper = *_Helpers[static_cast<std::size_t>(c - 1)];
  helper.Connection.Close();
  helper.State = 0;
  if (_ObjectsOn == c) ForgetObjectsAhead();
}

void ZEMPLMPostgresRepository::LetHelpersGo() {
  for (int c = 1; c <= static_cast<int>(_Helpers.size()); ++c) LetHelperGo(c);
  ForgetObjectsAhead();
}

void ZEMPLMPostgresRepository::ForgetObjectsAhead() {
  _ObjectsAhead.clear();
  _ObjectsOn = 0;
  _ObjectsRead = ZEMPGResult();
}

bool ZEMPLMPostgresRepository::ReadObjectAhead(
    std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
    const std::function<void(const ValueRow&)>& visitValue, bool& oFound) {
  oFound = false;
  if (!std::binary_search(_ObjectsAhead.begin(), _ObjectsAhead.end(), id)) return false;
  if (const int c = _ObjectsOn) {
    // The result is its helper's last: what is before it was not taken and goes.
    _ObjectsOn = 0;
    while (Usable(c) && On(c).Pending() > 1) On(c).Next();
    if (Usable(c) && On(c).Pending() == 1) _ObjectsRead = On(c).Next();
    if (!_ObjectsRead.IsOk()) {
      const bool failed = !_ObjectsRead.IsNull();
      ForgetObjectsAhead();
      if (failed) LetHelperGo(c);
      return false;
    }
  }
  if (_ObjectsRead.IsNull()) return false;
  // Rows by id, then attribute; an id asked for and absent has no object.
  const ZEMPGResult& r = _ObjectsRead;
  int low = 0, high = r.Rows();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (r.Int(mid, 0) < id)
      low = mid + 1;
    else
      high = mid;
  }
  for (int i = low; i < r.Rows() && r.Int(i, 0) == id; ++i) {
    if (i == low) {
      ObjectRow row;
      row.Id = id;
      row.Gate = r.Int(i, 1);
      row.Type = r.Int(i, 2);
      row.Key = Key(r, i, 3);
      oFound = true;
      Given(id);
      visitObject(row);
    }
    if (r.IsNull(i, 4)) continue;
    ValueRow value;
    value.Gate = r.Int(i, 1);
    value.Object = id;
    value.Attribute = r.Int(i, 4);
    value.Value = r.Text(i, 5);
    visitValue(value);
  }
  return true;
}

bool ZEMPLMPostgresRepository::ReadInParts(const RangePage& page, std::int64_t from,
                                           std::int64_t to, const Ahead& ahead,
                                           const RangePage& aheadPage,
                                           const std::function<void(const ZEMPGResult&, int)>& each,
                                           const ZEMPGStatement* pAlso) {
  _Ahead = Ahead();
  ForgetObjectsAhead();
  auto rest = [&page](const std::pair<std::int64_t, std::int64_t>& part) {
    return [&page, part](const ZEMPGResult* pLast) { return page(part.first, part.second, pLast); };
  };
  if (to <= from) return Paged(rest({from, to}), each);
  const std::vector<int> on = OpenHelpers();
  const std::size_t n = on.size();
  if (n < 2) return Paged(rest({from, to}), each);
  const auto parts = Split(from, to, n * PartsPerConnection),
             aheadParts = Split(ahead.From, ahead.To, n * PartsPerConnection);
  // Part i on the connection i % n, the parts of `ahead` behind them in the same way.
  std::vector<std::vector<ZEMPGStatement>> statements(n);
  for (std::size_t i = 0; i < parts.size(); ++i)
    statements[i % n].push_back(page(parts[i].first, parts[i].second, nullptr));
  for (std::size_t i = 0; i < aheadParts.size(); ++i)
    statements[i % n].push_back(aheadPage(aheadParts[i].first, aheadParts[i].second, nullptr));
  std::vector<std::vector<const ZEMPGStatement*>> sent(n);
  for (std::size_t k = 0; k < n; ++k)
    for (const ZEMPGStatement& statement : statements[k]) sent[k].push_back(&statement);
  if (pAlso) sent[n - 1].push_back(pAlso);
  // The reader's first: its first part is the one waited for. A helper that cannot take
  // its parts is let go: the reader reads them.
  if (!_Reader.Send(sent[0])) return false;
  for (std::size_t k = 1; k < n; ++k)
    if (!On(on[k]).Send(sent[k])) LetHelperGo(on[k]);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    ZEMPGResult first;
    if (!TakePart(on[i % n], first) || !Paged(rest(parts[i]), each, std::move(first)))
      return false;
  }
  _Ahead = ahead;
  _Ahead.On = on;
  _Ahead.AlsoOn = pAlso && Usable(on[n - 1]) ? on[n - 1] : 0;
  _ObjectsOn = _Ahead.AlsoOn;
  return true;
}

bool ZEMPLMPostgresRepository::TakePart(int c, ZEMPGResult& oFirst) {
  // Whatever ran on a connection since its parts were sent let them go: the reader reads
  // such a part again.
  oFirst = ZEMPGResult();
  if (c == 0) {
    if (_Reader.Pending() == 0) return true;
    oFirst = _Reader.Next();
    return oFirst.IsOk();
  }
  if (!Usable(c) || On(c).Pending() == 0) return true;
  oFirst = On(c).Next();
  if (oFirst.IsOk()) return true;
  // The reader reads it again, with its own reconnect and message.
  oFirst = ZEMPGResult();
  LetHelperGo(c);
  return true;
}

bool ZEMPLMPostgresRepository::ReadAhead(const RangePage& page, const Ahead& what,
                                         const std::function<void(const ZEMPGResult&, int)>& each) {
  const Ahead sent = _Ahead;
  _Ahead = Ahead();
  auto rest = [&page](const std::pair<std::int64_t, std::int64_t>& part) {
    return [&page, part](const ZEMPGResult* pLast) { return page(part.first, part.second, pLast); };
  };
  if (!sent.Name || std::strcmp(sent.Name, what.Name) != 0 || sent.Gate != what.Gate ||
      sent.From != what.From || sent.To != what.To)
    return Paged(rest({what.From, what.To}), each);
  const std::size_t n = sent.On.size();
  const auto parts = Split(what.From, what.To, n * PartsPerConnection);
  // A connection holds its parts when it holds as many results as it was sent of them.
  std::vector<int> count(n, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) ++count[i % n];
  if (sent.AlsoOn) ++count[n - 1];
  std::vector<bool> held(n);
  for (std::size_t k = 0; k < n; ++k)
    held[k] = Usable(sent.On[k]) && On(sent.On[k]).Pending() == count[k];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    ZEMPGResult first;
    if (held[i % n] && !TakePart(sent.On[i % n], first)) return false;
    if (!Paged(rest(parts[i]), each, std::move(first))) return false;
  }
  return true;
}

bool ZEMPLMPostgresRepository::Query(const ZEMPGStatement& statement, ZEMPGResult& oResult) {
  oResult = _Reader.Run(statement);
  return oResult.IsOk();
}

bool ZEMPLMPostgresRepository::ReadDictionary(ZEMPLMDictionary& oDictionary,
                                              ZEMUnicodeString& oError) {
  std::string reservedBy, damage;
  bool found = false;
  if (!ReadInfo("reservedByAttribute", reservedBy, found)) {
    oError = Problem();
    return false;
  }
  bool failed = false;
  auto open = [&](ZEMPLMDictionaryRows::Table table) -> std::unique_ptr<ZEMPLMRowCursor> {
    ZEMPGResult result;
    const bool ok = Read([&](bool&) {
      ZEMPGStatement query(kDictionaryRead[table]);
      query.Bind(_Version);
      return Query(query, result);
    });
    if (!ok) {
      failed = true;
      return nullptr;
    }
    return std::make_unique<Cursor>(std::move(result));
  };
  if (ZEMPLMDictionaryRows::Read(oDictionary, open, reservedBy, damage)) return true;
  oError = failed || damage.empty()
               ? Problem()
               : Problem(("the structure is damaged (" + damage + ")").c_str());
  return false;
}

bool ZEMPLMPostgresRepository::ReadInfo(const char* key, std::string& oValue, bool& oFound) {
  oValue.clear();
  oFound = false;
  return Read([&](bool&) {
    ZEMPGStatement query("SELECT value FROM selectunder.info WHERE version = $1 AND key = $2");
    query.Bind(_Version).Bind(std::string_view(key));
    ZEMPGResult result;
    if (!Query(query, result)) return false;
    if (result.Rows() > 0) {
      oValue = std::string(result.Text(0, 0));
      oFound = true;
    }
    return true;
  });
}

bool ZEMPLMPostgresRepository::ReadMaxObjectId(std::int64_t& oId) {
  oId = 0;
  return Read([&](bool&) {
    // In the form of one descent of the index whatever the statistics say (a max() the
    // planner thinks cheap can scan the whole version).
    ZEMPGStatement query(
        "SELECT coalesce((SELECT id FROM selectunder.objects WHERE version = $1"
        " ORDER BY version DESC, id DESC LIMIT 1), 0)");
    query.Bind(_Version);
    ZEMPGResult result;
    if (!Query(query, result) || result.Rows() != 1) return false;
    oId = result.Int(0, 0);
    return true;
  });
}

bool ZEMPLMPostgresRepository::ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId,
                                          ZEMUnicodeString& oError) {
  oNodeCount = oMaxObjectId = 0;
  std::string text;
  bool found = false;
  std::int64_t stored = 0;
  const bool read =
      ReadInfo("nodeCount", text, found) && ReadMaxObjectId(oMaxObjectId) && Read([&](bool&) {
        // Positions are numbered from 1 in tree order across the gates, so the highest one
        // bounds the count; it is found by one descent of the key per gate (0 and each lazy
        // type), where a count of the rows would read the whole structure.
        ZEMPGStatement query(
            "SELECT coalesce(max((SELECT n.seq FROM selectunder.nodes n"
            " WHERE n.version = $1 AND n.gate = g.gate"
            " ORDER BY n.version DESC, n.gate DESC, n.seq DESC LIMIT 1)), 0)"
            " FROM (SELECT 0::bigint AS gate UNION ALL SELECT id FROM selectunder.types"
            " WHERE version = $1 AND lazy <> 0) g");
        query.Bind(_Version);
        ZEMPGResult result;
        if (!Query(query, result) || result.Rows() != 1) return false;
        stored = result.Int(0, 0);
        return true;
      });
  if (!read) {
    oError = Problem();
    return false;
  }
  // A session sizes its tables by these numbers before it reads a row.
  if (!ParseNodeCount(found, text, oNodeCount) || oNodeCount > stored) {
    oError = Problem("the structure is damaged (the node count is missing or wrong)");
    return false;
  }
  if (oMaxObjectId < 0 || oMaxObjectId >= std::numeric_limits<std::uint32_t>::max()) {
    oError = Problem("the structure is damaged (object ids out of range)");
    return false;
  }
  return true;
}

// The rows of one whole read by gate (`pGate` binds $2) or of the version's every gate.
template <class Row>
bool ZEMPLMPostgresRepository::ReadRows(const char* sql, const std::int64_t* pGate,
                                        const std::function<void(const Row&)>& visit) {
  return Read([&](bool& oGave) {
    ZEMPGStatement query(sql);
    query.Bind(_Version);
    if (pGate) query.Bind(*pGate);
    return Stream(query, Rows(visit, oGave));
  });
}

bool ZEMPLMPostgresRepository::ForEachNode(std::int64_t gate,
                                           const std::function<void(const NodeRow&)>& visit) {
  return ReadRows(
      "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM "
      "selectunder.nodes"
      " WHERE version = $1 AND gate = $2 ORDER BY gate, seq",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachNodeExcept(std::int64_t gate,
                                                 const std::function<void(const NodeRow&)>& visit) {
  return ReadRows(
      "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM "
      "selectunder.nodes"
      " WHERE version = $1 AND gate <> $2 ORDER BY gate, seq",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) {
  return ReadRows(
      "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM "
      "selectunder.nodes"
      " WHERE version = $1 ORDER BY seq",
      nullptr, visit);
}

bool ZEMPLMPostgresRepository::ForEachObject(std::int64_t gate,
                                             const std::function<void(const ObjectRow&)>& visit) {
  return ReadRows(
      "SELECT gate, id, type, key FROM selectunder.objects WHERE version = $1 AND gate = $2 "
      "ORDER BY gate, id",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachObjectExcept(
    std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) {
  return ReadRows(
      "SELECT gate, id, type, key FROM selectunder.objects WHERE version = $1 AND gate <> $2 "
      "ORDER BY gate, id",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachObjectAll(
    const std::function<void(const ObjectRow&)>& visit) {
  return ReadRows(
      "SELECT gate, id, type, key FROM selectunder.objects WHERE version = $1 ORDER BY id", nullptr,
      visit);
}

bool ZEMPLMPostgresRepository::ForEachValue(std::int64_t gate,
                                            const std::function<void(const ValueRow&)>& visit) {
  return ReadRows(
      "SELECT gate, object, attribute, value FROM selectunder.object_values WHERE version = $1 "
      "AND gate = $2"
      " ORDER BY gate, object, attribute",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachValueExcept(
    std::int64_t gate, const std::function<void(const ValueRow&)>& visit) {
  return ReadRows(
      "SELECT gate, object, attribute, value FROM selectunder.object_values WHERE version = $1 "
      "AND gate <> $2"
      " ORDER BY gate, object, attribute",
      &gate, visit);
}

bool ZEMPLMPostgresRepository::ForEachValueAll(const std::function<void(const ValueRow&)>& visit) {
  return ReadRows(
      "SELECT gate, object, attribute, value FROM selectunder.object_values WHERE version = $1"
      " ORDER BY gate, object, attribute",
      nullptr, visit);
}

bool ZEMPLMPostgresRepository::ReadObject(std::int64_t id,
                                          const std::function<void(const ObjectRow&)>& visitObject,
                                          const std::function<void(const ValueRow&)>& visitValue) {
  bool found = false;
  if (ReadObjectAhead(id, visitObject, visitValue, found)) return found;
  const bool read = Read([&](bool& oGave) {
    // The object and its values in one round trip (an object without values gives one row
    // with nulls for them).
    ZEMPGStatement query(
        "SELECT o.gate, o.id, o.type, o.key, v.attribute, v.value FROM selectunder.objects o"
        " LEFT JOIN selectunder.object_values v"
        " ON v.version = o.version AND v.gate = o.gate AND v.object = o.id"
        " WHERE o.version = $1 AND o.id = $2 ORDER BY v.attribute");
    query.Prepared("su_object").Bind(_Version).Bind(id);
    ZEMPGResult result;
    if (!Query(query, result)) return false;
    for (int i = 0; i < result.Rows(); ++i) {
      if (i == 0) {
        ObjectRow row;
        row.Gate = result.Int(0, 0);
        ::Read(result, 0, 1, row);
        found = oGave = true;
        Given(row.Id);
        visitObject(row);
      }
      if (result.IsNull(i, 4)) continue;
      ValueRow value;
      value.Gate = result.Int(i, 0);
      value.Object = result.Int(i, 1);
      value.Attribute = result.Int(i, 4);
      value.Value = result.Text(i, 5);
      visitValue(value);
    }
    return true;
  });
  return read && found;
}

int ZEMPLMPostgresRepository::ChangeSocket() const { return _Listener.Socket(); }

bool ZEMPLMPostgresRepository::TakeChange() {
  if (!_Reader.IsOpen() || _Creating) return false;
  PGconn* conn = _Listener.Get();
  // A listener whose server went away would stay readable for ever: it is let go, and a
  // new one listens as soon as the server answers again (ChangeSocket then gives its
  // socket, -1 until then). What was replaced meanwhile told no one: the stored version
  // says it.
  if (conn && (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD)) {
    _Listener.Close();
    conn = nullptr;
  }
  if (!conn) {
    if (!Listen()) return false;
    ZEMPGStatement find("SELECT version FROM selectunder.structures WHERE name = $1");
    find.Bind(_Structure);
    ZEMPGResult found = _Listener.Run(find);
    return found.IsOk() && (found.Rows() != 1 || found.Int(0, 0) != _Version);
  }
  bool replaced = false;
  while (PGnotify* notice = PQnotifies(conn)) {
    if (notice->extra && _Structure == notice->extra) replaced = true;
    PQfreemem(notice);
  }
  return replaced;
}

bool ZEMPLMPostgresRepository::HasChildIndex() {
  if (_ChildIndex < 0) {
    bool found = false;
    const bool read = Read([&](bool&) {
      ZEMPGStatement query(
          "SELECT 1 FROM pg_catalog.pg_indexes WHERE schemaname = 'selectunder'"
          " AND tablename = 'nodes' AND indexname = 'nodes_by_parent'");
      ZEMPGResult result;
      if (!Query(query, result)) return false;
      found = result.Rows() == 1;
      return true;
    });
    // A failed look is asked again next time rather than taken as "no index".
    if (!read) return false;
    _ChildIndex = found ? 1 : 0;
  }
  return _ChildIndex == 1;
}

// The by-branch reads come in pages (Paged), each page after the last key of the one before.
bool ZEMPLMPostgresRepository::ForEachChild(std::int64_t gate, std::int64_t parent,
                                            const std::function<void(const NodeRow&)>& visit) {
  // A session asks for the objects of the children one by one next: once a helper is
  // open (a walk read a subtree before), they are sent ahead on the first in one statement.
  std::vector<std::int64_t> named;
  bool all = true;
  const std::function<void(const NodeRow&)> keep = NotingObjects(named, all, visit);
  const bool read = Read([&](bool& oGave) {
    named.clear();
    all = true;
    return Paged(
        [&](const ZEMPGResult* pLast) {
          if (!pLast) {
            ZEMPGStatement first(
                "SELECT seq, parent, kind, label, key, flags, first, second, target FROM "
                "selectunder.nodes WHERE version = $1 AND gate = $2 AND parent = $3"
                " ORDER BY seq LIMIT $4");
            first.Prepared("su_children")
                .TextResults()
                .Bind(_Version)
                .Bind(gate)
                .Bind(parent)
                .Bind(_PageRows);
            return first;
          }
          ZEMPGStatement next(
              "SELECT seq, parent, kind, label, key, flags, first, second, target FROM "
              "selectunder.nodes WHERE version = $1 AND gate = $2 AND parent = $3 AND seq > $4"
              " ORDER BY seq LIMIT $5");
          next.Prepared("su_children_after")
              .TextResults()
              .Bind(_Version)
              .Bind(gate)
              .Bind(parent)
              .Bind(pLast->Int(pLast->Rows() - 1, 0))
              .Bind(_PageRows);
          return next;
        },
        RowsOf(gate, keep, oGave));
  });
  if (read && all && Usable(1)) {
    ForgetObjectsAhead();
    const ZEMPGStatement objects = ObjectsNamed(named, 1, 0);
    if (named.empty()) return true;
    if (On(1).Send({&objects})) {
      _ObjectsAhead = std::move(named);
      _ObjectsOn = 1;
    } else {
      LetHelperGo(1);
    }
  }
  return read;
}

// A range of positions is asked for with the child counts of the same parents (what a
// session holds the range against), and a range of objects with their values: each in
// parts on the reader and the helpers in turn, so that several backends of the server read
// at once and the client works on one part's rows while the next come.
bool ZEMPLMPostgresRepository::ForEachNodeIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                                             const std::function<void(const NodeRow&)>& visit) {
  // The objects the rows name: those not in the range of objects asked for next are likely
  // asked for one by one after it.
  _Named.clear();
  bool named = true;
  const std::function<void(const NodeRow&)> keep = NotingObjects(_Named, named, visit);
  const bool read = Read([&](bool& oGave) {
    _Named.clear();
    named = true;
    return ReadInParts([&](std::int64_t a, std::int64_t b,
                           const ZEMPGResult* pLast) { return NodesPage(gate, a, b, pLast); },
                       from, to, Ahead{"counts", gate, from - 1, to, {}, 0},
                       [&](std::int64_t a, std::int64_t b, const ZEMPGResult* pLast) {
                         return CountsPage(gate, a, b, pLast);
                       },
                       RowsOf(gate, keep, oGave));
  });
  if (!read || !named) _Named.clear();
  return read;
}

bool ZEMPLMPostgresRepository::ForEachObjectIn(std::int64_t gate, std::int64_t from,
                                               std::int64_t to,
                                               const std::function<void(const ObjectRow&)>& visit) {
  // The objects the last range of positions named outside this range, sent behind it on
  // the helper in one statement (those the session holds already come for nothing).
  std::vector<std::int64_t> named;
  named.swap(_Named);
  const ZEMPGStatement objects = ObjectsNamed(named, from, to);
  const std::function<void(const ObjectRow&)> given = [this, &visit](const ObjectRow& row) {
    Given(row.Id);
    visit(row);
  };
  const bool read = Read([&](bool& oGave) {
    return ReadInParts([&](std::int64_t a, std::int64_t b,
                           const ZEMPGResult* pLast) { return ObjectsPage(gate, a, b, pLast); },
                       from, to, Ahead{"values", gate, from, to, {}, 0},
                       [&](std::int64_t a, std::int64_t b, const ZEMPGResult* pLast) {
                         return ValuesPage(gate, a, b, pLast);
                       },
                       RowsOf(gate, given, oGave), named.empty() ? nullptr : &objects);
  });
  if (read && _ObjectsOn) _ObjectsAhead = std::move(named);
  return read;
}

bool ZEMPLMPostgresRepository::ForEachValueIn(std::int64_t gate, std::int64_t from,
                                              std::int64_t to,
                                              const std::function<void(const ValueRow&)>& visit) {
  return Read([&](bool& oGave) {
    return ReadAhead([&](std::int64_t a, std::int64_t b,
                         const ZEMPGResult* pLast) { return ValuesPage(gate, a, b, pLast); },
                     Ahead{"values", gate, from, to, {}, 0}, RowsOf(gate, visit, oGave));
  });
}

bool ZEMPLMPostgresRepository::ForEachChildCount(
    std::int64_t gate, std::int64_t from, std::int64_t to,
    const std::function<void(std::int64_t parent, std::int64_t count)>& visit) {
  return Read([&](bool& oGave) {
    return ReadAhead([&](std::int64_t a, std::int64_t b,
                         const ZEMPGResult* pLast) { return CountsPage(gate, a, b, pLast); },
                     Ahead{"counts", gate, from, to, {}, 0},
                     [&](const ZEMPGResult& r, int i) {
                       oGave = true;
                       visit(r.Int(i, 0), r.Int(i, 1));
                     });
  });
}

void ZEMPLMPostgresRepository::Given(std::int64_t id) {
  if (id < 0 || id >= std::numeric_limits<std::uint32_t>::max()) return;
  const std::size_t word = static_cast<std::size_t>(id) / 64;
  if (word >= _Given.size()) _Given.resize(std::max(word + 1, _Given.size() * 2));
  _Given[word] |= std::uint64_t{1} << (id % 64);
}

bool ZEMPLMPostgresRepository::WasGiven(std::int64_t id) const {
  const std::size_t word = static_cast<std::size_t>(id) / 64;
  return id >= 0 && word < _Given.size() && (_Given[word] >> (id % 64) & 1) != 0;
}

ZEMPGStatement ZEMPLMPostgresRepository::ObjectsNamed(std::vector<std::int64_t>& ioIds,
                                                      std::int64_t exceptFrom,
                                                      std::int64_t exceptTo) const {
  std::sort(ioIds.begin(), ioIds.end());
  ioIds.erase(std::unique(ioIds.begin(), ioIds.end()), ioIds.end());
  ioIds.erase(std::remove_if(ioIds.begin(), ioIds.end(),
                             [&](std::int64_t id) {
                               return (id >= exceptFrom && id <= exceptTo) || WasGiven(id);
                             }),
              ioIds.end());
  // The ids as one array parameter.
  std::string list = "{";
  for (std::int64_t id : ioIds) list += (list.size() > 1 ? "," : "") + std::to_string(id);
  list += "}";
  ZEMPGStatement objects(
      "SELECT o.id, o.gate, o.type, o.key, v.attribute, v.value FROM selectunder.objects o"
      " LEFT JOIN selectunder.object_values v"
      " ON v.version = o.version AND v.gate = o.gate AND v.object = o.id"
      " WHERE o.version = $1 AND o.id = ANY($2::bigint[]) ORDER BY o.id, v.attribute");
  objects.Prepared("su_objects_named").TextResults().Bind(_Version).Bind(std::string_view(list));
  return objects;
}

ZEMPGStatement ZEMPLMPostgresRepository::KeyedPage(const char* sql, const char* name,
                                                   std::int64_t gate, std::int64_t from,
                                                   std::int64_t to,
                                                   const ZEMPGResult* pLast) const {
  ZEMPGStatement query(sql);
  query.Prepared(name)
      .TextResults()
      .Bind(_Version)
      .Bind(gate)
      .Bind(pLast ? pLast->Int(pLast->Rows() - 1, 0) + 1 : from)
      .Bind(to)
      .Bind(_PageRows);
  return query;
}

ZEMPGStatement ZEMPLMPostgresRepository::NodesPage(std::int64_t gate, std::int64_t from,
                                                   std::int64_t to,
                                                   const ZEMPGResult* pLast) const {
  return KeyedPage(
      "SELECT seq, parent, kind, label, key, flags, first, second, target FROM "
      "selectunder.nodes WHERE version = $1 AND gate = $2 AND seq BETWEEN $3 AND $4"
      " ORDER BY gate, seq LIMIT $5",
      "su_nodes_in", gate, from, to, pLast);
}

ZEMPGStatement ZEMPLMPostgresRepository::ObjectsPage(std::int64_t gate, std::int64_t from,
                                                     std::int64_t to,
                                                     const ZEMPGResult* pLast) const {
  return KeyedPage(
      "SELECT id, type, key FROM selectunder.objects WHERE version = $1 AND gate = $2"
      " AND id BETWEEN $3 AND $4 ORDER BY gate, id LIMIT $5",
      "su_objects_in", gate, from, to, pLast);
}

ZEMPGStatement ZEMPLMPostgresRepository::ValuesPage(std::int64_t gate, std::int64_t from,
                                                    std::int64_t to,
                                                    const ZEMPGResult* pLast) const {
  if (!pLast)
    return KeyedPage(
        "SELECT object, attribute, value FROM selectunder.object_values"
        " WHERE version = $1 AND gate = $2 AND object BETWEEN $3 AND $4"
        " ORDER BY gate, object, attribute LIMIT $5",
        "su_values_in", gate, from, to, nullptr);
  // An object's values may span two pages: the next one starts after the last key.
  ZEMPGStatement next(
      "SELECT object, attribute, value FROM selectunder.object_values"
      " WHERE version = $1 AND gate = $2 AND (object, attribute) > ($3, $4) AND object <= $5"
      " ORDER BY gate, object, attribute LIMIT $6");
  const int last = pLast->Rows() - 1;
  next.Prepared("su_values_after")
      .TextResults()
      .Bind(_Version)
      .Bind(gate)
      .Bind(pLast->Int(last, 0))
      .Bind(pLast->Int(last, 1))
      .Bind(to)
      .Bind(_PageRows);
  return next;
}

ZEMPGStatement ZEMPLMPostgresRepository::CountsPage(std::int64_t gate, std::int64_t from,
                                                    std::int64_t to,
                                                    const ZEMPGResult* pLast) const {
  return KeyedPage(
      "SELECT parent, count(*) FROM selectunder.nodes WHERE version = $1 AND gate = $2"
      " AND parent BETWEEN $3 AND $4 GROUP BY parent ORDER BY parent LIMIT $5",
      "su_child_counts", gate, from, to, pLast);
}

bool ZEMPLMPostgresRepository::ReadNode(std::int64_t gate, std::int64_t seq,
                                        const std::function<void(const NodeRow&)>& visit,
                                        bool& oFound) {
  oFound = false;
  return Read([&](bool& oGave) {
    ZEMPGStatement query(
        "SELECT seq, parent, kind, label, key, flags, first, second, target FROM "
        "selectunder.nodes WHERE version = $1 AND gate = $2 AND seq = $3");
    query.Prepared("su_node").Bind(_Version).Bind(gate).Bind(seq);
    ZEMPGResult result;
    if (!Query(query, result)) return false;
    if (result.Rows() > 0) {
      NodeRow row;
      row.Gate = gate;
      ::Read(result, 0, 0, row);
      oFound = oGave = true;
      visit(row);
    }
    return true;
  });
}

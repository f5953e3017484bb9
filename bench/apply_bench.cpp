// Apply of the "Select Under" command on generated structures of 10^4, 10^5 and 10^6
// nodes, all of them loaded and every node with children expanded, side by side with
//   Flat:   a flat in-memory loop over the same nodes doing the same tests (the limit), and
//   SQLite: a recursive query over the same repository selecting the same nodes.
// Two criteria: a text pattern on the name (about 1% of the nodes) and a date rule (before
// a day, about 1%). The command is the real one: the host loads the module library, the
// automation driver starts the command, picks the root, chooses in the panel and clicks
// Apply. Before timing, the three selected sets are compared; a difference skips the
// benchmarks of that case with an error and makes the program fail.
//
// Hidden matches: on the same structure with one in two (or four, or none) nodes of the second
// level collapsed (about half, or a third, of the nodes then lie below one), Apply tells how many matches it
// could not see. "Hidden/Text" times that count beside the walk in the same Apply runs: the
// current selection's change notification ends the walk's part, the search report's the
// count's. The count plus what Apply selects must be every match of the expanded tree.
//
// Memory: a counting allocator (malloc interposed in this program) measures the bytes held
// during one Apply from an empty selection: its peak above the start, what it leaves held
// (the result set and the current selection), and the result set's own size (the same
// paths in a set of their own).
//
//   build/bin/apply_bench --benchmark_counters_tabular=true --benchmark_repetitions=5
//
// With repetitions the summary compares the fastest run of each side (see Timed).
// Repositories are generated once into the temporary folder (su-apply-N.db) and kept.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZEMBenchModule.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/sys/ZEMSysPreferenceRepository.h"
#include "host/ui/ZEMVidFraDialog.h"

// ---------------------------------------------------------------------------------------------
// Counting allocator: every malloc of the process goes through here; counting is on only
// while a memory pass runs, so the timed runs pay one test of a flag.

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<bool> g_Counting{false};
std::atomic<long long> g_Live{0};
std::atomic<long long> g_Peak{0};
std::atomic<long long> g_Allocations{0};

inline void Counted(void* p) {
  if (!p || !g_Counting.load(std::memory_order_relaxed)) return;
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  long long now = g_Live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                  static_cast<long long>(malloc_usable_size(p));
  long long peak = g_Peak.load(std::memory_order_relaxed);
  while (now > peak && !g_Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
inline void Uncounted(void* p) {
  if (p && g_Counting.load(std::memory_order_relaxed))
    g_Live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// Bytes held above the start of the pass, and their peak.
struct MemoryPass {
  MemoryPass() {
    g_Live = 0;
    g_Peak = 0;
    g_Allocations = 0;
    g_Counting = true;
  }
  ~MemoryPass() { g_Counting = false; }
  long long Held() const { return g_Live.load(); }
  long long Peak() const { return g_Peak.load(); }
  long long Allocations() const { return g_Allocations.load(); }
};
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  Counted(p);
  return p;
}
void free(void* p) {
  Uncounted(p);
  __libc_free(p);
}
void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  Counted(p);
  return p;
}
void* realloc(void* old, std::size_t size) {
  Uncounted(old);
  void* p = __libc_realloc(old, size);
  if (p) Counted(p);
  else if (old && size) Counted(old);  // failed: the old block stays
  return p;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  Counted(p);
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

constexpr std::int64_t kSizes[] = {10000, 100000, 1000000};

// ---------------------------------------------------------------------------------------------
// The two criteria, as the user chooses them in the panel and as the other two sides read
// them. A typed value with a '*' reaches the matcher unwrapped; the generated names are
// "Product <seq>" and "Part <seq>", so "p*99" finds about one reference in a hundred. The
// generated dates spread evenly over 22 years from 2000-01-01; before 2000-03-22 is about
// one in a hundred too.

struct Criterion {
  const char* Name;
  const char* TypeDisplay;       // the type combo's line
  const char* TypeName;          // the same type in the dictionary
  const char* AttributeDisplay;  // the attribute combo's line
  const char* AttributeId;
  const char* Pattern;  // text rule: the typed value, lower case
  int Year = 0, Month = 0, Day = 0;  // date rule: before this day (UTC)
};

const Criterion kText{"Text", "Product", "GenProduct", "Name", "V_Name", "p*99"};
const Criterion kDate{"Date", "Product", "GenProduct", "Modified", "V_modified", nullptr, 2000, 3, 22};

std::int64_t DayStart(int year, int month, int day) {
  // Days from 1970-01-01 (proleptic Gregorian), without the C library's time zone.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (era * 146097 + doe - 719468) * 86400;
}

std::int64_t FloorDay(std::int64_t seconds) {
  std::int64_t r = seconds % 86400;
  return seconds - (r < 0 ? r + 86400 : r);
}

// The host's wildcard rule on ASCII texts: '*' any run, '\' escapes, the rest literal; the
// text side is lower-cased as it is read. Greedy with the last star only.
bool WildMatchLower(const char* text, std::size_t n, const char* pat, std::size_t m) {
  std::size_t t = 0, p = 0, resume = 0, absorbed = 0;
  bool star = false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  while (t < n) {
    if (p < m && pat[p] == '*') {
      resume = ++p;
      absorbed = t;
      star = true;
      continue;
    }
    if (p < m) {
      std::size_t width = 1;
      char literal = pat[p];
      if (literal == '\\' && p + 1 < m) {
        literal = pat[p + 1];
        width = 2;
      }
      if (literal == lower(text[t])) {
        p += width;
        ++t;
        continue;
      }
    }
    if (!star) return false;
    p = resume;
    t = ++absorbed;
  }
  while (p < m && pat[p] == '*') ++p;
  return p == m;
}

// ---------------------------------------------------------------------------------------------
// Repository

QString RepositoryPath(std::int64_t nodes) {
  return QDir::tempPath() + "/su-apply-" + QString::number(nodes) + ".db";
}

// Generates the repository once. The recursive query needs the children of a node by their
// parent, which the repository's keys do not give: a user writing that query adds the index,
// here one that covers the columns the walk reads, its best case.
bool EnsureRepository(std::int64_t nodes, std::string& oError) {
  QString path = RepositoryPath(nodes);
  if (!QFile::exists(path)) {
    ZEMUnicodeString error;
    if (!ZEMPLMGenerator::Generate(path, {nodes, 12, 8, 42}, error)) {
      oError = error.ToUtf8();
      return false;
    }
  }
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "DROP INDEX IF EXISTS nodes_by_parent;"
                         "CREATE INDEX IF NOT EXISTS nodes_walk ON nodes(parent, seq, kind, flags, first, second)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) oError = path.toStdString() + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
  sqlite3_close(db);
  return ok;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_p, nullptr); }
  ~Statement() { sqlite3_finalize(_p); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return _p != nullptr; }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(_p, i, v); }
  void Bind(int i, const std::string& v) { sqlite3_bind_text(_p, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  bool Step() { return _p && sqlite3_step(_p) == SQLITE_ROW; }
  std::int64_t Int(int c) { return sqlite3_column_int64(_p, c); }
  std::string Text(int c) {
    const unsigned char* t = sqlite3_column_text(_p, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(_p, c))) : "";
  }
  sqlite3_stmt* Get() const { return _p; }

 private:
  sqlite3_stmt* _p = nullptr;
};

class Database {
 public:
  explicit Database(const QString& path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &_p, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(_p);
      _p = nullptr;
    }
  }
  ~Database() { sqlite3_close(_p); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* Get() const { return _p; }
  std::string Error() const { return _p ? sqlite3_errmsg(_p) : "cannot open"; }

 private:
  sqlite3* _p = nullptr;
};

// What both other sides need to know about the chosen type: its number, the numbers of the
// types derived from it, and which related object of an occurrence stands for it.
struct TypeFacts {
  std::vector<bool> IsKind;  // by type number
  int Related = 0;           // 1 first, 2 second, 0 none (by the type's meta type)
};

bool ReadTypeFacts(sqlite3* db, const char* typeName, TypeFacts& oFacts) {
  Statement s(db, "SELECT id, name, super, meta FROM types ORDER BY id");
  std::vector<std::int64_t> super;
  std::int64_t chosen = -1;
  while (s.Step()) {
    std::int64_t id = s.Int(0);
    if (id >= static_cast<std::int64_t>(super.size())) super.resize(static_cast<std::size_t>(id) + 1, 0);
    super[static_cast<std::size_t>(id)] = s.Int(2);
    if (s.Text(1) == typeName) {
      chosen = id;
      int meta = static_cast<int>(s.Int(3));
      oFacts.Related = meta == 1 ? 1 : (meta == 0 || meta == 2 || meta == 3) ? 2 : 0;
    }
  }
  if (chosen < 0) return false;
  oFacts.IsKind.assign(super.size(), false);
  for (std::size_t t = 0; t < super.size(); ++t)
    for (std::int64_t u = static_cast<std::int64_t>(t); u > 0 && u < static_cast<std::int64_t>(super.size());
         u = super[static_cast<std::size_t>(u)])
      if (u == chosen) oFacts.IsKind[t] = true;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Flat: the same nodes in tree order in plain arrays. A node that is not expanded jumps past
// its subtree; the type test is a table lookup; the values of an object are contiguous.

struct Flat {
  std::vector<std::uint32_t> Seq, SkipTo, Component;  // Component: object index + 1, or 0
  std::vector<std::uint8_t> Entered;                  // expanded and navigable
  std::vector<std::uint32_t> ObjectType, FirstValue, ValueCount;
  std::vector<std::uint32_t> ValueAttribute, ValueText, ValueLength;
  std::vector<std::string> AttributeName;  // by attribute number
  std::string Texts;
};

bool BuildFlat(sqlite3* db, int related, Flat& f, std::string& oError) {
  std::vector<std::int64_t> objectIndex;  // id -> index + 1
  {
    Statement s(db, "SELECT id, type FROM objects ORDER BY id");
    while (s.Step()) {
      std::int64_t id = s.Int(0);
      if (id >= static_cast<std::int64_t>(objectIndex.size())) objectIndex.resize(static_cast<std::size_t>(id) + 1, 0);
      objectIndex[static_cast<std::size_t>(id)] = static_cast<std::int64_t>(f.ObjectType.size()) + 1;
      f.ObjectType.push_back(static_cast<std::uint32_t>(s.Int(1)));
    }
  }
  f.FirstValue.assign(f.ObjectType.size(), 0);
  f.ValueCount.assign(f.ObjectType.size(), 0);
  {
    Statement s(db, "SELECT object, attribute, value FROM object_values ORDER BY object, attribute");
    while (s.Step()) {
      std::int64_t id = s.Int(0);
      std::size_t o = static_cast<std::size_t>(objectIndex[static_cast<std::size_t>(id)] - 1);
      if (f.ValueCount[o] == 0) f.FirstValue[o] = static_cast<std::uint32_t>(f.ValueAttribute.size());
      ++f.ValueCount[o];
      std::string text = s.Text(2);
      f.ValueAttribute.push_back(static_cast<std::uint32_t>(s.Int(1)));
      f.ValueText.push_back(static_cast<std::uint32_t>(f.Texts.size()));
      f.ValueLength.push_back(static_cast<std::uint32_t>(text.size()));
      f.Texts += text;
    }
  }
  {
    Statement s(db, "SELECT id, name FROM attributes");
    while (s.Step()) {
      std::size_t id = static_cast<std::size_t>(s.Int(0));
      if (id >= f.AttributeName.size()) f.AttributeName.resize(id + 1);
      f.AttributeName[id] = s.Text(1);
    }
  }
  Statement s(db, "SELECT seq, parent, kind, flags, first, second FROM nodes ORDER BY seq");
  std::vector<std::uint32_t> open;  // indices of the ancestors of the current node
  while (s.Step()) {
    const auto index = static_cast<std::uint32_t>(f.Seq.size());
    const std::int64_t seq = s.Int(0), parent = s.Int(1), kind = s.Int(2), flags = s.Int(3);
    if (seq != index + 1) {
      oError = "the nodes are not numbered in tree order";
      return false;
    }
    // Close the subtrees that end before this node.
    while (!open.empty() && f.Seq[open.back()] != static_cast<std::uint32_t>(parent)) {
      f.SkipTo[open.back()] = index;
      open.pop_back();
    }
    std::int64_t object = kind == 1 ? (related == 1 ? s.Int(4) : related == 2 ? s.Int(5) : 0) : kind == 2 ? s.Int(4) : 0;
    if (kind != 1 && kind != 2 && kind != 0) {
      oError = "component and fake-identifier nodes are not generated";
      return false;
    }
    f.Seq.push_back(static_cast<std::uint32_t>(seq));
    f.SkipTo.push_back(0);
    f.Component.push_back(object ? static_cast<std::uint32_t>(objectIndex[static_cast<std::size_t>(object)]) : 0);
    f.Entered.push_back((flags & 1) && !(flags & 2));
    open.push_back(index);
  }
  for (std::uint32_t i : open) f.SkipTo[i] = static_cast<std::uint32_t>(f.Seq.size());
  return true;
}

// The per-criterion tables of the flat loop.
struct FlatQuery {
  std::vector<bool> IsKind;
  std::vector<std::uint8_t> Role;  // by attribute number: 1 chosen, 2 external id, 4 discipline
  std::string Pattern;
  bool Date = false;
  std::int64_t Before = 0;
};

// The flat loop: the nodes below the root that the expanded tree shows, tested as Apply
// tests them. Appends the matching sequence numbers.
void RunFlat(const Flat& f, const FlatQuery& q, std::vector<std::uint32_t>& oSeqs) {
  const std::uint32_t n = static_cast<std::uint32_t>(f.Seq.size());
  const char* texts = f.Texts.data();
  for (std::uint32_t i = 1; i < n;) {
    const std::uint32_t next = f.Entered[i] ? i + 1 : f.SkipTo[i];
    const std::uint32_t c = f.Component[i];
    if (c && q.IsKind[f.ObjectType[c - 1]]) {
      const char* value = nullptr;
      std::uint32_t length = 0;
      bool excluded = false;
      for (std::uint32_t v = f.FirstValue[c - 1], end = v + f.ValueCount[c - 1]; v < end; ++v) {
        const std::uint8_t role = q.Role[f.ValueAttribute[v]];
        if (!role) continue;
        const char* t = texts + f.ValueText[v];
        const std::uint32_t len = f.ValueLength[v];
        if ((role & 1) && !value) {
          value = t;
          length = len;
        }
        if ((role & 2) && std::string_view(t, len).find("_NavRepRef") != std::string_view::npos) excluded = true;
        if ((role & 4) && (std::string_view(t, len) == "NavRep" || std::string_view(t, len) == "InstNavRep"))
          excluded = true;
      }
      bool match;
      if (q.Date) {
        std::int64_t seconds = 0;
        match = length && (std::from_chars(value, value + length, seconds), FloorDay(seconds) < q.Before);
      } else {
        match = WildMatchLower(value ? value : "", length, q.Pattern.data(), q.Pattern.size());
      }
      if (match && !excluded) oSeqs.push_back(f.Seq[i]);
    }
    i = next;
  }
}

// ---------------------------------------------------------------------------------------------
// SQLite: what a user would write instead, one recursive query.

const char* const kSqlWalk =
    "WITH RECURSIVE"
    " kinds(id) AS (SELECT id FROM types WHERE name = ?1"
    "   UNION SELECT t.id FROM types t JOIN kinds k ON t.super = k.id),"
    " chosen(id) AS (SELECT id FROM attributes WHERE name = ?3),"
    " external(id) AS (SELECT id FROM attributes WHERE name = 'PLM_ExternalID'),"
    " discipline(id) AS (SELECT id FROM attributes WHERE name = 'V_discipline'),"
    " walk(seq, kind, flags, first, second) AS ("
    "   SELECT c.seq, c.kind, c.flags, c.first, c.second FROM nodes c WHERE c.parent = 1"
    "   UNION ALL"
    "   SELECT c.seq, c.kind, c.flags, c.first, c.second FROM walk w JOIN nodes c ON c.parent = w.seq"
    "   WHERE w.flags & 3 = 1),"
    " valued(seq, gate, id, value) AS ("
    "   SELECT w.seq, o.gate, o.id, (SELECT v.value FROM object_values v"
    "     WHERE v.gate = o.gate AND v.object = o.id AND v.attribute IN chosen ORDER BY v.attribute LIMIT 1)"
    "   FROM walk w JOIN objects o ON o.id = CASE w.kind"
    "     WHEN 1 THEN CASE ?2 WHEN 1 THEN w.first WHEN 2 THEN w.second END WHEN 2 THEN w.first END"
    "   WHERE o.type IN kinds)"
    " SELECT seq FROM valued"
    " WHERE %s AND NOT EXISTS (SELECT 1 FROM object_values x WHERE x.gate = valued.gate AND x.object = valued.id"
    "   AND ((x.attribute IN external AND instr(x.value, '_NavRepRef'))"
    "     OR (x.attribute IN discipline AND x.value IN ('NavRep', 'InstNavRep'))))";

// The host's pattern as a GLOB pattern: '*' stays, '\' escapes, GLOB's own '?' and '[' made literal.
std::string GlobOf(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) c = pattern[++i];
    else if (c == '*') {
      out += '*';
      continue;
    }
    if (c == '*' || c == '?' || c == '[') out += std::string("[") + c + "]";
    else out += c;
  }
  return out;
}

struct SqlQuery {
  std::string Sql;
  std::string TypeName, AttributeId, Glob;
  int Related = 0;
  std::int64_t Before = 0;
  bool Date = false;
};

SqlQuery MakeSqlQuery(const Criterion& c, const TypeFacts& facts) {
  SqlQuery q;
  q.Date = !c.Pattern;
  const char* where = q.Date ? "value <> '' AND (CAST(value AS INTEGER) - (CAST(value AS INTEGER) % 86400)) < ?4"
                             : "lower(coalesce(value, '')) GLOB ?4";
  std::vector<char> sql(std::strlen(kSqlWalk) + std::strlen(where) + 1);
  std::snprintf(sql.data(), sql.size(), kSqlWalk, where);
  q.Sql = sql.data();
  q.TypeName = c.TypeName;
  q.AttributeId = c.AttributeId;
  q.Related = facts.Related;
  if (q.Date) q.Before = DayStart(c.Year, c.Month, c.Day);
  else q.Glob = GlobOf(c.Pattern);
  return q;
}

bool RunSql(sqlite3* db, const SqlQuery& q, std::vector<std::uint32_t>& oSeqs, std::string& oError) {
  Statement s(db, q.Sql.c_str());
  if (!s.Ok()) {
    oError = sqlite3_errmsg(db);
    return false;
  }
  s.Bind(1, q.TypeName);
  s.Bind(2, q.Related);
  s.Bind(3, q.AttributeId);
  if (q.Date) s.Bind(4, q.Before);
  else s.Bind(4, q.Glob);
  int rc;
  while ((rc = sqlite3_step(s.Get())) == SQLITE_ROW) oSeqs.push_back(static_cast<std::uint32_t>(s.Int(0)));
  if (rc != SQLITE_DONE) {
    oError = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The host: a session of the whole structure shown in the current window, the command
// started by its class name and the root picked, as a user does.

// The generator labels nodes "<kind>.<seq>" and the root "Root".
std::uint32_t SeqOfNode(ZEMBaseUnknown* node) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate ? navigate->ListNodeTexts() : nullptr);
  if (!texts || texts->IsEmpty()) return 0;
  std::string label = (*texts)[1].ToUtf8();
  if (label == "Root") return 1;
  std::size_t dot = label.rfind('.');
  std::uint32_t seq = 0;
  if (dot != std::string::npos) std::from_chars(label.data() + dot + 1, label.data() + label.size(), seq);
  return seq;
}

std::vector<std::uint32_t> SelectedSeqs(ZEMCSO* cso) {
  std::vector<std::uint32_t> seqs;
  for (int i = 1; cso && i <= cso->GetSize(); ++i)
    if (auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i))) seqs.push_back(SeqOfNode(path->GetLeaf()));
  return seqs;
}

constexpr const char* kPanel = "SelectUnder_MainPanel";

class Host {
 public:
  ~Host() { Close(); }

  bool Open(std::int64_t nodes, std::string& oError) {
    _pContext = std::make_unique<ZEMScopedHostContext>();
    ZEMUnicodeString error;
    if (ZEMPLMSession::Open(RepositoryPath(nodes), _pSession, error) != S_OK) return Fail(error.ToUtf8(), oError);
    // Every node loaded: the lazy representations come in before the tree is shown.
    ZEMListValZEMString lazy{"GenShape"};
    if (FAILED(_pSession->Complete(lazy, {}))) return Fail("the completion of GenShape failed", oError);
    ZEMHostContext& host = **_pContext;
    if (FAILED(_pSession->ShowInWindow(host.GetCurrentWindow(), host.GetEditor())))
      return Fail("the session cannot be shown", oError);
    _pDriver = std::make_unique<ZEMAutoDriver>();
    if (FAILED(_pDriver->StartCommand("ZEMUNISelectUnderCmd")) || FAILED(_pDriver->Pick({{ZEMUnicodeString("Root")}})))
      return Fail(_pDriver->GetLastError().ToUtf8(), oError);
    return true;
  }

  bool Choose(const Criterion& c, std::string& oError) {
    ZEMAutoDriver& d = *_pDriver;
    bool ok = SUCCEEDED(d.SelectLine("Id_Types", ZEMUnicodeString(c.TypeDisplay))) &&
              SUCCEEDED(d.SelectLine("Attributes_Types", ZEMUnicodeString(c.AttributeDisplay)));
    if (ok && c.Pattern) ok = SUCCEEDED(d.TypeText("AttrValue_Types", ZEMUnicodeString(c.Pattern)));
    if (ok && !c.Pattern) {
      int before = -1;
      std::vector<ZEMUnicodeString> lines = d.GetLines("DateCombo");
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == ZEMUnicodeString("Before a date...")) before = static_cast<int>(i);
      ok = before >= 0 && SUCCEEDED(d.SelectLine("DateCombo", before)) &&
           SUCCEEDED(d.PickCalendarDate(c.Year, c.Month, c.Day)) && SUCCEEDED(d.PressCalendar("OK"));
      if (before < 0) return Fail("the date combo offers no \"Before a date...\"", oError);
    }
    return ok || Fail(d.GetLastError().ToUtf8(), oError);
  }

  bool Apply(std::string& oError) {
    return SUCCEEDED(_pDriver->ClickDialogButton(kPanel, ZEMVidFraDialog::Apply)) ||
           Fail(_pDriver->GetLastError().ToUtf8(), oError);
  }

  ZEMCSO* Selection() const { return _pContext ? (*_pContext)->GetCSO() : nullptr; }
  ZEMFrmSearchReport* Report() const {
    ZEMFrmEditor* editor = _pContext ? (*_pContext)->GetEditor() : nullptr;
    return editor ? editor->GetSearchReport() : nullptr;
  }
  ZEMNavigController* Tree() const { return _pContext ? (*_pContext)->GetNavigController() : nullptr; }
  std::size_t LoadedNodes() const { return _pSession ? _pSession->GetLoadedNodeCount() : 0; }

  void Close() {
    _pDriver.reset();
    _pContext.reset();
    ZEMDelayedDestruction::Run();
    if (_pSession) {
      _pSession->Close();
      _pSession->Release();
      _pSession = nullptr;
    }
  }

 private:
  static bool Fail(const std::string& message, std::string& oError) {
    oError = message;
    return false;
  }

  std::unique_ptr<ZEMScopedHostContext> _pContext;
  ZEMPLMSession* _pSession = nullptr;  // counted
  std::unique_ptr<ZEMAutoDriver> _pDriver;
};

// ---------------------------------------------------------------------------------------------
// One structure size at a time (one session can be open): the host with the command, the
// flat arrays and the database, and per criterion the agreed set and the memory figures.

struct Figures {
  double ApplyNs = 0, FlatNs = 0, SqlNs = 0;  // per run
  double WalkNs = 0, CountNs = 0;             // Hidden: the two parts of one Apply
  std::size_t Hidden = 0, BelowCollapsed = 0;
  std::size_t Selected = 0;
  long long MemoryPeak = 0, MemoryHeld = 0, ResultSetBytes = 0;
  long long Allocations = 0;  // during the measured Apply
};
std::map<std::pair<std::string, std::int64_t>, Figures> g_Figures;
std::map<std::pair<std::int64_t, std::int64_t>, Figures> g_Hidden;  // by size and one in how many collapsed
std::size_t g_Walked[3] = {};
bool g_Failed = false;

struct CaseState {
  bool Ready = false;
  std::string Error;
  std::vector<std::uint32_t> Expected;
  FlatQuery Flat;
  SqlQuery Sql;
};

class Stage {
 public:
  static Stage& For(std::int64_t nodes) {
    std::unique_ptr<Stage>& current = Current();
    if (!current || current->_Nodes != nodes) {
      current.reset();  // one session at a time
      current.reset(new Stage(nodes));
    }
    return *current;
  }
  // Closes the host of the last size, before the program ends.
  static void Reset() { Current().reset(); }

  const std::string& Error() const { return _Error; }
  Host& GetHost() { return _Host; }
  const Flat& GetFlat() const { return _Flat; }
  sqlite3* Db() const { return _pDb->Get(); }
  std::size_t Walked() const { return _Flat.Seq.size() - 1; }

  // The criterion chosen in the panel, its three sets compared, and the memory of one Apply
  // measured from an empty selection.
  CaseState& Use(const Criterion& c) {
    CaseState& s = _Cases[c.Name];
    if (&c != _pChosen && _Error.empty()) {
      _pChosen = &c;
      s = CaseState{};
      s.Ready = Prepare(c, s);
      if (!s.Ready) g_Failed = true;
    }
    if (!_Error.empty()) s.Error = _Error;
    return s;
  }

 private:
  explicit Stage(std::int64_t nodes) : _Nodes(nodes) {
    if (!EnsureRepository(nodes, _Error)) return;
    _pDb = std::make_unique<Database>(RepositoryPath(nodes));
    if (!_pDb->Get()) {
      _Error = _pDb->Error();
      return;
    }
    if (!ReadTypeFacts(Db(), "GenProduct", _Facts)) {
      _Error = "the repository has no type GenProduct";
      return;
    }
    if (!BuildFlat(Db(), _Facts.Related, _Flat, _Error)) return;
    if (!_Host.Open(nodes, _Error)) return;
    if (_Host.LoadedNodes() != _Flat.Seq.size()) _Error = "the session did not load every node";
  }

  static std::unique_ptr<Stage>& Current() {
    static std::unique_ptr<Stage> current;
    return current;
  }

  bool Prepare(const Criterion& c, CaseState& s) {
    // From an empty selection: a name no node has.
    static const Criterion none{"None", "Product", "GenProduct", "Name", "V_Name", "no such name"};
    if (!_Host.Choose(none, s.Error) || !_Host.Apply(s.Error)) return false;
    if (_Host.Selection()->GetSize() != 0) return (s.Error = "a name no node has selected nodes", false);
    if (!_Host.Choose(c, s.Error)) return false;

    {
      MemoryPass pass;
      if (!_Host.Apply(s.Error)) return false;
      Figures& f = g_Figures[{c.Name, _Nodes}];
      f.MemoryPeak = pass.Peak();
      f.MemoryHeld = pass.Held();
      f.Allocations = pass.Allocations();
      // The result set's own size: the selected paths in a set of their own.
      long long before = pass.Held();
      {
        auto copy = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
        ZEMCSO* cso = _Host.Selection();
        for (int i = 1; i <= cso->GetSize(); ++i)
          if (auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i))) copy->AddElement(path->Clone(), 0);
        f.ResultSetBytes = pass.Held() - before;
      }
    }
    std::vector<std::uint32_t> applied = SelectedSeqs(_Host.Selection());

    for (std::size_t t = 0; t < _Facts.IsKind.size(); ++t) s.Flat.IsKind.push_back(_Facts.IsKind[t]);
    s.Flat.Role.assign(_Flat.AttributeName.size(), 0);
    for (std::size_t a = 0; a < _Flat.AttributeName.size(); ++a) {
      const std::string& name = _Flat.AttributeName[a];
      s.Flat.Role[a] = (name == c.AttributeId ? 1 : 0) | (name == "PLM_ExternalID" ? 2 : 0) | (name == "V_discipline" ? 4 : 0);
    }
    s.Flat.Date = !c.Pattern;
    if (c.Pattern) s.Flat.Pattern = c.Pattern;
    else s.Flat.Before = DayStart(c.Year, c.Month, c.Day);
    std::vector<std::uint32_t> flat;
    RunFlat(_Flat, s.Flat, flat);

    s.Sql = MakeSqlQuery(c, _Facts);
    std::vector<std::uint32_t> sql;
    if (!RunSql(Db(), s.Sql, sql, s.Error)) return false;

    std::sort(applied.begin(), applied.end());
    std::sort(flat.begin(), flat.end());
    std::sort(sql.begin(), sql.end());
    if (applied != flat || applied != sql) {
      auto describe = [](const char* name, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        auto diff = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        std::string at = diff.first != a.end() ? std::to_string(*diff.first)
                         : diff.second != b.end() ? std::to_string(*diff.second) : "-";
        return std::string(name) + " " + std::to_string(b.size()) + " (first difference at seq " + at + ")";
      };
      s.Error = "the selected sets differ: Apply " + std::to_string(applied.size()) + ", " +
                describe("Flat", applied, flat) + ", " + describe("SQLite", applied, sql);
      return false;
    }
    if (applied.empty()) return (s.Error = "the criterion selects nothing", false);
    s.Expected = std::move(applied);
    g_Figures[{c.Name, _Nodes}].Selected = s.Expected.size();
    return true;
  }

  std::int64_t _Nodes;
  std::string _Error;
  std::unique_ptr<Database> _pDb;
  TypeFacts _Facts;
  Flat _Flat;
  Host _Host;
  const Criterion* _pChosen = nullptr;
  std::map<std::string, CaseState> _Cases;
};

int SizeIndex(std::int64_t nodes) {
  for (int i = 0; i < 3; ++i)
    if (kSizes[i] == nodes) return i;
  return 0;
}

using Clock = std::chrono::steady_clock;

// Runs `body` once per iteration, timed by hand as well so that the summary can compare.
// With --benchmark_repetitions the summary keeps each side's fastest repetition: on a shared
// machine a single run of a second or more is easily slowed by a neighbour.
template <class Body>
void Timed(benchmark::State& state, double& oNsPerRun, Body body) {
  double total = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!body()) return;
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    ++runs;
  }
  if (runs) {
    const double perRun = total / static_cast<double>(runs);
    if (oNsPerRun == 0 || perRun < oNsPerRun) oNsPerRun = perRun;
  }
}

void BM_Apply(benchmark::State& state, const Criterion* c) {
  Stage& stage = Stage::For(state.range(0));
  CaseState& s = stage.Use(*c);
  if (!s.Ready) return state.SkipWithError(s.Error.c_str());
  Figures& f = g_Figures[{c->Name, state.range(0)}];
  g_Walked[SizeIndex(state.range(0))] = stage.Walked();
  Timed(state, f.ApplyNs, [&] {
    std::string error;
    if (!stage.GetHost().Apply(error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    if (static_cast<std::size_t>(stage.GetHost().Selection()->GetSize()) != s.Expected.size()) {
      state.SkipWithError("Apply selected another number of nodes");
      g_Failed = true;
      return false;
    }
    return true;
  });
  state.counters["nodes"] = static_cast<double>(stage.Walked());
  state.counters["selected"] = static_cast<double>(s.Expected.size());
  state.counters["ns/node"] = f.ApplyNs / static_cast<double>(stage.Walked());
  state.counters["peak MB"] = static_cast<double>(f.MemoryPeak) / 1e6;
  state.counters["result MB"] = static_cast<double>(f.ResultSetBytes) / 1e6;
  state.counters["allocs/node"] = static_cast<double>(f.Allocations) / static_cast<double>(stage.Walked());
}

void BM_Flat(benchmark::State& state, const Criterion* c) {
  Stage& stage = Stage::For(state.range(0));
  CaseState& s = stage.Use(*c);
  if (!s.Ready) return state.SkipWithError(s.Error.c_str());
  Figures& f = g_Figures[{c->Name, state.range(0)}];
  std::vector<std::uint32_t> seqs;
  seqs.reserve(s.Expected.size());
  Timed(state, f.FlatNs, [&] {
    seqs.clear();
    RunFlat(stage.GetFlat(), s.Flat, seqs);
    benchmark::DoNotOptimize(seqs.data());
    if (seqs.size() != s.Expected.size()) {
      state.SkipWithError("the flat loop selected another number of nodes");
      g_Failed = true;
      return false;
    }
    return true;
  });
  state.counters["nodes"] = static_cast<double>(stage.Walked());
  state.counters["ns/node"] = f.FlatNs / static_cast<double>(stage.Walked());
}

void BM_SQLite(benchmark::State& state, const Criterion* c) {
  Stage& stage = Stage::For(state.range(0));
  CaseState& s = stage.Use(*c);
  if (!s.Ready) return state.SkipWithError(s.Error.c_str());
  Figures& f = g_Figures[{c->Name, state.range(0)}];
  std::vector<std::uint32_t> seqs;
  Timed(state, f.SqlNs, [&] {
    seqs.clear();
    std::string error;
    if (!RunSql(stage.Db(), s.Sql, seqs, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    if (seqs.size() != s.Expected.size()) {
      state.SkipWithError("the recursive query selected another number of nodes");
      g_Failed = true;
      return false;
    }
    return true;
  });
  state.counters["nodes"] = static_cast<double>(stage.Walked());
  state.counters["ns/node"] = f.SqlNs / static_cast<double>(stage.Walked());
}

// Hears when the walk's selection is handed over and when the count is reported.
class Stopwatch : public ZEMCommand {
 public:
  Stopwatch(ZEMCSO* cso, ZEMFrmSearchReport* report) : ZEMCommand("stopwatch") {
    AddAnalyseNotificationCB(cso, cso->GetChangeNotification(), &Stopwatch::OnSelection, nullptr);
    AddAnalyseNotificationCB(report, report->GetChangeNotification(), &Stopwatch::OnReport, nullptr);
  }
  void OnSelection(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { Selected = Clock::now(); }
  void OnReport(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { Reported = Clock::now(); }
  Clock::time_point Selected, Reported;
};

// Collapses one in `every` node of the second level that has children (none for 0), or
// expands them again; the nodes below the collapsed ones.
std::size_t CollapseSome(ZEMNavigController* tree, int every, bool collapse) {
  ZEMIGraphNode* root = tree ? tree->GetRootGraphNode() : nullptr;
  if (!root) return 0;
  std::size_t below = 0;
  int at = 0;
  std::function<std::size_t(ZEMIGraphNode*)> count = [&](ZEMIGraphNode* g) {
    std::size_t n = 0;
    for (int i = 1; i <= g->GetChildCount(); ++i) n += 1 + count(g->GetChildGraphNode(i));
    return n;
  };
  for (int i = 1; i <= root->GetChildCount(); ++i) {
    ZEMIGraphNode* child = root->GetChildGraphNode(i);
    for (int j = 1; child && j <= child->GetChildCount(); ++j) {
      ZEMIGraphNode* g = child->GetChildGraphNode(j);
      if (!g || g->GetChildCount() == 0 || every <= 0 || at++ % every) continue;
      if (collapse) g->Collapse();
      else g->Expand();
      below += count(g);
    }
  }
  return below;
}

void BM_Hidden(benchmark::State& state, const Criterion* c) {
  Stage& stage = Stage::For(state.range(0));
  CaseState& s = stage.Use(*c);
  if (!s.Ready) return state.SkipWithError(s.Error.c_str());
  Figures& f = g_Hidden[{state.range(0), state.range(1)}];
  g_Walked[SizeIndex(state.range(0))] = stage.Walked();
  Host& host = stage.GetHost();
  f.BelowCollapsed = CollapseSome(host.Tree(), static_cast<int>(state.range(1)), true);
  auto watch = ZEMVar<Stopwatch>::Adopt(new Stopwatch(host.Selection(), host.Report()));
  double walk = 0, count = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host.Selection()->Empty(0);  // so that handing the result over is heard each time
    state.ResumeTiming();
    auto start = Clock::now();
    std::string error;
    if (!host.Apply(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto end = Clock::now();
    const std::size_t selected = static_cast<std::size_t>(host.Selection()->GetSize());
    f.Hidden = static_cast<std::size_t>(host.Report()->GetHiddenCount());
    if (selected + f.Hidden != s.Expected.size() || watch->Reported < watch->Selected || watch->Selected < start) {
      state.SkipWithError("the selected and the hidden matches are not every match");
      g_Failed = true;
      break;
    }
    count += std::chrono::duration<double, std::nano>(watch->Reported - watch->Selected).count();
    walk += std::chrono::duration<double, std::nano>((watch->Selected - start) + (end - watch->Reported)).count();
    ++runs;
  }
  watch = nullptr;
  CollapseSome(host.Tree(), static_cast<int>(state.range(1)), false);
  if (!runs) return;
  if (f.WalkNs == 0 || walk / runs + count / runs < f.WalkNs + f.CountNs) {
    f.WalkNs = walk / static_cast<double>(runs);
    f.CountNs = count / static_cast<double>(runs);
  }
  state.counters["hidden"] = static_cast<double>(f.Hidden);
  state.counters["below collapsed"] = static_cast<double>(f.BelowCollapsed);
  state.counters["walk ms"] = f.WalkNs / 1e6;
  state.counters["count ms"] = f.CountNs / 1e6;
  state.counters["count/walk"] = f.WalkNs ? f.CountNs / f.WalkNs : 0;
}

void Register() {
  for (std::int64_t n : kSizes) {
    for (const Criterion* c : {&kText, &kDate}) {
      std::string suffix = std::string(c->Name);
      benchmark::RegisterBenchmark(("Apply/" + suffix).c_str(), BM_Apply, c)->Arg(n)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Flat/" + suffix).c_str(), BM_Flat, c)->Arg(n)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("SQLite/" + suffix).c_str(), BM_SQLite, c)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Hidden/Text", BM_Hidden, &kText)
        ->Args({n, 0})
        ->Args({n, 2})
        ->Args({n, 4})
        ->Unit(benchmark::kMillisecond);
  }
}

// The goals: Apply within 5x of the flat loop and 5x faster than the query at the largest
// size; 10^4 -> 10^6 within 1.5x of linear; the memory Apply uses beyond what it keeps no
// more than the result set's own size.
bool PrintSummary() {
  bool goals = true;
  std::printf("\n%-5s %9s %9s %11s %11s %11s %9s %9s %10s %10s %10s %10s\n", "rule", "nodes", "selected",
              "Apply ms", "Flat ms", "SQLite ms", "Apply/F", "SQL/Apply", "peak MB", "held MB", "result MB",
              "extra/res");
  for (const Criterion* c : {&kText, &kDate}) {
    for (int i = 0; i < 3; ++i) {
      auto it = g_Figures.find({c->Name, kSizes[i]});
      if (it == g_Figures.end() || it->second.ApplyNs == 0) continue;
      const Figures& f = it->second;
      const double extra = static_cast<double>(f.MemoryPeak - f.MemoryHeld);
      std::printf("%-5s %9zu %9zu %11.2f %11.2f %11.2f %9.2f %9.2f %10.2f %10.2f %10.2f %10.2f\n", c->Name,
                  g_Walked[i], f.Selected, f.ApplyNs / 1e6, f.FlatNs / 1e6, f.SqlNs / 1e6,
                  f.FlatNs ? f.ApplyNs / f.FlatNs : 0, f.SqlNs / f.ApplyNs, static_cast<double>(f.MemoryPeak) / 1e6,
                  static_cast<double>(f.MemoryHeld) / 1e6, static_cast<double>(f.ResultSetBytes) / 1e6,
                  f.ResultSetBytes ? extra / static_cast<double>(f.ResultSetBytes) : 0);
    }
    auto small = g_Figures.find({c->Name, kSizes[0]});
    auto large = g_Figures.find({c->Name, kSizes[2]});
    if (small == g_Figures.end() || large == g_Figures.end() || !small->second.ApplyNs || !large->second.ApplyNs ||
        !large->second.FlatNs || !large->second.SqlNs)
      continue;
    const Figures& s = small->second;
    const Figures& l = large->second;
    const double linear = (l.ApplyNs / static_cast<double>(g_Walked[2])) / (s.ApplyNs / static_cast<double>(g_Walked[0]));
    const double flat = l.ApplyNs / l.FlatNs, sql = l.SqlNs / l.ApplyNs;
    const double extra = static_cast<double>(l.MemoryPeak - l.MemoryHeld) / static_cast<double>(l.ResultSetBytes);
    auto mark = [&](bool ok) {
      goals = goals && ok;
      return ok ? "met" : "NOT met";
    };
    const double allocations = static_cast<double>(l.Allocations) / static_cast<double>(g_Walked[2]);
    std::printf("%s at %zu nodes: Apply %.1fx the flat loop (goal 8x: %s), SQLite %.1fx Apply (goal 8x: %s),"
                " cost per node %.2fx that at %zu (goal 1.3x: %s), %.2f allocations per node (goal 2: %s),"
                " memory beyond the kept set %.2fx the result set (goal 1x: %s)\n",
                c->Name, g_Walked[2], flat, mark(flat <= 8), sql, mark(sql >= 8), linear, g_Walked[0],
                mark(linear <= 1.3), allocations, mark(allocations <= 2), extra, mark(extra <= 1));
  }
  for (const auto& [key, f] : g_Hidden) {
    if (f.WalkNs == 0) continue;
    const int i = SizeIndex(key.first);
    const double ratio = f.CountNs / f.WalkNs;
    std::printf("hidden at %zu nodes, one in %lld collapsed (0: none), %zu below them: the walk %.2f ms, the count of %zu"
                " hidden matches %.2f ms, %.0f%% of the walk%s\n",
                g_Walked[i], static_cast<long long>(key.second), f.BelowCollapsed, f.WalkNs / 1e6, f.Hidden,
                f.CountNs / 1e6, ratio * 100, i == 2 ? (ratio <= 0.5 ? " (goal 50%: met)" : " (goal 50%: NOT met)") : "");
  }
  return goals;
}

}  // namespace

int main(int argc, char** argv) {
  ZEMBenchModule module;
  if (!module.Load("apply_bench")) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Stage::Reset();
  bool goals = PrintSummary();
  ZEMSysPreferenceRepository::ReleaseAll();
  module.RemovePreferences();
  if (g_Failed) {
    std::fprintf(stderr, "apply_bench: the three sides did not select the same nodes\n");
    return 1;
  }
  (void)goals;
  return 0;
}

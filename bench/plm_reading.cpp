// Reading a repository whole at open against reading it one branch at a time, side by side,
// from an SQLite file and from a PostgreSQL server: opening with only the root stored
// expanded (10^6 and 10^7 nodes), expanding a node of about 10^3 children, and a walk that
// asks every node of 10^6 for its children (what an expand-all or an Apply does); and 8
// readers by branch at once on one server against one alone. The repositories are
// generated once into the temporary folder and kept for later runs (the 10^7 one takes
// minutes and about 1.5 GB), and generated into the server once (binary COPY).
//   build/bin/plm_reading --benchmark_counters_tabular=true
// The server: SU_BENCH_POSTGRES_URI when set, else one the benchmark starts with
// scripts/postgres.sh in the temporary folder and leaves running (stop it with
// `scripts/postgres.sh stop /tmp/su-bench-postgres`).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZEMBenchPostgres.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"

namespace {

// Settings of each kind of structure: the root alone stored expanded.
ZEMPLMGenerator::Settings Shape(std::int64_t nodes, bool wide) {
  ZEMPLMGenerator::Settings settings{nodes, wide ? 2 : 8, wide ? 1000 : 12, 42};
  settings.ExpandedLevels = 1;
  return settings;
}

QString Repository(std::int64_t nodes, bool wide) {
  QString path = QDir::tempPath() + "/su-bench-reading-" + (wide ? "wide-" : "") +
                 QString::number(nodes) + ".db";
  if (!QFile::exists(path)) {
    ZEMUnicodeString error;
    if (!ZEMPLMGenerator::Generate(path, Shape(nodes, wide), error))
      std::fprintf(stderr, "%s\n", error.ConvertToChar());
  }
  return path;
}

QString Server() { return BenchPostgresUri(); }

// Where a case reads: the SQLite file, or (server) the same structure generated into a
// database of its own on the server once (the generator's rows go there by binary COPY as
// they are made; an import of the file would hold the whole structure in memory first).
struct Location {
  QString Path;
  QString Structure;  // empty: the database's only structure
};

std::string Database(std::int64_t nodes, bool wide) {
  return std::string("su_reading_") + (wide ? "wide_" : "") + std::to_string(nodes);
}

QString OnServer(std::int64_t nodes, bool wide) {
  const std::string uri = Server().toStdString();
  const std::size_t slash = uri.find('/', uri.find("://") + 3);
  const std::size_t query = uri.find('?', slash);
  return QString::fromStdString(uri.substr(0, slash) + "/" + Database(nodes, wide) +
                                (query == std::string::npos ? "" : uri.substr(query)));
}

bool Locate(std::int64_t nodes, bool wide, bool server, Location& oLocation, std::string& oError) {
  oLocation.Structure.clear();
  if (!server) {
    oLocation.Path = Repository(nodes, wide);
    return true;
  }
  const std::string database = Database(nodes, wide), uri = Server().toStdString();
  oLocation.Path = OnServer(nodes, wide);
  std::vector<std::string> names;
  ZEMUnicodeString error;
  if (ZEMPLMRepositoryFactory::ListStructures(oLocation.Path, names, error) && !names.empty())
    return true;
  if (PGconn* conn = PQconnectdb(uri.c_str())) {
    // An error when it exists already (from a generation that did not finish) is fine.
    if (PQstatus(conn) == CONNECTION_OK)
      PQclear(PQexec(conn, ("CREATE DATABASE " + database).c_str()));
    PQfinish(conn);
  }
  if (!ZEMPLMGenerator::Generate(oLocation.Path, Shape(nodes, wide), error)) {
    oError = error.ToUtf8();
    return false;
  }
  return true;
}

ZEMPLMStructureFile::Options Reading(bool byBranch, const QString& structure) {
  ZEMPLMStructureFile::Options options;
  options.Rows =
      byBranch ? ZEMPLMStructureFile::Reading_ByBranch : ZEMPLMStructureFile::Reading_Whole;
  options.Structure = structure;
  return options;
}

ZEMPLMSession* OpenSession(benchmark::State& state, std::int64_t nodes, bool wide, bool server,
                           bool byBranch) {
  Location location;
  std::string why;
  if (!Locate(nodes, wide, server, location, why)) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  if (FAILED(ZEMPLMSession::Open(location.Path, Reading(byBranch, location.Structure), session,
                                 error, nullptr))) {
    state.SkipWithError(error.ConvertToChar());
    return nullptr;
  }
  return session;
}

void CloseSession(ZEMPLMSession* session) {
  session->Close();
  session->Release();
}

std::unique_ptr<ZEMListValZEMBaseUnknown_var> ChildrenOf(ZEMBaseUnknown* node) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  return std::unique_ptr<ZEMListValZEMBaseUnknown_var>(navigate ? navigate->ListChildren()
                                                                : nullptr);
}

// Every node asked for its children, without recursion; the count of nodes seen.
std::size_t WalkAll(ZEMPLMSession* session) {
  ZEMBaseUnknown_var root;
  session->GetRootNode(root);
  std::vector<ZEMBaseUnknown_var> stack{root};
  std::size_t seen = 0;
  while (!stack.empty()) {
    ZEMBaseUnknown_var node = stack.back();
    stack.pop_back();
    ++seen;
    if (auto children = ChildrenOf(node))
      for (const ZEMBaseUnknown_var& child : *children) stack.push_back(child);
  }
  return seen;
}

// Resident bytes of the process (Linux), for what the session's own count leaves out: the
// counted node objects and the allocator's share.
std::size_t Resident() {
  std::size_t pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096;
}

void Counters(benchmark::State& state, ZEMPLMSession* session) {
  state.counters["nodes read"] = static_cast<double>(session->GetLoadedNodeCount());
  state.counters["bytes/node"] =
      static_cast<double>(session->GetMemoryBytes()) /
      static_cast<double>(std::max<std::size_t>(1, session->GetLoadedNodeCount()));
}

// SELECTUNDER_PG_CONNECTIONS set to `count` while it lives (count 0 leaves it alone).
class Connections {
 public:
  explicit Connections(std::int64_t count) : _Set(count > 0) {
    if (_Set) ::setenv("SELECTUNDER_PG_CONNECTIONS", std::to_string(count).c_str(), 1);
  }
  ~Connections() {
    if (_Set) ::unsetenv("SELECTUNDER_PG_CONNECTIONS");
  }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

 private:
  bool _Set;
};

// range(0): nodes; range(1): 1 by branch, 0 whole; range(2): 1 PostgreSQL, 0 SQLite.
void BM_OpenRootExpanded(benchmark::State& state) {
  Location location;
  std::string why;
  if (!Locate(state.range(0), false, state.range(2) != 0, location, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    ZEMPLMSession* session = OpenSession(state, state.range(0), false, state.range(2) != 0,
                                         state.range(1) != 0);
    if (!session) break;
    state.PauseTiming();
    Counters(state, session);
    CloseSession(session);
    state.ResumeTiming();
  }
}

// One session; each iteration expands another child of the root (each has about 10^3
// children), so that each is a first read.
void BM_ExpandNodeOf1000Children(benchmark::State& state) {
  ZEMPLMSession* session =
      OpenSession(state, 1000000, true, state.range(1) != 0, state.range(0) != 0);
  if (!session) return;
  ZEMBaseUnknown_var root;
  session->GetRootNode(root);
  auto top = ChildrenOf(root);
  int next = 1;
  std::size_t children = 0;
  for (auto _ : state) {
    if (!top || next > top->Size()) {
      state.SkipWithError("no child left to expand");
      break;
    }
    auto under = ChildrenOf((*top)[next++]);
    children += under ? static_cast<std::size_t>(under->Size()) : 0;
  }
  state.counters["children"] =
      static_cast<double>(children) / static_cast<double>(std::max(1, next - 1));
  top.reset();
  root = nullptr;
  CloseSession(session);
}

void BM_OpenAndWalkAll(benchmark::State& state) {
  Location location;
  std::string why;
  if (!Locate(state.range(0), false, state.range(2) != 0, location, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  // range(3): the connections a PostgreSQL reader by branch reads a range on (0: its
  // default), so that counts can be held against each other in one run.
  const Connections connections(state.range(3));
  std::size_t seen = 0;
  for (auto _ : state) {
    const std::size_t before = Resident();
    ZEMPLMSession* session = OpenSession(state, state.range(0), false, state.range(2) != 0,
                                         state.range(1) != 0);
    if (!session) break;
    seen = WalkAll(session);
    state.PauseTiming();
    Counters(state, session);
    state.counters["resident/node"] =
        static_cast<double>(Resident() - std::min(before, Resident())) /
        static_cast<double>(std::max<std::size_t>(1, seen));
    CloseSession(session);
    state.ResumeTiming();
  }
  state.counters["nodes walked"] = static_cast<double>(seen);
}

// Readers by branch on one PostgreSQL server, each with a connection of its own, as many at once as
// the benchmark's threads: each opens the wide 10^6 structure, reads the root's children
// and then the children of 20 of them (about 750 each), which is what a session does to
// open and expand 20 nodes. "ms per reader" is each reader's wall time for one round,
// averaged over the readers; the 8-reader figure against the one-reader figure says what
// sharing the server costs.
void BM_BranchReaders(benchmark::State& state) {
  Location location;
  std::string why;
  // The first thread generates when needed; the others find it there once it is (they
  // wait for the first at the start of the loop).
  if (state.thread_index() == 0 && !Locate(1000000, true, true, location, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  location.Path = OnServer(1000000, true);
  std::int64_t rows = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ZEMUnicodeString error;
    auto repository =
        ZEMPLMRepositoryFactory::OpenForReading(location.Path, location.Structure, error);
    if (!repository) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    rows = 0;
    std::vector<std::int64_t> top, below;
    bool read = repository->ForEachChild(0, 0, [&](const ZEMPLMRepository::NodeRow& row) {
      ++rows;
      top.push_back(row.Seq);
    });
    const std::int64_t root = top.empty() ? 0 : top.front();
    top.clear();
    read = read && repository->ForEachChild(0, root, [&](const ZEMPLMRepository::NodeRow& row) {
      ++rows;
      top.push_back(row.Seq);
    });
    for (std::size_t i = 0; read && i < top.size() && i < 20; ++i)
      read = repository->ForEachChild(0, top[i * (top.size() / 20)],
                                      [&](const ZEMPLMRepository::NodeRow&) { ++rows; });
    if (!read) {
      state.SkipWithError(repository->Problem().ConvertToChar());
      break;
    }
  }
  // This reader's own wall time per round, averaged over the readers (the benchmark's
  // time column divides by the rounds of all of them).
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  state.counters["ms per reader"] = benchmark::Counter(
      ms / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())),
      benchmark::Counter::kAvgThreads);
  state.SetLabel("PostgreSQL");
  state.counters["rows"] = static_cast<double>(rows);
}
}  // namespace

BENCHMARK(BM_OpenRootExpanded)
    ->ArgNames({"nodes", "by branch", "server"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({10000000, 1, 0})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Args({10000000, 1, 1})
    ->Unit(benchmark::kMillisecond);
// Reading 10^7 whole takes half a minute and several gigabytes: once.
BENCHMARK(BM_OpenRootExpanded)
    ->ArgNames({"nodes", "by branch", "server"})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandNodeOf1000Children)
    ->ArgNames({"by branch", "server"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndWalkAll)
    ->ArgNames({"nodes", "by branch", "server", "connections"})
    ->Args({1000000, 0, 0, 0})
    ->Args({1000000, 1, 0, 0})
    ->Args({1000000, 0, 1, 0})
    ->Args({1000000, 1, 1, 2})
    ->Args({1000000, 1, 1, 3})
    ->Args({1000000, 1, 1, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BranchReaders)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();

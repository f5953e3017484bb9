// Reading a repository whole at open against reading it one branch at a time, side by side:
// opening with only the root stored expanded (10^6 and 10^7 nodes), expanding a node of
// about 10^3 children, and a walk that asks every node of 10^6 for its children (what an
// expand-all or an Apply does). The repositories are generated once into the temporary
// folder and kept for later runs (the 10^7 one takes minutes and about 1.5 GB).
//   build/bin/plm_reading --benchmark_counters_tabular=true
// A PostgreSQL column joins when that repository lands: the same cases on a server URI.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/frame/ZEMINavigateObject.h"
#include "host/plm/ZEMPLMGenerator.h"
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

ZEMPLMStructureFile::Options Reading(bool byBranch) {
  ZEMPLMStructureFile::Options options;
  options.Rows =
      byBranch ? ZEMPLMStructureFile::Reading_ByBranch : ZEMPLMStructureFile::Reading_Whole;
  return options;
}

ZEMPLMSession* OpenSession(benchmark::State& state, const QString& path, bool byBranch) {
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  if (FAILED(ZEMPLMSession::Open(path, Reading(byBranch), session, error, nullptr))) {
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

// range(0): nodes; range(1): 1 by branch, 0 whole.
void BM_OpenRootExpanded(benchmark::State& state) {
  const QString path = Repository(state.range(0), false);
  for (auto _ : state) {
    ZEMPLMSession* session = OpenSession(state, path, state.range(1) != 0);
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
  const QString path = Repository(1000000, true);
  ZEMPLMSession* session = OpenSession(state, path, state.range(0) != 0);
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
  const QString path = Repository(state.range(0), false);
  std::size_t seen = 0;
  for (auto _ : state) {
    const std::size_t before = Resident();
    ZEMPLMSession* session = OpenSession(state, path, state.range(1) != 0);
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
}  // namespace

BENCHMARK(BM_OpenRootExpanded)
    ->ArgNames({"nodes", "by branch"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);
// Reading 10^7 whole takes half a minute and several gigabytes: once.
BENCHMARK(BM_OpenRootExpanded)
    ->ArgNames({"nodes", "by branch"})
    ->Args({10000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandNodeOf1000Children)
    ->ArgNames({"by branch"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndWalkAll)
    ->ArgNames({"nodes", "by branch"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The two repositories side by side: opening a session on a generated structure of 10^5 and
// 10^6 nodes from an SQLite file and from a PostgreSQL server, and 8 readers reading every
// row of the 10^6-node structure at once (one connection or file handle each).
//   build/bin/repository_bench --benchmark_counters_tabular=true
// The server: SU_BENCH_POSTGRES_URI when set, else one the benchmark starts with
// scripts/postgres.sh in the temporary folder (and leaves running for later runs; stop it
// with `scripts/postgres.sh stop /tmp/su-bench-postgres`). The structures are generated and
// imported once and kept.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZEMBenchPostgres.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/ZEMPLMStructureFile.h"

namespace {

QString File(std::int64_t nodes) {
  QString path = QDir::tempPath() + "/su-bench-" + QString::number(nodes) + ".db";
  if (!QFile::exists(path)) {
    ZEMUnicodeString error;
    if (!ZEMPLMGenerator::Generate(path, {nodes, 12, 8, 42}, error))
      std::fprintf(stderr, "%s\n", error.ConvertToChar());
  }
  return path;
}

QString Server() { return BenchPostgresUri(); }

// The structure of `nodes` nodes on the server, imported there once.
QString Structure(std::int64_t nodes) {
  return QStringLiteral("generated-") + QString::number(nodes);
}

bool OnServer(std::int64_t nodes, std::string& oError) {
  std::vector<std::string> names;
  ZEMUnicodeString error;
  if (!ZEMPLMRepositoryFactory::ListStructures(Server(), names, error)) {
    oError = error.ToUtf8();
    return false;
  }
  for (const std::string& name : names)
    if (QString::fromStdString(name) == Structure(nodes)) return true;
  ZEMPLMStructureFile::Options options;
  options.Structure = Structure(nodes);
  if (ZEMPLMStructureFile::ImportToFile(File(nodes), Server(), options, error, nullptr))
    return true;
  oError = error.ToUtf8();
  return false;
}

// 0: the SQLite file; 1: the server.
bool Location(const benchmark::State& state, std::int64_t nodes, QString& oLocation,
              QString& oStructure, std::string& oError) {
  if (state.range(0) == 0) {
    oLocation = File(nodes);
    return true;
  }
  oLocation = Server();
  oStructure = Structure(nodes);
  return OnServer(nodes, oError);
}

void BM_SessionOpen(benchmark::State& state) {
  QString location, structure;
  std::string why;
  if (!Location(state, state.range(1), location, structure, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  ZEMPLMStructureFile::Options options;
  options.Structure = structure;
  std::size_t nodes = 0;
  for (auto _ : state) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Open(location, options, session, error, nullptr))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    nodes = session->GetLoadedNodeCount();
    state.PauseTiming();
    session->Close();
    session->Release();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "PostgreSQL" : "SQLite");
  state.counters["nodes"] = static_cast<double>(nodes);
}

// Each thread reads every node, object and value of the structure through a repository of
// its own, as a session's open reads them.
void BM_Readers(benchmark::State& state) {
  constexpr std::int64_t kNodes = 1000000;
  QString location, structure;
  std::string why;
  if (!Location(state, kNodes, location, structure, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::int64_t rows = 0;
  for (auto _ : state) {
    ZEMUnicodeString error;
    auto repository = ZEMPLMRepositoryFactory::OpenForReading(location, structure, error);
    if (!repository) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    rows = 0;
    const bool read =
        repository->ForEachNodeAll([&](const ZEMPLMRepository::NodeRow&) { ++rows; }) &&
        repository->ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow&) { ++rows; }) &&
        repository->ForEachValueAll([&](const ZEMPLMRepository::ValueRow&) { ++rows; });
    if (!read) {
      state.SkipWithError(repository->Problem().ConvertToChar());
      break;
    }
  }
  state.SetLabel(state.range(0) ? "PostgreSQL" : "SQLite");
  state.counters["rows"] = static_cast<double>(rows);
}
}  // namespace

BENCHMARK(BM_SessionOpen)
    ->ArgNames({"server", "nodes"})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Readers)
    ->ArgName("server")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();

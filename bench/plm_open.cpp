// Opening a session and completing it, side by side with a plain SQLite scan of the same
// rows, on generated repositories of 10^4, 10^5 and 10^6 nodes. The repositories are
// generated once into the temporary folder and kept for later runs.
//   build/bin/plm_open --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

#include "host/base/ZEMList.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"
#include "host/plm/ZEMPLMStatement.h"
#include "host/plm/ZEMPLMSession.h"

namespace {

QString Repository(std::int64_t nodes) {
  QString path = QDir::tempPath() + "/su-bench-" + QString::number(nodes) + ".db";
  if (!QFile::exists(path)) {
    ZEMUnicodeString error;
    if (!ZEMPLMGenerator::Generate(path, {nodes, 12, 8, 42}, error)) std::fprintf(stderr, "%s\n", error.ConvertToChar());
  }
  return path;
}

// Steps through the rows of one gate reading every column, as the session does: the
// same prepared queries, nothing kept.
// `texts` has a bit for each text column; the others are read as integers.
std::int64_t Scan(ZEMPLMSQLiteRepository& repository, const char* sql, int columns, unsigned texts, std::int64_t gate) {
  ZEMPLMStatement s(repository.Handle(), sql);
  s.Bind(1, gate);
  std::int64_t sum = 0;
  while (s.Step())
    for (int c = 0; c < columns; ++c)
      sum += (texts >> c) & 1 ? static_cast<std::int64_t>(s.Text(c).size()) : s.Int(c);
  return sum;
}

std::int64_t PlainScan(ZEMPLMSQLiteRepository& repository, std::int64_t gate) {
  std::int64_t sum = Scan(repository, "SELECT gate, id, type, key FROM objects WHERE gate = ?1 ORDER BY gate, id", 4, 0x8, gate);
  sum += Scan(repository,
              "SELECT gate, object, attribute, value FROM object_values WHERE gate = ?1 ORDER BY gate, object, attribute",
              4, 0x8, gate);
  sum += Scan(repository,
              "SELECT gate, seq, parent, kind, label, key, flags, first, second, target FROM nodes WHERE gate = ?1"
              " ORDER BY gate, seq",
              10, 0x30, gate);
  return sum;
}

// GenShape: the fourth generated type after the six core ones.
constexpr std::int64_t kShapeGate = 10;

void PlainScanBench(benchmark::State& state, std::int64_t gate) {
  QString path = Repository(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ZEMPLMSQLiteRepository repository;
    ZEMUnicodeString error;
    if (!repository.OpenForReading(path, error)) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlainScan(repository, gate));
  }
}

void BM_PlainScanOpen(benchmark::State& state) { PlainScanBench(state, 0); }

void BM_SessionOpen(benchmark::State& state) {
  QString path = Repository(state.range(0));
  std::size_t bytes = 0, nodes = 0;
  for (auto _ : state) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Open(path, session, error))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    bytes = session->GetMemoryBytes();
    nodes = session->GetLoadedNodeCount();
    state.PauseTiming();
    session->Close();
    session->Release();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes/node"] = nodes ? static_cast<double>(bytes) / static_cast<double>(nodes) : 0;
}

// The same structure as a JSON file (exported from the repository once), opened as a session:
// the file read, imported with its checks into memory and loaded.
void BM_JsonSessionOpen(benchmark::State& state) {
  const QString db = Repository(state.range(0));
  const QString path = QDir::tempPath() + "/su-bench-" + QString::number(state.range(0)) + ".json";
  ZEMUnicodeString error;
  if (!QFile::exists(path) && !ZEMPLMJsonExport::ExportToFile(db, path, error)) {
    state.SkipWithError(error.ConvertToChar());
    return;
  }
  std::size_t nodes = 0;
  for (auto _ : state) {
    ZEMPLMSession* session = nullptr;
    if (FAILED(ZEMPLMSession::Open(path, session, error))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    nodes = session->GetLoadedNodeCount();
    state.PauseTiming();
    session->Close();
    session->Release();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_PlainScanCompletion(benchmark::State& state) { PlainScanBench(state, kShapeGate); }

void BM_SessionCompletion(benchmark::State& state) {
  QString path = Repository(state.range(0));
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Open(path, session, error))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    std::size_t before = session->GetLoadedNodeCount();
    ZEMListValZEMString types{"GenShape"};
    state.ResumeTiming();
    session->Complete(types, {});
    state.PauseTiming();
    added = session->GetLoadedNodeCount() - before;
    session->Close();
    session->Release();
    state.ResumeTiming();
  }
  state.counters["nodes added"] = static_cast<double>(added);
}
}  // namespace

BENCHMARK(BM_PlainScanOpen)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionOpen)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonSessionOpen)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanCompletion)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionCompletion)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

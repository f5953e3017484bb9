// Reading an indented bill of materials of 10^4, 10^5 and 10^6 rows, generated once into the
// temporary folder: opened as a session (the reader's rows held in memory, then the session's
// load from them), the rows alone into the memory repository and into an SQLite database in
// memory, and the round trip through the JSON exchange document and its import.
//   build/bin/csv_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/csv/ZEMPLMCsvReader.h"
#include "host/plm/memory/ZEMPLMMemoryRepository.h"

namespace {

// A tree of assemblies, 8 children each, six levels at most; one row in five uses one of a
// thousand standard parts, which are therefore shared. Columns as an ERP export writes them.
std::string Generate(std::int64_t rows) {
  std::string text = "Level,Part Number,Description,Qty,Unit,Revision,Released,Make or Buy\n";
  std::uint64_t seed = 42;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  std::vector<int> children{0};  // children written so far at each depth of the current path
  int level = 0;
  for (std::int64_t r = 0; r < rows; ++r) {
    std::string part, description;
    bool standard = r > 0 && next() % 5 == 0;
    if (standard) {
      std::uint64_t k = next() % 1000;
      part = "STD-" + std::to_string(k);
      description = "Standard part " + std::to_string(k);
    } else {
      part = "P-" + std::to_string(r);
      description = "Assembly item " + std::to_string(r);
    }
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", static_cast<int>(1 + next() % 12),
                  static_cast<int>(1 + next() % 28));
    text += std::to_string(level) + "," + part + "," + description + "," +
            std::to_string(1 + next() % 8) + ",pc," + static_cast<char>('A' + next() % 5) + "," +
            date + "," + (next() % 2 ? "yes" : "no") + "\n";
    // The next row goes below this one while there is room, else beside it or further up.
    if (!standard && level < 6) {
      ++level;
      children.push_back(0);
    } else {
      while (level > 0 && ++children[static_cast<std::size_t>(level)] >= 8) {
        children.pop_back();
        --level;
      }
      if (level == 0) {
        ++level;
        children.push_back(0);
      }
    }
  }
  return text;
}

QString File(std::int64_t rows) {
  QString path = QDir::tempPath() + "/su-bench-bom-" + QString::number(rows) + ".csv";
  if (!QFile::exists(path)) {
    std::string text = Generate(rows);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  }
  return path;
}

void Counters(benchmark::State& state) {
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["ns/row"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What opening the file costs a user: read, checked and loaded into a session.
void BM_CsvOpenSession(benchmark::State& state) {
  QString path = File(state.range(0));
  for (auto _ : state) {
    ZEMUnicodeString error;
    ZEMPLMSession* session = nullptr;
    if (FAILED(ZEMPLMSession::Read(path, session, error))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    session->Close();
    session->Release();
  }
  Counters(state);
}

// The reader's rows written into the repository a session opens, and into SQLite.
void ImportInto(benchmark::State& state, const std::function<std::unique_ptr<ZEMPLMRepository>()>& make) {
  QString path = File(state.range(0));
  for (auto _ : state) {
    ZEMUnicodeString error;
    std::unique_ptr<ZEMPLMRepository> repository = make();
    if (!repository || !ZEMPLMCsvReader::ImportToMemory(path, {}, *repository, error, nullptr)) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
  }
  Counters(state);
}

void BM_CsvImportDirect(benchmark::State& state) {
  ImportInto(state, [] { return std::make_unique<ZEMPLMMemoryRepository>(); });
}

// The reader's own work: its rows are dropped as they are written.
class Dropping : public ZEMPLMMemoryRepository {
 public:
  bool WriteNode(const NodeRow&) override { return true; }
  bool WriteObject(const ObjectRow&) override { return true; }
  bool WriteValue(const ValueRow&) override { return true; }
};

void BM_CsvReaderOnly(benchmark::State& state) {
  ImportInto(state, [] { return std::make_unique<Dropping>(); });
}

void BM_CsvIntoSQLite(benchmark::State& state) {
  ImportInto(state, [] {
    ZEMUnicodeString error;
    return ZEMPLMRepositoryFactory::New({}, {}, error);
  });
}

void BM_CsvThroughJson(benchmark::State& state) {
  QString path = File(state.range(0));
  for (auto _ : state) {
    nlohmann::json document;
    ZEMUnicodeString error;
    std::unique_ptr<ZEMPLMRepository> repository;
    bool ok = ZEMPLMCsvReader::ReadFile(path, {}, document, error, nullptr) &&
              (repository = ZEMPLMRepositoryFactory::CreateInMemory(error)) &&
              ZEMPLMJsonImport::ImportText(document.dump(), path, *repository, error) &&
              repository->Commit(error);
    if (!ok) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
  }
  Counters(state);
}

void BM_CsvToDocument(benchmark::State& state) {
  QString path = File(state.range(0));
  for (auto _ : state) {
    nlohmann::json document;
    ZEMUnicodeString error;
    if (!ZEMPLMCsvReader::ReadFile(path, {}, document, error, nullptr)) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    benchmark::DoNotOptimize(document);
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_CsvOpenSession)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvImportDirect)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvReaderOnly)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvIntoSQLite)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvToDocument)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvThroughJson)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The STEP reader side by side with Open CASCADE's reader (its entity model, without
// geometry) on assemblies of 10^2, 10^3 and 10^4 parts written with the library's writer,
// each part a prism whose faces give the file the size of a real one. The files are
// generated once into the temporary folder and kept for later runs.
//   build/bin/step_bench --benchmark_counters_tabular=true
// Peak memory is measured in a fresh process for each reader and file (this program run
// again with --peak), as the kernel's high-water mark of its resident set; "above_start"
// subtracts that of a run that reads nothing.
#include <benchmark/benchmark.h>

// The host headers come before the library's: its Handle macro would clash with ours.
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/step/ZEMPLMStepReader.h"
#include "tests/plm/step/ZEMStepOcctAssembly.h"

// clang-format off
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
// clang-format on

namespace {

const char* g_Self = nullptr;

// Sides of each part's prism, about 4 kB of the file each: 10^3 parts make about 40 MB;
// 10^4 parts get the fewest sides to stay near 100 MB.
int SidesFor(int parts) { return parts >= 10000 ? 3 : parts >= 1000 ? 10 : 24; }

std::string File(int parts) {
  std::string path = QDir::tempPath().toStdString() + "/su-bench-step-" + std::to_string(parts) +
                     "-" + std::to_string(SidesFor(parts)) + ".stp";
  if (!QFile::exists(QString::fromStdString(path))) {
    std::string error;
    std::string part = path + ".part";
    if (!ZEMStepOcctAssembly::Write(part, {parts, 10, SidesFor(parts)}, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return path;
    }
    std::rename(part.c_str(), path.c_str());
  }
  return path;
}

bool ReadOurs(const std::string& path, std::size_t& oNodes) {
  nlohmann::json document;
  ZEMUnicodeString error;
  if (!ZEMPLMStepReader::ReadFile(QString::fromStdString(path), document, error)) {
    std::fprintf(stderr, "%s\n", error.ConvertToChar());
    return false;
  }
  std::function<std::size_t(const nlohmann::json&)> count = [&](const nlohmann::json& n) {
    std::size_t c = 1;
    if (n.contains("children"))
      for (const auto& child : n["children"]) c += count(child);
    return c;
  };
  oNodes = count(document["root"]);
  return true;
}

bool ReadLibrary(const std::string& path, std::size_t& oEntities) {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return false;
  oEntities = static_cast<std::size_t>(reader.StepModel()->NbEntities());
  return true;
}

// Peak resident set in kB of this program run again to read one file with one reader: the
// child reports the high-water mark of its own memory (VmHWM), which starts afresh at exec.
long PeakKb(const char* reader, const std::string& path) {
  std::string command = std::string("'") + g_Self + "' --peak " + reader + " '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long kb = -1;
  if (std::fscanf(pipe, "%ld", &kb) != 1) kb = -1;
  return pclose(pipe) == 0 ? kb : -1;
}

long OwnPeakKb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

void Counters(benchmark::State& state, const std::string& path, const char* reader) {
  double bytes = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["MB"] = bytes / 1e6;
  static std::map<std::string, long> baseline;
  if (!baseline.count(reader)) baseline[reader] = PeakKb(reader, "");
  long peak = PeakKb(reader, path);
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["above_start_MB"] = (peak - baseline[reader]) / 1024.0;
  state.counters["x_file"] = (peak - baseline[reader]) * 1024.0 / bytes;
}

void BM_Ours(benchmark::State& state) {
  std::string path = File(static_cast<int>(state.range(0)));
  std::size_t nodes = 0;
  for (auto _ : state)
    if (!ReadOurs(path, nodes)) state.SkipWithError("the reader refused the file");
  state.counters["nodes"] = static_cast<double>(nodes);
  Counters(state, path, "ours");
}

// The file opened as a session: read, imported with its checks into memory and loaded.
void BM_OursSession(benchmark::State& state) {
  const QString path = QString::fromStdString(File(static_cast<int>(state.range(0))));
  std::size_t nodes = 0;
  for (auto _ : state) {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Read(path, session, error))) {
      state.SkipWithError(error.ConvertToChar());
      break;
    }
    nodes = session->GetLoadedNodeCount();
    session->Close();
    session->Release();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_Library(benchmark::State& state) {
  std::string path = File(static_cast<int>(state.range(0)));
  std::size_t entities = 0;
  for (auto _ : state)
    if (!ReadLibrary(path, entities)) state.SkipWithError("the library refused the file");
  state.counters["entities"] = static_cast<double>(entities);
  Counters(state, path, "library");
}

BENCHMARK(BM_Ours)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_OursSession)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Library)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_Self = argv[0];
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    // One read in a fresh process; an empty path only loads the program (the baseline).
    std::size_t n = 0;
    bool ok = argv[3][0] == 0 ||
              (std::strcmp(argv[2], "ours") == 0 ? ReadOurs(argv[3], n) : ReadLibrary(argv[3], n));
    std::printf("%ld\n", OwnPeakKb());
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

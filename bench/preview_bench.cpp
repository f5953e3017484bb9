// The count before Apply (the command's dry run, asked through the editor's search report) on
// a generated structure of 10^5 nodes, all loaded and every node with children expanded, and
// with one in two nodes of the second level collapsed (the count of the hidden matches then
// walks about half the structure below them). The goal: within 100 ms, so that the count
// follows the typing. Before timing, the dry run's counts are compared with what Apply then
// selects and hides; a difference makes the program fail.
//
//   build/bin/preview_bench --benchmark_repetitions=5
//
// The repository is generated once into the temporary folder (su-preview-N.db) and kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ZEMBenchModule.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/sys/ZEMSysPreferenceRepository.h"
#include "host/ui/ZEMVidFraDialog.h"

namespace {

constexpr std::int64_t kNodes = 100000;
constexpr double kGoalMs = 100;
constexpr const char* kPanel = "SelectUnder_MainPanel";

QString RepositoryPath() {
  return QDir::tempPath() + "/su-preview-" + QString::number(kNodes) + ".db";
}

// The host with the command running on the root, a name pattern chosen (about 1% of the
// nodes match), nothing applied yet.
class Host {
 public:
  bool Open(std::string& oError) {
    const QString path = RepositoryPath();
    ZEMUnicodeString error;
    if (!QFile::exists(path) && !ZEMPLMGenerator::Generate(path, {kNodes, 12, 8, 42}, error))
      return Fail(error.ToUtf8(), oError);
    _pContext = std::make_unique<ZEMScopedHostContext>();
    if (ZEMPLMSession::Open(path, _pSession, error) != S_OK) return Fail(error.ToUtf8(), oError);
    ZEMListValZEMString lazy{"GenShape"};
    if (FAILED(_pSession->Complete(lazy, {})))
      return Fail("the completion of GenShape failed", oError);
    ZEMHostContext& host = **_pContext;
    if (FAILED(_pSession->ShowInWindow(host.GetCurrentWindow(), host.GetEditor())))
      return Fail("the session cannot be shown", oError);
    _pDriver = std::make_unique<ZEMAutoDriver>();
    ZEMAutoDriver& d = *_pDriver;
    if (FAILED(d.StartCommand("ZEMUNISelectUnderCmd")) ||
        FAILED(d.Pick({{ZEMUnicodeString("Root")}})) ||
        FAILED(d.SelectLine("Id_Types", ZEMUnicodeString("Product"))) ||
        FAILED(d.SelectLine("Attributes_Types", ZEMUnicodeString("Name"))) ||
        FAILED(d.TypeText("AttrValue_Types", ZEMUnicodeString("p*99"))))
      return Fail(d.GetLastError().ToUtf8(), oError);
    return true;
  }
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
  ~Host() { Close(); }

  ZEMFrmSearchReport* Report() const { return (*_pContext)->GetEditor()->GetSearchReport(); }
  ZEMNavigController* Tree() const { return (*_pContext)->GetNavigController(); }
  bool Apply() { return SUCCEEDED(_pDriver->ClickDialogButton(kPanel, ZEMVidFraDialog::Apply)); }
  int Selected() const { return (*_pContext)->GetCSO()->GetSize(); }

 private:
  static bool Fail(const std::string& message, std::string& oError) {
    oError = message;
    return false;
  }
  std::unique_ptr<ZEMScopedHostContext> _pContext;
  ZEMPLMSession* _pSession = nullptr;  // counted
  std::unique_ptr<ZEMAutoDriver> _pDriver;
};

std::unique_ptr<Host> g_Host;
std::string g_Error;
bool g_Failed = false;
double g_BestMs[2] = {0, 0};  // expanded, half collapsed

// Collapses (or expands again) one in two nodes of the second level that have children.
void CollapseHalf(ZEMNavigController* tree, bool collapse) {
  ZEMIGraphNode* root = tree ? tree->GetRootGraphNode() : nullptr;
  int at = 0;
  for (int i = 1; root && i <= root->GetChildCount(); ++i) {
    ZEMIGraphNode* child = root->GetChildGraphNode(i);
    for (int j = 1; child && j <= child->GetChildCount(); ++j) {
      ZEMIGraphNode* g = child->GetChildGraphNode(j);
      if (!g || g->GetChildCount() == 0 || at++ % 2) continue;
      if (collapse)
        g->Collapse();
      else
        g->Expand();
    }
  }
}

// The dry run's counts against Apply's, on the tree as it stands.
bool Agrees(Host& host) {
  ZEMFrmSearchReport* report = host.Report();
  report->RunPreview(false);
  if (!report->HasPreview()) return false;
  const ZEMFrmSearchReport::Preview preview = report->GetPreview();
  if (!host.Apply() || !report->HasReport()) return false;
  const bool same = preview.Selected == host.Selected() &&
                    preview.Hidden == report->GetHiddenCount() &&
                    preview.Branches == report->GetBranchCount();
  if (!same)
    std::fprintf(stderr,
                 "preview_bench: the count says %d (+%d hidden), Apply selected %d (+%d hidden)\n",
                 preview.Selected, preview.Hidden, host.Selected(), report->GetHiddenCount());
  return same && preview.Selected > 0;
}

void BM_Preview(benchmark::State& state) {
  const bool collapsed = state.range(0) != 0;
  if (!g_Error.empty()) return state.SkipWithError(g_Error.c_str());
  Host& host = *g_Host;
  CollapseHalf(host.Tree(), collapsed);
  if (!Agrees(host)) {
    g_Failed = true;
    CollapseHalf(host.Tree(), false);
    return state.SkipWithError("the count before Apply is not what Apply selects");
  }
  ZEMFrmSearchReport* report = host.Report();
  double total = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    report->RunPreview(false);
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    benchmark::DoNotOptimize(report->GetPreview().Selected);
  }
  if (runs) {
    const double ms = total / static_cast<double>(runs);
    double& best = g_BestMs[collapsed ? 1 : 0];
    if (best == 0 || ms < best) best = ms;
  }
  state.counters["selected"] = report->GetPreview().Selected;
  state.counters["hidden"] = report->GetPreview().Hidden;
  if (collapsed) CollapseHalf(host.Tree(), false);
}

}  // namespace

int main(int argc, char** argv) {
  ZEMBenchModule module;
  if (!module.Load("preview_bench")) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_Host = std::make_unique<Host>();
  if (!g_Host->Open(g_Error)) std::fprintf(stderr, "preview_bench: %s\n", g_Error.c_str());
  benchmark::RegisterBenchmark("Preview/expanded", BM_Preview)
      ->Arg(0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Preview/half-collapsed", BM_Preview)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_Host.reset();
  std::printf(
      "\ncount before Apply at %lld nodes: %.1f ms expanded, %.1f ms half collapsed (goal %.0f "
      "ms): %s\n",
      static_cast<long long>(kNodes), g_BestMs[0], g_BestMs[1], kGoalMs,
      g_BestMs[0] > 0 && g_BestMs[0] <= kGoalMs && g_BestMs[1] <= kGoalMs ? "met" : "missed");
  ZEMSysPreferenceRepository::ReleaseAll();
  module.RemovePreferences();
  return g_Failed || !g_Error.empty() ? 1 : 0;
}

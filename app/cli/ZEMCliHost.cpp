#include "app/cli/ZEMCliHost.h"

#include <QString>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/frame/ZEMLabelPath.h"
#include "app/cli/ZEMCliProgress.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/frame/ZEMCSO.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/ui/ZEMVidFraWindow.h"

namespace {
constexpr const char* kCommandClass = "ZEMUNISelectUnderCmd";
constexpr const char* kPanel = "SelectUnder_MainPanel";

std::string Dump(const nlohmann::ordered_json& value) {
  // Labels come from files: a byte that is not UTF-8 is replaced rather than thrown over.
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

ZEMCliHost::ZEMCliHost()
    : _pHost(std::make_unique<ZEMScopedHostContext>()), _pDriver(std::make_unique<ZEMAutoDriver>(_pHost->Get())) {}

ZEMCliHost::~ZEMCliHost() {
  // The command ends while the structure it searched is still there.
  if (ZEMCommandEngine* engine = Context().GetEngine()) engine->Interrupt();
  ZEMDelayedDestruction::Run();
  if (ZEMCSO* cso = Context().GetCSO()) cso->Empty();
  if (ZEMNavigController* controller = Context().GetNavigController()) controller->SetRoot(nullptr);
  if (ZEMFrmEditor* editor = Context().GetEditor()) editor->SetEditedContents(nullptr);
  _pDriver.reset();
  _pHost.reset();
  if (_pSession) {
    _pSession->Close();
    _pSession->Release();
    _pSession = nullptr;
  }
}

ZEMHostContext& ZEMCliHost::Context() const { return **_pHost; }

bool ZEMCliHost::LoadModules(std::string& oError) {
  std::string problems;
  const ZEMListValZEMUnicodeString folders = ZEMModuleLoader::GetSearchPath();
  for (const ZEMUnicodeString& library : ZEMModuleLoader::FindLibraries(folders)) {
    ZEMUnicodeString message;
    if (FAILED(ZEMModuleLoader::Load(library, &message))) problems += "\n  " + message.ToUtf8();
  }
  if (ZEMFillDictionary::Lookup(kCommandClass)) return true;
  std::string searched;
  for (const ZEMUnicodeString& folder : folders) searched += (searched.empty() ? "" : ":") + folder.ToUtf8();
  oError = "the Select Under module is not loaded: no library in the module path (" + searched +
           ") registers " + kCommandClass + problems;
  return false;
}

bool ZEMCliHost::Open(const std::string& path, std::string& oError, bool strict, const std::string& structure) {
  ZEMUnicodeString error;
  ZEMPLMStructureFile::Options options;
  options.Strict = strict;
  options.Structure = QString::fromStdString(structure);
  std::vector<std::string> warnings;
  // The session reports its own progress ("opening bicycle.db 45%").
  ZEMCliProgress progress;
  progress.Install();
  const HRESULT rc = ZEMPLMSession::Open(QString::fromLocal8Bit(path.c_str()), options, _pSession, error, &warnings);
  progress.Done();
  PrintWarnings(warnings);
  if (FAILED(rc) || !_pSession) {
    oError = error.IsEmpty() ? path + ": cannot be opened" : error.ToUtf8();
    return false;
  }
  if (FAILED(_pSession->ShowInWindow(Context().GetCurrentWindow(), Context().GetEditor()))) {
    oError = path + ": the structure cannot be shown";
    return false;
  }
  return true;
}

void ZEMCliHost::PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) std::fprintf(stderr, "selectunder: %s\n", warning.c_str());
}

std::string ZEMCliHost::LabelOf(ZEMBaseUnknown* node) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!navigate) return {};
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate->ListNodeTexts());
  return texts && texts->Size() > 0 ? (*texts)[1].ToUtf8() : std::string();
}

std::string ZEMCliHost::GetRootLabel() const {
  ZEMNavigController* controller = Context().GetNavigController();
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  return root ? LabelOf(root->GetNode()) : std::string();
}

ZEMCliHost::Labels ZEMCliHost::LabelsOf(ZEMBaseUnknown* object) const {
  ZEMFrmEditor* editor = Context().GetEditor();
  const ZEMBaseUnknown_var document = editor ? editor->GetEditedContents() : ZEMBaseUnknown_var();
  auto path = ZEMQueryVar<ZEMPathElement>(object);
  Labels labels;
  for (int e = 0; path && e < path->GetSize(); ++e) {
    ZEMBaseUnknown* element = (*path)[e];
    if (e == 0 && document && element == document.get()) continue;
    // Only the tree's nodes have labels; anything else in a path is not shown.
    if (ZEMQueryVar<ZEMINavigateObject>(element)) labels.push_back(LabelOf(element));
  }
  return labels;
}

std::vector<ZEMCliHost::Labels> ZEMCliHost::GetSelection() const {
  std::vector<Labels> out;
  ZEMCSO* cso = Context().GetCSO();
  if (!cso) return out;
  for (int i = 1; i <= cso->GetSize(); ++i) out.push_back(LabelsOf(cso->GetElement(i)));
  return out;
}

int ZEMCliHost::GetHidden(std::vector<std::pair<Labels, int>>& oUnder) const {
  oUnder.clear();
  ZEMFrmEditor* editor = Context().GetEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  if (!report || !report->HasReport()) return 0;
  for (int i = 1; i <= report->GetBranchCount(); ++i) {
    const ZEMFrmSearchReport::Branch* branch = report->GetBranch(i);
    oUnder.emplace_back(LabelsOf(branch->Path.get()), branch->Hidden);
  }
  return report->GetHiddenCount();
}

bool ZEMCliHost::Reveal() {
  ZEMFrmEditor* editor = Context().GetEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  if (!report || report->GetHiddenCount() == 0) return false;
  HRESULT rc = E_FAIL;
  // As a user's action: the delayed destructions it asks for run after it.
  ZEMDispatchLoop::Dispatch([&] { rc = report->Reveal(Context().GetNavigController()); });
  return rc == S_OK;
}

bool ZEMCliHost::GetPanelTitle(std::string& oTitle) const {
  ZEMVidFraWindow* panel = ZEMVidFraWindow::FindShownWindow(kPanel);
  if (!panel) return false;
  oTitle = panel->GetTitle().ToUtf8();
  return true;
}

int ZEMCliHost::ReportNewMessages() {
  const auto& messages = _pDriver->GetMessages();
  int count = 0;
  for (; _ReportedMessages < messages.size(); ++_ReportedMessages, ++count) {
    const ZEMAutoDriver::Message& m = messages[_ReportedMessages];
    std::fprintf(stderr, "%s: %s\n", m.title.ToUtf8().c_str(), m.text.ToUtf8().c_str());
  }
  return count;
}

void ZEMCliHost::PrintSelection(bool json, bool countOnly) const {
  const std::vector<Labels> selection = GetSelection();
  std::vector<std::pair<Labels, int>> under;
  const int hidden = GetHidden(under);
  if (!json) {
    if (!countOnly)
      for (const Labels& path : selection) std::printf("%s\n", ZEMLabelPath::Join(path).c_str());
    std::printf("%zu selected\n", selection.size());
    if (hidden > 0) {
      std::fflush(stdout);  // the line follows the count where both streams meet
      std::fprintf(stderr, "%d more under %zu collapsed node%s\n", hidden, under.size(), under.size() == 1 ? "" : "s");
    }
    return;
  }
  nlohmann::ordered_json out;
  if (!countOnly) out["selected"] = selection;
  out["count"] = selection.size();
  out["hidden"] = hidden;
  out["hiddenUnder"] = nlohmann::ordered_json::array();
  for (const auto& [labels, count] : under) {
    nlohmann::ordered_json branch(labels);
    branch.push_back(count);
    out["hiddenUnder"].push_back(branch);
  }
  std::string title;
  out["title"] = GetPanelTitle(title) ? nlohmann::ordered_json(title) : nlohmann::ordered_json(nullptr);
  out["messages"] = nlohmann::ordered_json::array();
  for (const ZEMAutoDriver::Message& m : _pDriver->GetMessages())
    out["messages"].push_back({{"title", m.title.ToUtf8()}, {"text", m.text.ToUtf8()}});
  std::printf("%s\n", Dump(out).c_str());
}

void ZEMCliHost::PrintLines(const std::vector<std::string>& lines, bool json) {
  if (!json) {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return;
  }
  std::printf("%s\n", Dump(nlohmann::ordered_json{{"lines", lines}}).c_str());
}

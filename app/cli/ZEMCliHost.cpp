/*
 * Sets up a display-free host for a Select Under session and reports its outcome as text or JSON.
 * The scoped context supplies the window, editor, navigation controller and current selection; the
 * driver is built on that same context, and an opened structure is shown in it. The printing
 * methods keep no result of their own: they read the live context when called, so what they print
 * is the state at that moment. PrintSelection and PrintPreview gather their numbers differently
 * and then meet in PrintCounts, which owns both output forms. Teardown runs from the command down
 * to the structure session.
 */
#include "app/cli/ZEMCliHost.h"

#include <QString>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMLabelPath.h"
#include "app/cli/ZEMCliProgress.h"
#include "app/cli/ZEMCliReport.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/frame/ZEMCSO.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/frame/ZEMFrmDateMeaning.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmMatchReasons.h"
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
// LoadModules looks this name up in the dictionary to decide whether loading succeeded, so it has
// to match the name the module registers, letter for letter.
constexpr const char* kCommandClass = "ZEMUNISelectUnderCmd";
constexpr const char* kPanel = "SelectUnder_MainPanel";

nlohmann::ordered_json TextOrNull(const ZEMUnicodeString& text, bool present = true) {
  return present ? nlohmann::ordered_json(text.ToUtf8()) : nlohmann::ordered_json(nullptr);
}

// What decided one selected object: the attribute and the value found (a date as local ISO
// 8601), the values it is not for an inverted search, the pattern a label met, the sentence
// the desktop shows. Null attribute and value for an object selected without a match (a
// picked node kept in the selection).
nlohmann::ordered_json Why(const ZEMFrmMatchReasons::Reason* reason) {
  using Criteria = ZEMFrmMatchReasons::Criteria;
  nlohmann::ordered_json why;
  // Both keys are set before the early return, so they are present whichever rule applies; the
  // ordered object prints keys in the order they were added.
  why["attribute"] = nullptr;
  why["value"] = nullptr;
  if (!reason || !reason->Under) return why;
  const Criteria& criteria = *reason->Under;
  if (criteria.rule == Criteria::AttributeRule) {
    why["attribute"] = criteria.Attribute.ToUtf8();
    // HasValue is tested first: without it neither Date nor Value is read, and null keeps a
    // missing value apart from an empty text.
    why["value"] = !reason->HasValue ? nlohmann::ordered_json(nullptr)
                   : criteria.Date   ? nlohmann::ordered_json(ZEMFrmDateMeaning::Iso(reason->Date))
                                     : nlohmann::ordered_json(reason->Value.ToUtf8());
  } else if (criteria.rule == Criteria::LabelRule) {
    why["value"] = reason->Value.ToUtf8();
    // An inverted search has no met pattern to name, so the key is left out and the "not" list
    // below carries the patterns instead.
    if (!criteria.Invert) why["pattern"] = TextOrNull(ZEMFrmMatchReasons::CriterionText(criteria, reason->Matched));
  } else {
    // Here attribute and value stay null, and the type alone tells why the object was selected.
    why["type"] = criteria.Type.ToUtf8();
  }
  if (criteria.Invert && criteria.rule != Criteria::TypeRule) {
    why["not"] = nlohmann::ordered_json::array();
    // CriterionText counts from 1, so the loop includes the size itself: three values are asked
    // for as 1, 2 and 3.
    for (int i = 1; i <= static_cast<int>(criteria.Values.size()); ++i)
      why["not"].push_back(ZEMFrmMatchReasons::CriterionText(criteria, i).ToUtf8());
  }
  why["text"] = ZEMFrmMatchReasons::Describe(*reason).ToUtf8();
  return why;
}

// The date criteria: each value's attribute, mode and the instants it admits, [from, to).
nlohmann::ordered_json DateCriteria(const ZEMFrmMatchReasons* reasons) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  auto criteria = reasons ? reasons->GetCriteria() : nullptr;
  // A search without dates gives an empty array, not null, so readers of "criteria" can loop over
  // it without a test.
  if (!criteria || !criteria->Date) return out;
  for (std::size_t i = 0; i < criteria->Days.size(); ++i) {
    // The modes may be fewer than the days: with two days and one mode, the second day is read
    // with mode 0.
    const int mode = i < criteria->DateModes.size() ? criteria->DateModes[i] : 0;
    const ZEMFrmDateMeaning::Range range = ZEMFrmDateMeaning::RangeOf(mode, criteria->Days[i]);
    // An end of the range that is not set becomes null, meaning that the range is open on that
    // side.
    auto instant = [](const std::optional<std::int64_t>& at) {
      return at ? nlohmann::ordered_json(ZEMFrmDateMeaning::Iso(*at)) : nlohmann::ordered_json(nullptr);
    };
    out.push_back({{"attribute", criteria->Attribute.ToUtf8()},
                   {"mode", ZEMFrmDateMeaning::ModeName(mode)},
                   {"from", instant(range.From)},
                   {"to", instant(range.To)},
                   {"text", ZEMFrmDateMeaning::Describe(criteria->Attribute, mode, criteria->Days[i]).ToUtf8()}});
  }
  return out;
}

}  // namespace

// Members are initialised in the order they are declared, so _pHost has to stay declared before
// _pDriver: the driver's constructor argument is taken from it.
ZEMCliHost::ZEMCliHost()
    : _pHost(std::make_unique<ZEMScopedHostContext>()), _pDriver(std::make_unique<ZEMAutoDriver>(_pHost->Get())) {}

ZEMCliHost::~ZEMCliHost() {
  // The command ends while the structure it searched is still there.
  if (ZEMCommandEngine* engine = Context().GetEngine()) engine->Interrupt();
  // Postponed destructions run now, while the context and the structure they may refer to still
  // exist.
  ZEMDelayedDestruction::Run();
  if (ZEMCSO* cso = Context().GetCSO()) cso->Empty();
  if (ZEMNavigController* controller = Context().GetNavigController()) controller->SetRoot(nullptr);
  if (ZEMFrmEditor* editor = Context().GetEditor()) editor->SetEditedContents(nullptr);
  // The driver was built on the host's context, so it goes first. Context() dereferences _pHost
  // and must not be called after the second reset.
  _pDriver.reset();
  _pHost.reset();
  // The session outlives everything that displayed its contents. Close and Release are both
  // needed, since the pointer is a counted reference held by hand.
  if (_pSession) {
    _pSession->Close();
    _pSession->Release();
    _pSession = nullptr;
  }
}

ZEMHostContext& ZEMCliHost::Context() const { return **_pHost; }

// A library that fails to load does not fail the call by itself. Its message is collected, and the
// collected messages are used only if the command class is still unknown after every library was
// tried.
bool ZEMCliHost::LoadModules(std::string& oError) {
  std::string problems;
  const ZEMListValZEMUnicodeString folders = ZEMModuleLoader::GetSearchPath();
  for (const ZEMUnicodeString& library : ZEMModuleLoader::FindLibraries(folders)) {
    ZEMUnicodeString message;
    if (FAILED(ZEMModuleLoader::Load(library, &message))) problems += "\n  " + message.ToUtf8();
  }
  if (ZEMFillDictionary::Lookup(kCommandClass)) return true;
  std::string searched;
  // The folders are joined with colons and no leading one: two folders a and b read "a:b" in the
  // message.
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
  // The progress report is ended before the warnings are printed. They are printed before the
  // result is checked, so a refused file still shows them.
  progress.Done();
  PrintWarnings(warnings);
  // A success code without a session counts as a failure too. The session's own error text is
  // preferred; the path is named here only when that text is empty.
  if (FAILED(rc) || !_pSession) {
    oError = error.IsEmpty() ? path + ": cannot be opened" : error.ToUtf8();
    return false;
  }
  // When showing fails, the opened session stays in _pSession, and the destructor closes and
  // releases it.
  if (FAILED(_pSession->ShowInWindow(Context().GetCurrentWindow(), Context().GetEditor()))) {
    oError = path + ": the structure cannot be shown";
    return false;
  }
  return true;
}

void ZEMCliHost::PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) ZEMCliReport::Warning(warning);
}

std::string ZEMCliHost::LabelOf(ZEMBaseUnknown* node) { return ZEMImmNavTreeServices::GetNodeLabel(node).ToUtf8(); }

std::string ZEMCliHost::GetRootLabel() const {
  ZEMNavigController* controller = Context().GetNavigController();
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  return root ? LabelOf(root->GetNode()) : std::string();
}

// An object that offers no path interface gives an empty list, because the loop condition tests
// the path before its size.
ZEMCliHost::Labels ZEMCliHost::LabelsOf(ZEMBaseUnknown* object) const {
  ZEMFrmEditor* editor = Context().GetEditor();
  const ZEMBaseUnknown_var document = editor ? editor->GetEditedContents() : ZEMBaseUnknown_var();
  auto path = ZEMQueryVar<ZEMPathElement>(object);
  Labels labels;
  for (int e = 0; path && e < path->GetSize(); ++e) {
    ZEMBaseUnknown* element = (*path)[e];
    // Only the first element can be skipped as the document; the same object further down the path
    // would go through the label test like the others.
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
  // The selection counts its elements from 1, unlike the path elements in LabelsOf, which count
  // from 0.
  for (int i = 1; i <= cso->GetSize(); ++i) out.push_back(LabelsOf(cso->GetElement(i)));
  return out;
}

// The list is cleared before the first return, so without a report the caller gets 0 and an empty
// list, not the branches of an earlier call.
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
  // Starts as a failure, so the result is true only if the dispatched action ran and returned
  // exactly S_OK; another success code such as S_FALSE gives false.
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
  // _ReportedMessages is a cursor that persists between calls. With three messages and the cursor
  // at 1, this call counts two and the next counts none. It advances in JSON mode as well, so the
  // returned count does not depend on the output form.
  for (; _ReportedMessages < messages.size(); ++_ReportedMessages, ++count) {
    const ZEMAutoDriver::Message& m = messages[_ReportedMessages];
    // With --json the messages are part of the result.
    if (!ZEMCliReport::IsJson()) std::fprintf(stderr, "%s: %s\n", m.title.ToUtf8().c_str(), m.text.ToUtf8().c_str());
  }
  return count;
}

void ZEMCliHost::PrintSelection(bool json, bool countOnly) const {
  const std::vector<Labels> selection = GetSelection();
  std::vector<std::pair<Labels, int>> under;
  const int hidden = GetHidden(under);
  // Leaving the paths out passes a null list, yet the count still comes from the full selection.
  PrintCounts(json, countOnly ? nullptr : &selection, selection.size(), hidden, under);
}

bool ZEMCliHost::Preview() {
  ZEMFrmEditor* editor = Context().GetEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  if (!report) return false;
  // As a user's action: the delayed destructions it asks for run after it.
  ZEMDispatchLoop::Dispatch([&] { report->RunPreview(true); });
  // Success is read from the report after the dispatch has run, as the dispatched call hands
  // nothing back here.
  return report->HasPreview();
}

void ZEMCliHost::PrintPreview(bool json) const {
  ZEMFrmEditor* editor = Context().GetEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  if (!report || !report->HasPreview()) return;
  std::vector<std::pair<Labels, int>> under;
  for (int i = 1; i <= report->GetPreviewBranchCount(); ++i) {
    const ZEMFrmSearchReport::Branch* branch = report->GetPreviewBranch(i);
    under.emplace_back(LabelsOf(branch->Path.get()), branch->Hidden);
  }
  const ZEMFrmSearchReport::Preview& preview = report->GetPreview();
  // No selection exists for a dry run, so the list is null and the count comes from the preview
  // itself.
  PrintCounts(json, nullptr, static_cast<std::size_t>(preview.Selected), preview.Hidden, under);
}

void ZEMCliHost::PrintCounts(bool json, const std::vector<Labels>* selection, std::size_t count, int hidden,
                             const std::vector<std::pair<Labels, int>>& under) const {
  if (!json) {
    if (selection)
      for (const Labels& path : *selection) std::printf("%s\n", ZEMLabelPath::Join(path).c_str());
    std::printf("%zu selected\n", count);
    if (hidden > 0) {
      std::fflush(stdout);  // the line follows the count where both streams meet
      // The first number is matches, the second is branches; the plural follows the branches, so
      // one branch gives "under 1 collapsed node".
      std::fprintf(stderr, "%d more under %zu collapsed node%s\n", hidden, under.size(), under.size() == 1 ? "" : "s");
    }
    return;
  }
  nlohmann::ordered_json out;
  ZEMFrmEditor* editor = Context().GetEditor();
  const ZEMFrmMatchReasons* reasons = editor ? editor->GetMatchReasons() : nullptr;
  if (selection) {
    out["selected"] = *selection;
    // In the selection's order, each with its path.
    out["why"] = nlohmann::ordered_json::array();
    ZEMCSO* cso = Context().GetCSO();
    // The reasons are read from the current selection, not from the list passed in. The two line
    // up only while the caller's list was taken from that same, unchanged selection.
    for (int i = 1; cso && i <= cso->GetSize(); ++i) {
      ZEMBaseUnknown* path = cso->GetElement(i);
      nlohmann::ordered_json why;
      why["path"] = LabelsOf(path);
      // Merging adds the reason's keys after "path"; an object without a reason still gets its
      // null attribute and value.
      why.update(Why(reasons ? reasons->Find(path) : nullptr));
      out["why"].push_back(why);
    }
  }
  out["count"] = count;
  out["hidden"] = hidden;
  out["hiddenUnder"] = nlohmann::ordered_json::array();
  for (const auto& [labels, count] : under) {
    nlohmann::ordered_json branch(labels);
    // The branch is one flat array with its count last: labels A and B with 22 hidden matches give
    // ["A", "B", 22]. This count is the branch's own and hides the parameter of the same name.
    branch.push_back(count);
    out["hiddenUnder"].push_back(branch);
  }
  std::string title;
  out["criteria"] = DateCriteria(reasons);
  out["title"] = GetPanelTitle(title) ? nlohmann::ordered_json(title) : nlohmann::ordered_json(nullptr);
  // Created as an array first, so that a run without messages prints [] and not null.
  out["messages"] = nlohmann::ordered_json::array();
  for (const ZEMAutoDriver::Message& m : _pDriver->GetMessages())
    out["messages"].push_back({{"title", m.title.ToUtf8()}, {"text", m.text.ToUtf8()}});
  ZEMCliReport::Result(std::move(out));
}

void ZEMCliHost::PrintLines(const std::vector<std::string>& lines, bool json) {
  if (!json) {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return;
  }
  ZEMCliReport::Result(nlohmann::ordered_json{{"lines", lines}});
}

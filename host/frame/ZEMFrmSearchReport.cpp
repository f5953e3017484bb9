/*
 * Holds the counts and hidden branches of a search's last run, and separately those of a preview
 * of the next one. It does no searching itself: it sends the preview or reveal notification, and
 * the search answers by calling SetPreview or SetReport, possibly while that notification is still
 * being sent. Changes of criteria go through a restartable delay, so a burst of them leads to one
 * preview. _Revealing and _PreviewMayComplete are set only for the length of such a call.
 */
#include "host/frame/ZEMFrmSearchReport.h"

#include <memory>

#include "host/dialog/ZEMDelayedCall.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"

ZEM_IMPLEMENT_INTERFACE(ZEMFrmSearchReport)

namespace {
// The first graph node of the tree that shows `node` (as the search reads the expanded state).
ZEMIGraphNode* Shown(ZEMNavigController* controller, ZEMBaseUnknown* node) {
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(controller->GetAssociatedElements(node));
  if (!shown || shown->IsEmpty()) return nullptr;
  // The list counts from 1, and it is freed on return, so the result is borrowed from the tree.
  return ZEMQueryVar<ZEMIGraphNode>((*shown)[1]).get();  // the tree holds it
}

// Looks at the direct children only, so the caller has to walk down level by level.
ZEMIGraphNode* ShownChild(ZEMIGraphNode* father, ZEMBaseUnknown* node) {
  const int count = father->GetChildCount();
  for (int i = 1; i <= count; ++i)
    if (ZEMIGraphNode* child = father->GetChildGraphNode(i); child && child->GetNode() == node)
      return child;
  return nullptr;
}
}  // namespace

// A preview sent by the delay passes false, so only RunPreview can allow the session to be
// completed.
ZEMFrmSearchReport::ZEMFrmSearchReport()
    : ZEMCommand("SearchReport"),
      _pChanged(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMFrmSearchReportChanged"))),
      _pReveal(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMFrmSearchReportReveal"))),
      _pPreview(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMFrmSearchReportPreview"))),
      _pPreviewCall(std::make_unique<ZEMDelayedCall>([this] { SendPreview(false); })) {}

// Defined here because the header only declares ZEMDelayedCall, and the unique_ptr needs the whole
// type to delete it.
ZEMFrmSearchReport::~ZEMFrmSearchReport() = default;

const ZEMFrmSearchReport::Branch* ZEMFrmSearchReport::GetBranch(int position) const {
  if (position < 1 || position > GetBranchCount()) return nullptr;
  return &_Branches[static_cast<std::size_t>(position - 1)];
}

void ZEMFrmSearchReport::Changed() {
  if (_pChanged) SendNotification(_pChanged);
}

void ZEMFrmSearchReport::SetReport(int selected, std::vector<Branch> branches) {
  // Dropped before the sum is made, so the total agrees with the branches kept: hidden counts of
  // 3, 0 and 2 give 5 in two branches, provided both have a path.
  std::erase_if(branches, [](const Branch& b) { return b.Hidden <= 0 || !b.Path; });
  _Reported = true;
  _Stale = false;
  _Selected = selected;
  _Hidden = 0;
  for (const Branch& b : branches) _Hidden += b.Hidden;
  _Branches = std::move(branches);
  Changed();
}

void ZEMFrmSearchReport::Clear() {
  // Comes before the early return, so a waiting preview is cancelled even when there is nothing to
  // forget.
  _pPreviewCall->Stop();
  if (!_Reported && !_HasPreview) return;
  _Reported = _HasPreview = _Stale = false;
  _Selected = _Hidden = 0;
  _Preview = Preview();
  _PreviewBranches.clear();
  _Branches.clear();
  Changed();
}

void ZEMFrmSearchReport::SetPreview(const Preview& preview, std::vector<Branch> branches) {
  std::erase_if(branches, [](const Branch& b) { return b.Hidden <= 0 || !b.Path; });
  _HasPreview = true;
  _Preview = preview;
  _PreviewBranches = std::move(branches);
  Changed();
}

const ZEMFrmSearchReport::Branch* ZEMFrmSearchReport::GetPreviewBranch(int position) const {
  if (position < 1 || position > GetPreviewBranchCount()) return nullptr;
  return &_PreviewBranches[static_cast<std::size_t>(position - 1)];
}

void ZEMFrmSearchReport::ClearPreview() {
  if (!_HasPreview) return;
  _HasPreview = false;
  _Preview = Preview();
  _PreviewBranches.clear();
  Changed();
}

void ZEMFrmSearchReport::AskPreview() {
  // Read before Start, which makes the call pending. Asks at 0, 100 and 200 ms send one change
  // notification, at the first, and one preview about 350 ms in.
  const bool waiting = _pPreviewCall->IsPending();
  _pPreviewCall->Start(PreviewDelayMs);
  // A front-end shows the preview as being counted until it comes.
  if (!waiting) Changed();
}

bool ZEMFrmSearchReport::IsPreviewPending() const { return _pPreviewCall->IsPending(); }

void ZEMFrmSearchReport::RunPreview(bool mayComplete) {
  // Cancels a waiting ask, which would otherwise send a second preview after this one.
  _pPreviewCall->Stop();
  SendPreview(mayComplete);
}

void ZEMFrmSearchReport::SendPreview(bool mayComplete) {
  ZEMVar<ZEMFrmSearchReport> keep(this);  // a listener may end the search that holds us
  _PreviewMayComplete = mayComplete;
  if (_pPreview) SendNotification(_pPreview);
  _PreviewMayComplete = false;
}

void ZEMFrmSearchReport::MarkStale() {
  if (_Revealing || _Stale || !_Reported) return;
  _Stale = true;
  Changed();
}

HRESULT ZEMFrmSearchReport::Reveal(ZEMNavigController* controller) {
  if (!controller) return E_FAIL;
  if (_Hidden == 0) return S_FALSE;
  // The report changes when the search runs again: expand from a copy. What Reveal expands
  // is what the report asked for: it does not make the report out of date.
  ZEMVar<ZEMFrmSearchReport> keep(this);  // a listener may end the search that holds us
  // Resets the flag on every way out. It is declared after `keep` and so destroyed before it,
  // while the report that owns the flag is still alive.
  struct Revealing {
    explicit Revealing(bool& flag) : _Flag(flag) { _Flag = true; }
    ~Revealing() { _Flag = false; }
    bool& _Flag;
  } revealing(_Revealing);
  const std::vector<Branch> branches = _Branches;
  for (const Branch& branch : branches) {
    // For depths 0, 1, 2, 1 the list grows to three entries; the last entry cuts it back to one,
    // so its father is again the node at depth 0.
    std::vector<ZEMIGraphNode*> fathers;  // the graph node of each depth on the way down
    for (const auto& [depth, node] : branch.Expand) {
      ZEMIGraphNode* shown = nullptr;
      if (depth == 0)
        shown = Shown(controller, node);
      else if (depth <= static_cast<int>(fathers.size()) &&
               fathers[static_cast<std::size_t>(depth - 1)])
        shown = ShownChild(fathers[static_cast<std::size_t>(depth - 1)], node);
      fathers.resize(static_cast<std::size_t>(depth));
      // A node not found is kept as null, so the entries below it find no father and are skipped
      // as well.
      fathers.push_back(shown);
      // Fathers come before their children in Expand, so a node is open before its children are
      // looked up in it.
      if (shown && !shown->IsExpanded()) shown->Expand();
    }
  }
  // The flag is still set here, so MarkStale calls made while the search runs again are ignored.
  if (_pReveal) SendNotification(_pReveal);
  return S_OK;
}

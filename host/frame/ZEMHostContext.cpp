/*
 * Owns the frame, layout, editor and command engine of one host and publishes one context as the
 * current one. The tree and the selection are not stored: each getter walks from the layout's
 * current window or from the editor and gives null where a link is missing. WireSelection ties the
 * two together, and a pick travels from graph nodes to paths, then to the running command or else
 * to the selection.
 */
#include "host/frame/ZEMHostContext.h"

#include "host/dialog/ZEMCommandEngine.h"
#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmLayout.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"

namespace {
// Borrowed: SetCurrent neither takes over nor deletes a context, and hands back the previous one
// so that a caller can restore it.
ZEMHostContext* g_Current = nullptr;
}  // namespace

ZEMHostContext::ZEMHostContext()
    : _pFrame(ZEMVar<ZEMApplicationFrame>::Adopt(new ZEMApplicationFrame())),
      _pLayout(ZEMVar<ZEMFrmLayout>::Adopt(new ZEMFrmLayout())),
      _pEditor(ZEMVar<ZEMFrmEditor>::Adopt(new ZEMFrmEditor())),
      _pEngine(std::make_unique<ZEMCommandEngine>()) {
  if (_pLayout) {
    auto window = ZEMVar<ZEMFrmWindow>::Adopt(new ZEMFrmWindow("Window1", true));
    // The first window added becomes current, and WireSelection below needs it to reach the tree.
    _pLayout->AddWindow(window);
  }
  WireSelection();
}

ZEMHostContext::~ZEMHostContext() {
  Shutdown();
  // Cleared only after Shutdown, so code that runs during the closing can still reach this context
  // through GetCurrent.
  if (g_Current == this) g_Current = nullptr;
}

ZEMHostContext* ZEMHostContext::GetCurrent() { return g_Current; }

ZEMHostContext* ZEMHostContext::SetCurrent(ZEMHostContext* context) {
  ZEMHostContext* previous = g_Current;
  g_Current = context;
  return previous;
}

ZEMFrmWindow* ZEMHostContext::GetCurrentWindow() const {
  return _pLayout ? _pLayout->GetCurrentWindow() : nullptr;
}

ZEMNavigBox* ZEMHostContext::GetNavigBox() const {
  ZEMFrmWindow* window = GetCurrentWindow();
  return window ? window->GetNavigBox() : nullptr;
}

ZEMNavigController* ZEMHostContext::GetNavigController() const {
  ZEMNavigBox* box = GetNavigBox();
  return box ? box->GetController() : nullptr;
}

ZEMCSO* ZEMHostContext::GetCSO() const { return _pEditor ? _pEditor->GetCSO() : nullptr; }

void ZEMHostContext::SetFrame(ZEMApplicationFrame* frame) { _pFrame = frame; }

void ZEMHostContext::SetLayout(ZEMFrmLayout* layout) {
  _pLayout = layout;
  WireSelection();
}

void ZEMHostContext::SetEditor(ZEMFrmEditor* editor) {
  _pEditor = editor;
  WireSelection();
}

// Has to run again after a new layout or editor, since either changes which tree watches which
// selection. Without an editor the tree is given null to watch.
void ZEMHostContext::WireSelection() {
  // The tree of the current window highlights the editor's selection.
  if (ZEMNavigBox* box = GetNavigBox()) box->WatchSelection(GetCSO());
}

ZEMVar<ZEMPathElement> ZEMHostContext::MakeSelectionPath(ZEMIGraphNode* graphNode) const {
  ZEMNavigController* controller = GetNavigController();
  if (!controller || !graphNode) return nullptr;
  ZEMVar<ZEMPathElement> path = controller->GetPathOfGraphNode(graphNode);
  if (path && _pEditor)
    if (ZEMBaseUnknown_var contents = _pEditor->GetEditedContents())
      path->AddFatherElement(contents, nullptr);
  return path;
}

HRESULT ZEMHostContext::Pick(const std::vector<ZEMIGraphNode*>& graphNodes) {
  auto picked = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  if (!picked) return E_OUTOFMEMORY;
  // Nodes without a path are skipped; the pick fails only when none is left.
  for (ZEMIGraphNode* g : graphNodes)
    if (ZEMVar<ZEMPathElement> path = MakeSelectionPath(g)) picked->AddElement(path, 0);
  if (picked->GetSize() == 0) return E_FAIL;
  // Any answer other than S_OK sends the pick on to the current selection.
  if (_pEngine && _pEngine->Pick(picked) == S_OK) return S_OK;
  ZEMCSO* cso = GetCSO();
  if (!cso) return S_FALSE;
  return cso->AddSO(picked, 1);
}

void ZEMHostContext::Shutdown() {
  // The running command's Cancel still sees the whole host; what it asks to be deleted
  // later goes before the rest does.
  if (_pEngine) _pEngine->Interrupt();
  ZEMDelayedDestruction::Run();
  // Done while the layout and the editor still exist: the tree stops watching the selection before
  // the editor is let go. On a second call GetNavigBox gives null and this is skipped.
  if (ZEMNavigBox* box = GetNavigBox()) box->WatchSelection(nullptr);
  _pEditor = nullptr;
  _pLayout = nullptr;
  _pFrame = nullptr;
  // Runs once more for deletions requested while the pieces were being released.
  ZEMDelayedDestruction::Run();
}

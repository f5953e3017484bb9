/*
 * Maintains the process-wide list of existing windows and the state of each one. The constructor
 * adds a window and the destructor removes it, so the raw pointers in the list hold no references.
 * Lookups by name read that list, and closing sends a notification before the optional hiding.
 */
#include "host/ui/ZEMVidFraWindow.h"

#include <algorithm>
#include <cstring>

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidFraWindow)
ZEM_VID_IMPLEMENT_META(ZEMVidFraWindow, ZEMVidWidget)

namespace {
std::vector<ZEMVidFraWindow*>& Windows() {
  static std::vector<ZEMVidFraWindow*> windows;
  return windows;
}
}  // namespace

ZEMVidFraWindow::ZEMVidFraWindow(ZEMCommand* parent, const char* name, int style)
    : ZEMVidWidget(parent, name), _Style(style) {
  SetInitialVisibility(0);
  Windows().push_back(this);
}

ZEMVidFraWindow::~ZEMVidFraWindow() {
  auto& w = Windows();
  // Without this, the list would keep a pointer to a destroyed window.
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

void ZEMVidFraWindow::SetTitle(const ZEMUnicodeString& title) {
  if (title == _Title) return;
  _Title = title;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Title);
}

HRESULT ZEMVidFraWindow::SetApplicativeWidget(ZEMVidWidget* widget) {
  if (GetChildCount() > 0) return E_UNEXPECTED;
  return AdoptChild(widget);
}

void ZEMVidFraWindow::SetFlag(int& flag, int on) {
  // Reduces any non-zero value to 1, so that setting 5 over 1 counts as no change.
  on = on ? 1 : 0;
  if (flag == on) return;
  flag = on;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Flags);
}

HRESULT ZEMVidFraWindow::UserClose() {
  if (!IsShown() || !_CloseButton) return E_UNEXPECTED;
  ZEMVar<ZEMVidWidget> self(this);  // the listener may release the window
  SendKindNotification(CloseKind);
  AutoClose();
  return S_OK;
}

void ZEMVidFraWindow::AutoClose() {
  if (_AutoClose) SetVisibleFlag(0);
}

std::vector<ZEMVidFraWindow*> ZEMVidFraWindow::GetWindows() { return Windows(); }

ZEMVidFraWindow* ZEMVidFraWindow::FindShownWindow(const char* name) {
  if (!name) return nullptr;
  const auto& w = Windows();
  // Windows are appended as they are created, so walking backwards meets the newest first.
  for (auto it = w.rbegin(); it != w.rend(); ++it)
    if ((*it)->IsShown() && std::strcmp((*it)->GetName(), name) == 0) return *it;
  return nullptr;
}

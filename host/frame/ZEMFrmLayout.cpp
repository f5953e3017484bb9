/*
 * Keeps the layout's windows in a counted list, in the order they were added, beside a plain
 * pointer to the current one. AddWindow, RemoveWindow and SetCurrentWindow leave that pointer
 * either null or on a window of the list, so it needs no reference of its own.
 */
#include "host/frame/ZEMFrmLayout.h"

#include <algorithm>

#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMHostContext.h"

ZEM_IMPLEMENT_INTERFACE(ZEMFrmLayout)

ZEMFrmLayout::~ZEMFrmLayout() = default;

ZEMFrmLayout* ZEMFrmLayout::GetCurrentLayout() {
  ZEMHostContext* context = ZEMHostContext::GetCurrent();
  return context ? context->GetLayout() : nullptr;
}

ZEMCommand* ZEMFrmLayout::applicationWindow() {
  ZEMApplicationFrame* frame = ZEMApplicationFrame::GetFrame();
  return frame ? frame->GetMainWindow() : nullptr;
}

void ZEMFrmLayout::AddWindow(ZEMFrmWindow* window) {
  if (!window) return;
  for (auto& w : _Windows)
    if (w.get() == window) return;
  _Windows.emplace_back(window);
  // After SetCurrentWindow(nullptr) this applies again: the next new window becomes current even
  // though the list already holds others.
  if (!_pCurrentWindow) _pCurrentWindow = window;
}

void ZEMFrmLayout::RemoveWindow(ZEMFrmWindow* window) {
  auto it = std::find_if(_Windows.begin(), _Windows.end(),
                         [&](const ZEMVar<ZEMFrmWindow>& w) { return w.get() == window; });
  if (it == _Windows.end()) return;
  // Holds a reference across the erase, so the window cannot be destroyed while _pCurrentWindow
  // may still point to it.
  ZEMVar<ZEMFrmWindow> keep = *it;
  _Windows.erase(it);
  if (_pCurrentWindow == window)
    _pCurrentWindow = _Windows.empty() ? nullptr : _Windows.front().get();
}

HRESULT ZEMFrmLayout::SetCurrentWindow(ZEMFrmWindow* window) {
  if (!window) {
    _pCurrentWindow = nullptr;
    return S_OK;
  }
  for (auto& w : _Windows)
    if (w.get() == window) {
      _pCurrentWindow = window;
      return S_OK;
    }
  return E_FAIL;
}

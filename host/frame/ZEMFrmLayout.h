#pragma once
// The layout of the application's document windows, with the current one.
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"

class ZEMCommand;
class ZEMFrmWindow;

class ZEMFrmLayout : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMFrmLayout)
 public:
  ZEMFrmLayout() = default;

  // The layout of the current host context, borrowed; null when there is none.
  static ZEMFrmLayout* GetCurrentLayout();
  // The parent of application-wide windows (message windows): the frame's main window of
  // the current host context, borrowed; null without frame.
  static ZEMCommand* applicationWindow();

  ZEMFrmWindow* GetCurrentWindow() const { return _pCurrentWindow; }  // borrowed, or null
  // Adds a window (the layout takes a reference); the first one added becomes current.
  void AddWindow(ZEMFrmWindow* window);
  // Removes a window; when it was the current one, the first window left becomes current.
  void RemoveWindow(ZEMFrmWindow* window);
  // Makes a window of the layout current; null: no current window. E_FAIL for another window.
  HRESULT SetCurrentWindow(ZEMFrmWindow* window);
  int GetWindowCount() const { return static_cast<int>(_Windows.size()); }

 protected:
  ~ZEMFrmLayout() override;

 private:
  std::vector<ZEMVar<ZEMFrmWindow>> _Windows;  // counted
  ZEMFrmWindow* _pCurrentWindow = nullptr;     // one of _Windows, or null
};

#pragma once
// The application frame: its main window is the parent of the panels and dialogs that
// commands open.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMCommand;

class ZEMApplicationFrame : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMApplicationFrame)
 public:
  // Makes its own main window, a plain command named "MainWindow"; a front-end may put its
  // own in its place with SetMainWindow.
  ZEMApplicationFrame();

  // The frame of the current host context, borrowed; null when there is none.
  static ZEMApplicationFrame* GetFrame();

  ZEMCommand* GetMainWindow() const { return _pMainWindow.get(); }  // borrowed
  void SetMainWindow(ZEMCommand* window) { _pMainWindow = window; }

 protected:
  ~ZEMApplicationFrame() override;

 private:
  ZEMVar<ZEMCommand> _pMainWindow;  // counted
};

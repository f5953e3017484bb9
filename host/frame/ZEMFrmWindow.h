#pragma once
// A document window of the layout. A window made with a tree offers ZEMIWindowWithGraph and
// owns its tree view; a window without one does not offer the interface.
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMIWindowWithGraph.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMFrmWindow : public ZEMCommand, public ZEMIWindowWithGraph {
  ZEM_DECLARE_INTERFACE(ZEMFrmWindow)
 public:
  explicit ZEMFrmWindow(const char* name = "Window", bool withTree = true);

  ZEMNavigBox* GetNavigBox() override { return _pNavigBox.get(); }
  HRESULT QueryInterface(const IID& iid, void** ppv) override;

 protected:
  ~ZEMFrmWindow() override;

 private:
  ZEMVar<ZEMNavigBox> _pNavigBox;  // counted, null for a window without tree
};

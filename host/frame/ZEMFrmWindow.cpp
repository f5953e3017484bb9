/*
 * Builds a document window with or without a tree view and answers interface queries to match.
 */
#include "host/frame/ZEMFrmWindow.h"

#include "host/frame/ZEMNavigBox.h"

ZEM_IMPLEMENT_INTERFACE(ZEMFrmWindow)

ZEMFrmWindow::ZEMFrmWindow(const char* name, bool withTree) : ZEMCommand(name) {
  if (withTree) {
    _pNavigBox = ZEMVar<ZEMNavigBox>::Adopt(new ZEMNavigBox(true));
    if (_pNavigBox) _pNavigBox->SetFather(this);
  }
}

ZEMFrmWindow::~ZEMFrmWindow() = default;

HRESULT ZEMFrmWindow::QueryInterface(const IID& iid, void** ppv) {
  // The class derives from ZEMIWindowWithGraph either way, so a window without a tree refuses it
  // here, before the base is asked. The identifier is compared by address.
  if (&iid == &ZEMIWindowWithGraph::ClassId() && !_pNavigBox) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return ZEMBaseUnknown::QueryInterface(iid, ppv);
}

/*
 * Creates the editor with its selection, search report and match reasons in place, adopting each
 * so that the reference from new becomes the editor's own, and finds the current editor through
 * the host context.
 */
#include "host/frame/ZEMFrmEditor.h"

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"

ZEM_IMPLEMENT_INTERFACE(ZEMFrmEditor)

ZEMFrmEditor::ZEMFrmEditor()
    : _pCSO(ZEMVar<ZEMCSO>::Adopt(new ZEMCSO())),
      _pSearchReport(ZEMVar<ZEMFrmSearchReport>::Adopt(new ZEMFrmSearchReport())),
      _pMatchReasons(ZEMVar<ZEMFrmMatchReasons>::Adopt(new ZEMFrmMatchReasons())) {}

ZEMFrmEditor::~ZEMFrmEditor() = default;

ZEMFrmEditor* ZEMFrmEditor::GetCurrentEditor() {
  ZEMHostContext* context = ZEMHostContext::GetCurrent();
  return context ? context->GetEditor() : nullptr;
}

/*
 * Passes session completion requests on to the session that belongs to a window. The service holds
 * no state: both calls look the session up afresh.
 */
#include "host/plm/ARQUniSceneQueryServices.h"

#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ARQUniSceneQueryServices)

ARQUniSceneQueryServices* ARQUniSceneQueryServices::Factory() {
  // This tests only the current session; a window without one still makes the calls below return
  // E_FAIL.
  if (!ZEMPLMSession::GetCurrent()) return nullptr;
  return new ARQUniSceneQueryServices;
}

HRESULT ARQUniSceneQueryServices::EnrichSession(ZEMBaseUnknown* window, const ZEMListValZEMString& attributeIds,
                                                const ZEMListValZEMString& typeNames, void*, void*) {
  ZEMPLMSession* session = ZEMPLMSession::FindForWindow(window);
  if (!session) return E_FAIL;
  // Type names go first here, the reverse of this method's own order; both lists have the same
  // type, so the compiler would accept a swap.
  return session->Complete(typeNames, attributeIds);
}

HRESULT ARQUniSceneQueryServices::IsSessionComplete(ZEMBaseUnknown* window, const ZEMListValZEMString& typeNames) {
  ZEMPLMSession* session = ZEMPLMSession::FindForWindow(window);
  if (!session) return E_FAIL;
  return session->IsComplete(typeNames);
}

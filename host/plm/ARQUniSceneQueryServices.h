#pragma once
// The scene query service: session completion for the window's session.
#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown.h"

class ARQUniSceneQueryServices : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ARQUniSceneQueryServices)
 public:
  // The service, one reference for the caller; null when no session is open.
  static ARQUniSceneQueryServices* Factory();

  // Loads into the session shown in `window` the objects of the listed types that are not
  // loaded yet, with their nodes, before returning. The callback and the error monitor are
  // not used (null). Fails, changing nothing, without a session for the window, for an
  // unknown type or when the repository cannot be read.
  HRESULT EnrichSession(ZEMBaseUnknown* window, const ZEMListValZEMString& attributeIds,
                        const ZEMListValZEMString& typeNames, void* operationCallback, void* errorMonitor);
  // S_OK when a completion for the listed types would load nothing more into the session
  // shown in `window`, S_FALSE when it would; E_FAIL without a session or for an unknown
  // type. Reads only.
  HRESULT IsSessionComplete(ZEMBaseUnknown* window, const ZEMListValZEMString& typeNames);

 protected:
  ARQUniSceneQueryServices() = default;
};

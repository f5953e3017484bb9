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

 protected:
  ARQUniSceneQueryServices() = default;
};

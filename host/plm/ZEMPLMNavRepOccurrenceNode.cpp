/*
 * Gets the related object from the session as the node's object 0.
 */
#include "host/plm/ZEMPLMNavRepOccurrenceNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavRepOccurrenceNode::GetRelatedObject(ZEMBaseUnknown_var& oObject) {
  // The session's answer empties oObject first.
  if (ZEMPLMSession* session = GetSession()) return session->NodeObject(_Index, 0, oObject);
  // No session call has emptied it on this path.
  oObject = nullptr;
  return E_FAIL;
}

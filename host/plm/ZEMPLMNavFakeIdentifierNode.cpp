/*
 * Asks the session for the node's target by index; a closed session gives null and E_FAIL.
 */
#include "host/plm/ZEMPLMNavFakeIdentifierNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavFakeIdentifierNode::GetIdentifiedObject(ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  ZEMPLMSession* session = GetSession();
  return session ? session->NodeTarget(_Index, oObject) : E_FAIL;
}

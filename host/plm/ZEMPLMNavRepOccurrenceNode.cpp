#include "host/plm/ZEMPLMNavRepOccurrenceNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavRepOccurrenceNode::GetRelatedObject(ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  ZEMPLMSession* session = GetSession();
  return session ? session->NodeObject(_Index, 0, oObject) : E_FAIL;
}

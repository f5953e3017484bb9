#include "host/plm/ZEMPLMNavFakeIdentifierNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavFakeIdentifierNode::GetIdentifiedObject(ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  return _pSession ? _pSession->NodeTarget(_Index, oObject) : E_FAIL;
}

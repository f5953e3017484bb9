#include "host/plm/ZEMPLMNavOccurrenceNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavOccurrenceNode::GetFirstRelatedObject(ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  return _pSession ? _pSession->NodeObject(_Index, 0, oObject) : E_FAIL;
}

HRESULT ZEMPLMNavOccurrenceNode::GetSecondRelatedObject(ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  return _pSession ? _pSession->NodeObject(_Index, 1, oObject) : E_FAIL;
}

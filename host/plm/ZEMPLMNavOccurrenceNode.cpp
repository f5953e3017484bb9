#include "host/plm/ZEMPLMNavOccurrenceNode.h"

#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavOccurrenceNode::GetFirstRelatedObject(ZEMBaseUnknown_var& oObject) {
  // The session's answer empties oObject first.
  if (ZEMPLMSession* session = GetSession()) return session->NodeObject(_Index, 0, oObject);
  oObject = nullptr;
  return E_FAIL;
}

HRESULT ZEMPLMNavOccurrenceNode::GetSecondRelatedObject(ZEMBaseUnknown_var& oObject) {
  // The session's answer empties oObject first.
  if (ZEMPLMSession* session = GetSession()) return session->NodeObject(_Index, 1, oObject);
  oObject = nullptr;
  return E_FAIL;
}

// Most nodes a tree shows are occurrences: keep them in the pool's 48-byte class. They are 40
// bytes: three table pointers (the node with ZEMINavigateObject, the occurrence interface, the
// counted base), the count word and the node's number and session's number.
static_assert(sizeof(ZEMPLMNavOccurrenceNode) <= 48, "an occurrence node outgrew its pool class");

/*
 * Passes queries for three object interfaces to the session's object for this node and answers the
 * rest itself.
 */
#include "host/plm/ZEMPLMNavComponentNode.h"

#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMPLMSession.h"

HRESULT ZEMPLMNavComponentNode::QueryInterface(const IID& iid, void** ppv) {
  if (&iid == &ZEMIPLMComponent::ClassId() || &iid == &ZEMIPLMNavEntity::ClassId() || &iid == &ZEMICkeObject::ClassId()) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    ZEMBaseUnknown_var object;
    ZEMPLMSession* session = GetSession();
    // Once the session is closed these interfaces get E_NOINTERFACE, with no fallback to the node
    // itself.
    if (!session || FAILED(session->NodeObject(_Index, 0, object)) || !object) return E_NOINTERFACE;
    return object->QueryInterface(iid, ppv);
  }
  return QueryKnown(this, iid, ppv);
}

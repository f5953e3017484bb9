#include "host/plm/ZEMPLMObject.h"

#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMInterfaceTable.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMObject)

namespace {
// Every identifier but the three a walk asks for, out of line: those three are then answered
// without saving the registers the table needs.
[[gnu::noinline]] HRESULT QueryOther(ZEMPLMObject* self, const IID& iid, void** ppv) {
  HRESULT rc = E_NOINTERFACE;
  if (ZEMInterfaceTable<ZEMPLMObject, ZEMIPLMComponent, ZEMIPLMNavEntity, ZEMICkeObject, ZEMPLMObject, ZEMBaseUnknown,
                        ZEMINavigateObject, ZEMIPLMNavOccurrence, ZEMIPLMNavRepOccurrence,
                        ZEMIImmFakeIdentifier>::Find(self, iid, ppv, rc))
    return rc;
  return self->ZEMBaseUnknown::QueryInterface(iid, ppv);
}
}  // namespace

ZEMPLMObject::ZEMPLMObject(ZEMPLMSession* session, std::uint32_t index, ZEMPLMType* type)
    : _pSession(session), _Index(index), _pType(type) {}

HRESULT ZEMPLMObject::QueryInterface(const IID& iid, void** ppv) {
  // The three a walk asks every object for, in the order it asks, each a cast to a place the
  // final class fixes.
  void* found = nullptr;
  if (&iid == &ZEMIPLMComponent::ClassId())
    found = static_cast<ZEMIPLMComponent*>(this);
  else if (&iid == &ZEMIPLMNavEntity::ClassId())
    found = static_cast<ZEMIPLMNavEntity*>(this);
  else if (&iid == &ZEMICkeObject::ClassId())
    found = static_cast<ZEMICkeObject*>(this);
  if (found && ppv) {
    *ppv = found;
    AddRef();
    return S_OK;
  }
  return QueryOther(this, iid, ppv);
}

HRESULT ZEMPLMObject::GetPLMTypeId(ZEMPLMTypeId& oId) {
  if (!_pType) return E_FAIL;
  return _pType->GetTypeId(oId);
}

HRESULT ZEMPLMObject::GetPLMType(ZEMPLMType*& oType) {
  oType = _pType.get();
  if (!oType) return E_FAIL;
  oType->AddRef();
  return S_OK;
}

HRESULT ZEMPLMObject::GetCkeType(ZEMPLMType*& oType) { return GetPLMType(oType); }

HRESULT ZEMPLMObject::ListAttributeValues(ZEMListValZEMUnicodeString& oNames, ZEMListValZEMUnicodeString& oValues) {
  if (!_pSession) return E_FAIL;
  return _pSession->ObjectValues(_Index, oNames, oValues);
}

#include "host/plm/ZEMPLMObject.h"

#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMInterfaceTable.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMObject)

ZEMPLMObject::ZEMPLMObject(ZEMPLMSession* session, std::uint32_t index, ZEMPLMType* type)
    : _pSession(session), _Index(index), _pType(type) {}

HRESULT ZEMPLMObject::QueryInterface(const IID& iid, void** ppv) {
  HRESULT rc = E_NOINTERFACE;
  if (ZEMInterfaceTable<ZEMPLMObject, ZEMIPLMComponent, ZEMIPLMNavEntity, ZEMICkeObject, ZEMPLMObject, ZEMBaseUnknown,
                        ZEMINavigateObject, ZEMIPLMNavOccurrence, ZEMIPLMNavRepOccurrence,
                        ZEMIImmFakeIdentifier>::Find(this, iid, ppv, rc))
    return rc;
  return ZEMBaseUnknown::QueryInterface(iid, ppv);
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

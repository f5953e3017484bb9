#include "host/plm/ZEMPLMTypeH.h"

#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMPLMDictionary.h"

ZEMPLMTypeH::ZEMPLMTypeH(ZEMIPLMComponent* component, const ZEMPLMRepositoryName&) {
  if (component) component->GetPLMType(*_pType.Out());
}

ZEMPLMTypeH::ZEMPLMTypeH(const char* name, const ZEMPLMRepositoryName& repository)
    : ZEMPLMTypeH(ZEMString(name), repository) {}

ZEMPLMTypeH::ZEMPLMTypeH(const ZEMString& name, const ZEMPLMRepositoryName&) {
  if (ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent())
    if (ZEMPLMType* type = dictionary->FindType(name)) {
      type->AddRef();
      _pType = ZEMVar<ZEMPLMType>::Adopt(type);
    }
}

ZEMPLMTypeH::ZEMPLMTypeH(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository) {
  // A type of the current dictionary is the one its name finds there: names are unique. An
  // identifier that a type gave names that type (neither changes afterwards), so its name
  // need not be compared again.
  if (ZEMPLMType* type = GivenBy(id))
    _pType = type;
  else
    *this = ZEMPLMTypeH(id.GetName(), repository);
}

HRESULT ZEMPLMTypeH::GetPLMTypeId(ZEMPLMTypeId& oId) const {
  if (!_pType) return E_FAIL;
  _pType->GetTypeId(oId);
  return S_OK;
}

HRESULT ZEMPLMTypeH::GetPLMType(ZEMPLMType*& oType) const {
  oType = _pType.get();
  if (!oType) return E_FAIL;
  oType->AddRef();
  return S_OK;
}

HRESULT ZEMPLMTypeH::GetIType(ZEMICkeType*& oType) const {
  oType = _pType.get();
  if (!oType) return E_FAIL;
  oType->AddRef();
  return S_OK;
}

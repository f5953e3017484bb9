#include "host/plm/ZEMPLMTypeH.h"

#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMPLMDictionary.h"

ZEMPLMTypeH::ZEMPLMTypeH(ZEMIPLMComponent* component, const ZEMPLMRepositoryName&) {
  if (component) component->GetPLMType(*_pType.Out());
}

ZEMPLMTypeH::ZEMPLMTypeH(const char* name, const ZEMPLMRepositoryName& repository)
    : ZEMPLMTypeH(ZEMString(name), repository) {}

ZEMPLMTypeH::ZEMPLMTypeH(const ZEMString& name, const ZEMPLMRepositoryName&) {
  if (ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent()) _pType = dictionary->FindType(name);
}

ZEMPLMTypeH::ZEMPLMTypeH(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository) {
  // A type of the current dictionary is the one its name finds there: names are unique. An
  // identifier that a type gave names that type (neither changes afterwards), so its name
  // need not be compared again.
  const ZEMPLMType* type = id.GetType();
  ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent();
  if (type && dictionary && type->Dictionary() == dictionary)
    _pType = const_cast<ZEMPLMType*>(type);
  else
    *this = ZEMPLMTypeH(id.GetName(), repository);
}

HRESULT ZEMPLMTypeH::GetPLMTypeId(ZEMPLMTypeId& oId) const {
  if (!_pType) return E_FAIL;
  return _pType->GetTypeId(oId);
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

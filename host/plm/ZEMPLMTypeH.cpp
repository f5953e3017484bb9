#include "host/plm/ZEMPLMTypeH.h"

#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMPLMDictionary.h"

ZEMPLMTypeH::ZEMPLMTypeH(ZEMIPLMComponent* component, const ZEMPLMRepositoryName&) {
  if (component) component->GetPLMType(*_pType.Out());
}

ZEMPLMTypeH::ZEMPLMTypeH(const char* name, const ZEMPLMRepositoryName& repository)
    : ZEMPLMTypeH(ZEMString(name), repository) {}

namespace {
// The lookup of a name other than the last one found, out of line and a tail call (it throws
// nothing): the usual case then saves no registers.
[[gnu::noinline]] void FindByName(ZEMVar<ZEMPLMType>& oType, const ZEMPLMDictionary* dictionary,
                                  const ZEMString& name) noexcept {
  oType = dictionary->FindType(name);
}
}  // namespace

ZEMPLMTypeH::ZEMPLMTypeH(const ZEMString& name, const ZEMPLMRepositoryName&) {
  // A walk asks for the same name at every node: the last type found.
  const ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent();
  if (!dictionary) return;
  if (ZEMPLMType* type = dictionary->LastFoundWithoutCall(name)) {
    type->AddRef();
    _pType = ZEMVar<ZEMPLMType>::Adopt(type);
    return;
  }
  FindByName(_pType, dictionary, name);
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

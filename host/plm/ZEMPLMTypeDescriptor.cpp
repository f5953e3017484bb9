#include "host/plm/ZEMPLMTypeDescriptor.h"

ZEMPLMTypeDescriptor::ZEMPLMTypeDescriptor(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository) {
  // The handle made from `id`, its usual case without a call: a walk describes the type of
  // every node.
  if (ZEMPLMType* type = ZEMPLMTypeH::GivenBy(id))
    _Handle = ZEMPLMTypeH::Holding(type);
  else
    _Handle = ZEMPLMTypeH(id, repository);
}

ZEMPLMTypeDescriptor::ZEMPLMTypeDescriptor(const ZEMPLMTypeH& handle) : _Handle(handle) {}

HRESULT ZEMPLMTypeDescriptor::GetTypeName(ZEMUnicodeString& oName) const {
  if (!IsValid()) return E_FAIL;
  oName = ZEMUnicodeString(_Handle.Type()->GetName());
  return S_OK;
}

HRESULT ZEMPLMTypeDescriptor::GetModelerName(ZEMString& oName) const {
  if (!IsValid()) return E_FAIL;
  oName = _Handle.Type()->GetModelerName();
  return S_OK;
}

HRESULT ZEMPLMTypeDescriptor::IsKindOf(const ZEMPLMTypeH& kind) const {
  if (!IsValid() || !kind.IsValid()) return E_FAIL;
  return _Handle.Type()->DerivesFrom(kind.Type()) ? S_OK : S_FALSE;
}

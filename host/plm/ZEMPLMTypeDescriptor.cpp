#include "host/plm/ZEMPLMTypeDescriptor.h"

ZEMPLMTypeDescriptor::ZEMPLMTypeDescriptor(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository)
    : _Handle(HandleOf(id, repository)) {}

ZEMPLMTypeH ZEMPLMTypeDescriptor::HandleOf(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository) {
  // Made in place: the usual case without a call (a walk describes the type of every node),
  // the rest the handle's own constructor.
  if (ZEMPLMType* type = ZEMPLMTypeH::GivenBy(id)) return ZEMPLMTypeH::Holding(type);
  return ZEMPLMTypeH(id, repository);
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

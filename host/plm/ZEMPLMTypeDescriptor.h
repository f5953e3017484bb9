#pragma once
// Describes a type of the current dictionary: its name, its modeler, its kind. A plain value.
#include "host/plm/ZEMPLMRepositoryName.h"
#include "host/plm/ZEMPLMTypeH.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMPLMTypeDescriptor {
 public:
  explicit ZEMPLMTypeDescriptor(const ZEMPLMTypeId& id,
                                const ZEMPLMRepositoryName& repository = ZEMPLMRepositoryName_Null);
  explicit ZEMPLMTypeDescriptor(const ZEMPLMTypeH& handle);

  bool IsValid() const { return _Handle.IsValid(); }
  // Fail, leaving the text unchanged, when the descriptor is not valid.
  HRESULT GetTypeName(ZEMUnicodeString& oName) const;
  HRESULT GetModelerName(ZEMString& oName) const;
  // 0 when the described type is `kind` or derives from it; S_FALSE when not; E_FAIL when
  // either is not valid.
  HRESULT IsKindOf(const ZEMPLMTypeH& kind) const;

 private:
  // The handle of the type `id` names.
  static ZEMPLMTypeH HandleOf(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository);

  ZEMPLMTypeH _Handle;
};

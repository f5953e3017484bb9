#pragma once
// A handle on a type of the current dictionary, made from a component, a type name or a
// type identifier. A plain value; invalid when the type is not found (or no session is open).
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMICkeType.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepositoryName.h"
#include "host/plm/ZEMPLMType.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMIPLMComponent;

class ZEMPLMTypeH {
 public:
  ZEMPLMTypeH() = default;
  explicit ZEMPLMTypeH(ZEMIPLMComponent* component,
                       const ZEMPLMRepositoryName& repository = ZEMPLMRepositoryName_Null);
  ZEMPLMTypeH(const char* name, const ZEMPLMRepositoryName& repository);
  ZEMPLMTypeH(const ZEMString& name, const ZEMPLMRepositoryName& repository);
  ZEMPLMTypeH(const ZEMPLMTypeId& id, const ZEMPLMRepositoryName& repository);

  bool IsValid() const { return static_cast<bool>(_pType); }
  HRESULT GetPLMTypeId(ZEMPLMTypeId& oId) const;
  // The type, one reference for the caller; null and E_FAIL when the handle is invalid.
  HRESULT GetPLMType(ZEMPLMType*& oType) const;
  // The knowledge type, one reference for the caller.
  HRESULT GetIType(ZEMICkeType*& oType) const;
  ZEMPLMType* Type() const { return _pType.get(); }  // borrowed

 private:
  friend class ZEMPLMTypeDescriptor;
  // The type that gave `id` when it is a type of the current dictionary, or null (then the
  // name is looked up). Such an identifier names that type, as neither changes afterwards,
  // so its name need not be compared again.
  static ZEMPLMType* GivenBy(const ZEMPLMTypeId& id) {
    const ZEMPLMType* type = id.GetType();
    ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent();
    return type && dictionary && type->Dictionary() == dictionary ? const_cast<ZEMPLMType*>(type) : nullptr;
  }
  // A handle holding `type` (not null; one reference taken).
  static ZEMPLMTypeH Holding(ZEMPLMType* type) {
    type->AddRef();
    ZEMPLMTypeH handle;
    handle._pType = ZEMVar<ZEMPLMType>::Adopt(type);
    return handle;
  }

  ZEMVar<ZEMPLMType> _pType;  // counted
};

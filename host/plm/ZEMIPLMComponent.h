#pragma once
// A PLM object: an instance, a reference, a representation, or any object of the dictionary.
#include "host/om/ZEMBaseUnknown.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMPLMType;

class ZEMIPLMComponent : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIPLMComponent)
 public:
  virtual HRESULT GetPLMTypeId(ZEMPLMTypeId& oId) = 0;
  // The object's type, one reference for the caller.
  virtual HRESULT GetPLMType(ZEMPLMType*& oType) = 0;
};

// The identifier to pass to QueryInterface.
extern const IID& IID_ZEMIPLMComponent;

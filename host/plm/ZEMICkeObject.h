#pragma once
// A PLM object seen by the knowledge services (attribute descriptions).
#include "host/om/ZEMBaseUnknown.h"

class ZEMPLMType;

class ZEMICkeObject : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMICkeObject)
 public:
  // The object's type (one reference), or null and a failure code.
  virtual HRESULT GetCkeType(ZEMPLMType*& oType) = 0;
};

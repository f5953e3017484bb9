#pragma once
// A tree node that is a representation occurrence.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMIPLMNavRepOccurrence : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIPLMNavRepOccurrence)
 public:
  // The representation (one reference), or null and a failure code.
  virtual HRESULT GetRelatedObject(ZEMBaseUnknown_var& oObject) = 0;
};

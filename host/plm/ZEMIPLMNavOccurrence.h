#pragma once
// A tree node that is an occurrence: an instance of a reference below its parent.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMIPLMNavOccurrence : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIPLMNavOccurrence)
 public:
  // The instance (one reference), or null for the document's root occurrence.
  virtual HRESULT GetFirstRelatedObject(ZEMBaseUnknown_var& oObject) = 0;
  // The reference (one reference); one object for all occurrences that share it.
  virtual HRESULT GetSecondRelatedObject(ZEMBaseUnknown_var& oObject) = 0;
};

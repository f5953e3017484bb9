#pragma once
// Offered by a tree node that stands for another object of the tree.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMIImmFakeIdentifier : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIImmFakeIdentifier)
 public:
  // The identified object (one reference, in oObject), or null and a failure code.
  virtual HRESULT GetIdentifiedObject(ZEMBaseUnknown_var& oObject) = 0;
};

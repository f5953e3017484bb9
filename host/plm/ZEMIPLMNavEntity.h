#pragma once
// The attribute values of a PLM object.
#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown.h"

class ZEMIPLMNavEntity : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIPLMNavEntity)
 public:
  // Appends the identifiers of the attributes that have a value and, at the same positions,
  // their value texts: dates as decimal seconds since the epoch, booleans "true"/"false",
  // enumerations as their keys, several values joined by ";".
  virtual HRESULT ListAttributeValues(ZEMListValZEMUnicodeString& oNames,
                                      ZEMListValZEMUnicodeString& oValues) = 0;
};

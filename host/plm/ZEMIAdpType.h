#pragma once
// The dictionary type used for display texts of enumeration values. Offered by ZEMPLMType;
// ask it for ZEMPLMType to reach the type itself.
#include "host/om/ZEMBaseUnknown.h"

class ZEMIAdpType : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIAdpType)
};

#pragma once
// The knowledge type of a PLM type, used to describe the attributes of objects. Offered by
// ZEMPLMType; ask it for ZEMPLMType to reach the type itself.
#include "host/om/ZEMBaseUnknown.h"

class ZEMICkeType : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMICkeType)
};

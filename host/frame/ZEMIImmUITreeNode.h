#pragma once
// Offered by the plain nodes of a navigation tree, those that stand for no PLM object.
#include "host/om/ZEMBaseUnknown.h"

class ZEMIImmUITreeNode : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIImmUITreeNode)
};

#pragma once
// Offered by a window that shows a navigation tree.
#include "host/om/ZEMBaseUnknown.h"

class ZEMNavigBox;

class ZEMIWindowWithGraph : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIWindowWithGraph)
 public:
  // The window's tree view, borrowed; null when it has none.
  virtual ZEMNavigBox* GetNavigBox() = 0;
};

#pragma once
// Services on the navigation tree of the current window.
#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMNavigController;
class ZEMPathElement;

class ZEMImmNavTreeServices {
 public:
  // The tree path of `node` in the current window's tree (the tree nodes from the root down
  // to it, as the first graph node that shows it has it), one reference for the caller;
  // null without node, without current window or tree, or when no graph node shows it.
  static ZEMVar<ZEMPathElement> GetPathUI(ZEMBaseUnknown* node);
  // The same in a given tree.
  static ZEMVar<ZEMPathElement> GetPathUI(ZEMNavigController* controller, ZEMBaseUnknown* node);
  // The controller of the current window's tree, borrowed; null at any missing step.
  static ZEMNavigController* GetCurrentController();
  // The label a tree shows for `node` (its first node text); empty for a node that is not
  // navigable or has no text.
  static ZEMUnicodeString GetNodeLabel(ZEMBaseUnknown* node);
};

#pragma once
// Centres a navigation tree view: the front-end scrolls it so that what it is centred on is
// in view. Centring never expands or collapses anything.
#include "host/base/ZEMResult.h"

class ZEMNavigBox;

class ZEMQazCenterGraph {
 public:
  // Mode "OnCSO": centres `view` on the current editor's selection: the graph nodes that show
  // its paths (ZEMNavigController::FindGraphNode, else the first graph node of the path's
  // leaf). A view without controller records the objects only. The view keeps the result
  // (ZEMNavigBox::GetCenteredNodes) and tells its observers.
  // E_INVALIDARG for a null view or another mode; E_FAIL without a current selection.
  static HRESULT CenterGraph(const char* mode, ZEMNavigBox* view);
};

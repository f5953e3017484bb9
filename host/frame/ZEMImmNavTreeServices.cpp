/*
 * Finds the current window's tree controller by going from the layout to the window, its view and
 * the view's controller, and builds on it to turn a tree node into its path. The path comes from
 * the first graph node the controller has for that tree node. The label lookup asks the tree node
 * itself and needs no window.
 */
#include "host/frame/ZEMImmNavTreeServices.h"

#include <memory>

#include "host/frame/ZEMFrmLayout.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"

ZEMNavigController* ZEMImmNavTreeServices::GetCurrentController() {
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  auto withGraph = ZEMQueryVar<ZEMIWindowWithGraph>(window);
  ZEMNavigBox* box = withGraph ? withGraph->GetNavigBox() : nullptr;
  return box ? box->GetController() : nullptr;
}

ZEMVar<ZEMPathElement> ZEMImmNavTreeServices::GetPathUI(ZEMBaseUnknown* node) {
  return GetPathUI(GetCurrentController(), node);
}

ZEMVar<ZEMPathElement> ZEMImmNavTreeServices::GetPathUI(ZEMNavigController* controller,
                                                        ZEMBaseUnknown* node) {
  if (!controller || !node) return nullptr;
  // The controller hands over a new list, which the unique_ptr deletes on each return below.
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(controller->GetAssociatedElements(node));
  if (!shown || shown->IsEmpty()) return nullptr;
  auto graphNode = ZEMQueryVar<ZEMIGraphNode>((*shown)[1]);
  return controller->GetPathOfGraphNode(graphNode);
}

ZEMUnicodeString ZEMImmNavTreeServices::GetNodeLabel(ZEMBaseUnknown* node) {
  auto nav = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!nav) return ZEMUnicodeString();
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(nav->ListNodeTexts());
  // List positions count from 1, so the size is checked before position 1 is read.
  return texts && texts->Size() > 0 ? (*texts)[1] : ZEMUnicodeString();
}

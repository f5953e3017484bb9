/*
 * Looks up a graph node for each object of the current selection, then gives the view the nodes
 * found together with the copied selection.
 */
#include "host/frame/ZEMQazCenterGraph.h"

#include <cstring>
#include <memory>
#include <vector>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"

HRESULT ZEMQazCenterGraph::CenterGraph(const char* mode, ZEMNavigBox* view) {
  if (!view || !mode || std::strcmp(mode, "OnCSO") != 0) return E_INVALIDARG;
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMCSO* cso = editor ? editor->GetCSO() : nullptr;
  if (!cso) return E_FAIL;
  ZEMVar<ZEMSO> objects = cso->CopyToSO();
  std::vector<ZEMIGraphNode*> nodes;
  if (ZEMNavigController* controller = view->GetController(); controller && objects) {
    for (int i = 0; i < objects->GetSize(); ++i) {
      ZEMBaseUnknown* object = (*objects)[i];
      ZEMIGraphNode* found = nullptr;
      if (ZEMPathElement* path = objects->GetPathElement(i)) {
        found = controller->FindGraphNode(path);
        object = path->GetLeaf();
      }
      // Reached by a path without a graph node of its own, looked up by its leaf, and by a plain
      // object, looked up as itself.
      if (!found) {
        std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(
            controller->GetAssociatedElements(object));
        if (shown && !shown->IsEmpty()) found = dynamic_cast<ZEMIGraphNode*>((*shown)[1].get());
      }
      // An object shown nowhere adds nothing, so positions in the two lists need not match: three
      // objects with one not shown give two nodes.
      if (found) nodes.push_back(found);
    }
  }
  view->SetCentering(std::move(nodes), objects);
  return S_OK;
}

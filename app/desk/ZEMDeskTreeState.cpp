#include "app/desk/ZEMDeskTreeState.h"

#include <functional>
#include <memory>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"

namespace {
ZEMUnicodeString LabelOf(ZEMIGraphNode* node) {
  auto nav = ZEMQueryVar<ZEMINavigateObject>(node ? node->GetNode() : nullptr);
  if (!nav) return ZEMUnicodeString();
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(nav->ListNodeTexts());
  return texts && texts->Size() > 0 ? (*texts)[1] : ZEMUnicodeString();
}

// The graph node at the end of `path` from the root, or null.
ZEMIGraphNode* Find(ZEMIGraphNode* root, const ZEMDeskTreeState::LabelPath& path) {
  if (!root || path.empty() || !(LabelOf(root) == path[0])) return nullptr;
  ZEMIGraphNode* node = root;
  for (std::size_t i = 1; i < path.size() && node; ++i) {
    ZEMIGraphNode* next = nullptr;
    for (int c = 1; c <= node->GetChildCount() && !next; ++c)
      if (LabelOf(node->GetChildGraphNode(c)) == path[i]) next = node->GetChildGraphNode(c);
    node = next;
  }
  return node;
}
}  // namespace

ZEMDeskTreeState ZEMDeskTreeState::Capture(ZEMHostContext* context) {
  ZEMDeskTreeState state;
  ZEMNavigController* controller = context ? context->GetNavigController() : nullptr;
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  if (!root) return state;
  ZEMCSO* cso = context->GetCSO();
  LabelPath path;
  // Only the shown nodes: below a collapsed node nothing was made by the user.
  std::function<void(ZEMIGraphNode*)> walk = [&](ZEMIGraphNode* node) {
    path.push_back(LabelOf(node));
    if (cso && cso->GetSize() > 0)
      if (ZEMVar<ZEMPathElement> selection = context->MakeSelectionPath(node); selection && cso->IsSelected(selection))
        state._Selected.push_back(path);
    if (node->IsExpanded()) {
      state._Expanded.push_back(path);
      for (int c = 1; c <= node->GetChildCount(); ++c) walk(node->GetChildGraphNode(c));
    }
    path.pop_back();
  };
  walk(root);
  return state;
}

int ZEMDeskTreeState::Restore(ZEMHostContext* context) const {
  ZEMNavigController* controller = context ? context->GetNavigController() : nullptr;
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  if (!root) return static_cast<int>(_Expanded.size() + _Selected.size());
  int lost = 0;
  for (const LabelPath& path : _Expanded) {
    if (ZEMIGraphNode* node = Find(root, path)) {
      if (!node->IsExpanded()) node->Expand();
    } else {
      ++lost;
    }
  }
  auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  for (const LabelPath& path : _Selected) {
    ZEMIGraphNode* node = Find(root, path);
    ZEMVar<ZEMPathElement> selection = node ? context->MakeSelectionPath(node) : nullptr;
    if (selection && set)
      set->AddElement(selection, 0);
    else
      ++lost;
  }
  if (ZEMCSO* cso = context->GetCSO(); cso && set) cso->AddSO(set, 1);
  return lost;
}

#include "app/desk/ZEMDeskTreeState.h"

#include <functional>
#include <memory>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"

namespace {
ZEMUnicodeString NodeLabel(ZEMBaseUnknown* object) { return ZEMImmNavTreeServices::GetNodeLabel(object); }

ZEMUnicodeString LabelOf(ZEMIGraphNode* node) { return NodeLabel(node ? node->GetNode() : nullptr); }

// The navigation child of `node` with that label (the node holds it), or null.
ZEMBaseUnknown_var ChildByLabel(ZEMBaseUnknown* node, const ZEMUnicodeString& label) {
  auto nav = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!nav) return nullptr;
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(nav->ListChildren());
  if (children)
    for (ZEMBaseUnknown_var& child : *children)
      if (NodeLabel(child) == label) return child;
  return nullptr;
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
  LabelPath path;
  // The expanded nodes among the shown ones: below a collapsed node the user expanded none.
  std::function<void(ZEMIGraphNode*)> walk = [&](ZEMIGraphNode* node) {
    if (!node->IsExpanded()) return;
    path.push_back(LabelOf(node));
    state._Expanded.push_back(path);
    for (int c = 1; c <= node->GetChildCount(); ++c) walk(node->GetChildGraphNode(c));
    path.pop_back();
  };
  walk(root);
  // The selection by its paths' labels, below collapsed nodes too; the document on top of
  // each path is the editor's, not a node of the tree.
  ZEMCSO* cso = context->GetCSO();
  ZEMFrmEditor* editor = context->GetEditor();
  ZEMBaseUnknown_var contents = editor ? editor->GetEditedContents() : nullptr;
  for (int i = 1; cso && i <= cso->GetSize(); ++i) {
    auto selected = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i));
    if (!selected) continue;
    LabelPath labels;
    for (int e = 0; e < selected->GetSize(); ++e) {
      ZEMBaseUnknown* object = (*selected)[e];
      if (e == 0 && object == contents.get()) continue;
      labels.push_back(NodeLabel(object));
    }
    if (!labels.empty()) state._Selected.push_back(labels);
  }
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
  ZEMFrmEditor* editor = context->GetEditor();
  ZEMBaseUnknown_var contents = editor ? editor->GetEditedContents() : nullptr;
  for (const LabelPath& path : _Selected) {
    // The nodes by their labels from the root down, listed whether shown or not.
    std::vector<ZEMBaseUnknown*> objects;
    ZEMBaseUnknown* node = root->GetNode();
    if (node && !path.empty() && NodeLabel(node) == path[0]) objects.push_back(node);
    for (std::size_t i = 1; i < path.size() && objects.size() == i; ++i)
      if (ZEMBaseUnknown_var child = ChildByLabel(objects.back(), path[i]))
        objects.push_back(child.get());
    if (objects.size() != path.size() || !set) {
      ++lost;
      continue;
    }
    auto selection = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(objects));
    if (selection && contents) selection->AddFatherElement(contents, nullptr);
    if (selection) set->AddElement(selection, 0);
  }
  if (ZEMCSO* cso = context->GetCSO(); cso && set) cso->AddSO(set, 1);
  return lost;
}

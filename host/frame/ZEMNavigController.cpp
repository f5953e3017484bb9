/*
 * Builds the graph of a navigation tree step by step and keeps an index from tree nodes to the
 * graph nodes that show them. Graph nodes enter through MakeGraphNode and leave through Forget, so
 * that the index and the node count follow the tree. A lookup starts at the first graph node in
 * the index and follows the NextShown chain. The box is told after the model has changed, because
 * its observers may call back and change the tree again.
 */
#include "host/frame/ZEMNavigController.h"

#include <algorithm>
#include <memory>

#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMPathElement.h"

ZEM_IMPLEMENT_INTERFACE(ZEMNavigController)

ZEMNavigController::ZEMNavigController(ZEMNavigBox* box) : _pBox(box) {}

ZEMNavigController::~ZEMNavigController() {
  // Graph nodes held elsewhere outlive the tree: cut their back-pointers.
  if (_pRootGraphNode) Forget(_pRootGraphNode);
}

// Registers the new graph node in the index but does not add it to the father's children; the
// caller stores the returned reference, since the index only borrows.
ZEMVar<ZEMNavigGraphNode> ZEMNavigController::MakeGraphNode(ZEMNavigGraphNode* father,
                                                            ZEMBaseUnknown* node) {
  auto graphNode = ZEMVar<ZEMNavigGraphNode>::Adopt(new ZEMNavigGraphNode(this, father, node));
  if (graphNode) {
    const ZEMNavigNodeIndex::Number number = ZEMNavigNodeIndex::NumberOf(node);
    ZEMNavigGraphNode* first = _Shown.Find(node, number);
    // The index holds one graph node per tree node and later ones go to the end of its chain. A
    // tree node shown three times is index to g1, g1 to g2, g2 to g3, which keeps the order of
    // making.
    if (!first) {
      _Shown.Set(node, number, graphNode.get());
    } else {
      while (ZEMNavigGraphNode* next = first->NextShown()) first = next;
      first->SetNextShown(graphNode.get());
    }
    ++_GraphNodeCount;
  }
  return graphNode;
}

// With the chain g1, g2, g3, taking out g1 makes g2 the index entry, and taking out g2 links g1 to
// g3. A graph node that was alone loses its index entry.
void ZEMNavigController::Unlink(ZEMNavigGraphNode* graphNode) {
  const ZEMBaseUnknown* node = graphNode->_pNode.get();
  const ZEMNavigNodeIndex::Number number = ZEMNavigNodeIndex::NumberOf(node);
  ZEMNavigGraphNode* first = _Shown.Find(node, number);
  if (first == graphNode) {
    if (graphNode->NextShown()) _Shown.Set(node, number, graphNode->NextShown());
    else _Shown.Erase(node, number);
  } else {
    for (ZEMNavigGraphNode* g = first; g; g = g->NextShown())
      if (g->NextShown() == graphNode) {
        g->SetNextShown(graphNode->NextShown());
        break;
      }
  }
  // Cleared last, because the branches above still need the link to the next one.
  graphNode->SetNextShown(nullptr);
}

// Frees nothing itself: the caller must hold the top graph node during the walk, and the fathers'
// child lists keep the rest alive.
void ZEMNavigController::Forget(ZEMNavigGraphNode* graphNode) {
  // Iterative: a deep product structure must not exhaust the stack.
  std::vector<ZEMNavigGraphNode*> todo{graphNode};
  while (!todo.empty()) {
    ZEMNavigGraphNode* g = todo.back();
    todo.pop_back();
    if (!g->_InTree) continue;  // a subtree forgotten before
    Unlink(g);
    // The mark pointer is borrowed, so it must not outlast the graph node's place in the tree.
    if (_pMarked == g) _pMarked = nullptr;
    g->_InTree = false;
    // Graph nodes reach their controller through the root, so this cuts the only stored pointer to
    // it.
    if (g->_IsRoot) g->_pRootController = nullptr;
    --_GraphNodeCount;
    for (auto& c : g->_Children) todo.push_back(c.get());
  }
}

HRESULT ZEMNavigController::SetRoot(ZEMBaseUnknown* node) {
  if (_pRootGraphNode) {
    // Runs while the root is still referenced, since the walk reads the graph nodes that the next
    // line may release.
    Forget(_pRootGraphNode);
    _pRootGraphNode = nullptr;
  }
  HRESULT rc = S_OK;
  if (node) {
    _pRootGraphNode = MakeGraphNode(nullptr, node);
    if (!_pRootGraphNode) rc = E_OUTOFMEMORY;
  }
  // Told for an emptied tree and after a failed allocation as well, because the earlier graph is
  // gone in both cases.
  if (_pBox) _pBox->NotifyRootChanged();
  return rc;
}

ZEMBaseUnknown* ZEMNavigController::GetRoot() const {
  return _pRootGraphNode ? _pRootGraphNode->GetNode() : nullptr;
}

ZEMIGraphNode* ZEMNavigController::GetRootGraphNode() const { return _pRootGraphNode.get(); }

ZEMListValZEMBaseUnknown_var* ZEMNavigController::GetAssociatedElements(
    ZEMBaseUnknown* node) const {
  ZEMNavigGraphNode* first = _Shown.Find(node, ZEMNavigNodeIndex::NumberOf(node));
  if (!first) return nullptr;
  auto* list = new ZEMListValZEMBaseUnknown_var();
  if (!list) return nullptr;
  list->Append(ZEMBaseUnknown_var(first));
  // Few tree nodes are shown twice: the others hang off the first one.
  if (first->_HasRare) [[unlikely]]
    for (ZEMNavigGraphNode* g = first->NextShown(); g; g = g->NextShown()) list->Append(ZEMBaseUnknown_var(g));
  // A walk asks next for the graph nodes of the node's children, which in a large tree lie
  // anywhere in memory: their reads are started now, so that they overlap.
  for (const ZEMVar<ZEMNavigGraphNode>& child : first->_Children) {
    __builtin_prefetch(child.get());
    // The object may straddle two cache lines, so its last byte is asked for too. A prefetch is
    // only a hint and does not fault on a bad address.
    __builtin_prefetch(reinterpret_cast<const char*>(child.get()) + sizeof(ZEMNavigGraphNode) - 1);
  }
  return list;
}

void ZEMNavigController::ListChildren(ZEMNavigGraphNode* graphNode) {
  // Set even if nothing gets listed below, so a node without children is not asked again on each
  // expansion, and RefreshChildren knows that this graph node needs a new listing.
  graphNode->_ChildrenListed = true;
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(graphNode->_pNode);
  if (!navigate) return;  // a node that cannot be navigated has no children
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
  if (!children) return;
  // Reserving the full size avoids growing in steps: five children would otherwise take a block of
  // 4 and then one of 8.
  graphNode->_Children.reserve(static_cast<std::size_t>(children->Size()));
  for (const ZEMBaseUnknown_var& child : *children) {
    if (!child) continue;
    auto g = MakeGraphNode(graphNode, child);
    if (g) graphNode->_Children.push_back(g);
  }
}

HRESULT ZEMNavigController::RefreshChildren(ZEMBaseUnknown* node) {
  ZEMNavigGraphNode* first = _Shown.Find(node, ZEMNavigNodeIndex::NumberOf(node));
  if (!first) return S_FALSE;
  std::vector<ZEMVar<ZEMNavigGraphNode>> showing;  // counted: observers may change the tree
  for (ZEMNavigGraphNode* g = first; g; g = g->NextShown())
    if (g->_ChildrenListed) showing.emplace_back(g);
  if (showing.empty()) return S_FALSE;
  for (auto& g : showing) {
    // An observer told in an earlier turn may have taken this graph node out of the tree; its
    // children then stay as they are.
    if (g->Controller() != this) continue;
    // The old children move aside and those still listed move back in the new order. Old A, B, C
    // with new C, A, D keeps C and A, makes D and leaves B to be forgotten.
    ZEMNavigGraphNode::ChildList old = std::move(g->_Children);
    g->_Children.clear();
    // When the node is no longer navigable or gives no list, nothing is moved back and all its old
    // children are forgotten.
    auto navigate = ZEMQueryVar<ZEMINavigateObject>(g->_pNode);
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate ? navigate->ListChildren()
                                                                    : nullptr);
    if (children) {
      for (const ZEMBaseUnknown_var& child : *children) {
        if (!child) continue;
        // Keep the graph node of a child that stays, with its expanded state and subtree.
        auto kept = std::find_if(old.begin(), old.end(), [&](const ZEMVar<ZEMNavigGraphNode>& o) {
          return o && o->_pNode.get() == child.get();
        });
        if (kept != old.end()) {
          // The old slot is emptied after the copy, so a child listed twice reuses its graph node
          // once and gets a new one the second time.
          g->_Children.push_back(*kept);
          *kept = nullptr;
        } else if (auto made = MakeGraphNode(g, child)) {
          g->_Children.push_back(made);
        }
      }
    }
    for (auto& gone : old)
      if (gone) Forget(gone);
    // Told after the dropped children are forgotten, so observers see the finished list; it is
    // told even when the children came out the same.
    if (_pBox) _pBox->NotifyChildrenChanged(g);
  }
  return S_OK;
}

ZEMVar<ZEMPathElement> ZEMNavigController::GetPathOfGraphNode(ZEMIGraphNode* graphNode) const {
  auto* g = dynamic_cast<ZEMNavigGraphNode*>(graphNode);
  // Rejects a graph node of another tree and one that was forgotten, whose controller is null.
  if (!g || g->Controller() != this) return nullptr;
  std::vector<ZEMBaseUnknown*> chain;
  // Collected from the leaf up, then reversed because a path starts at the root.
  for (ZEMNavigGraphNode* p = g; p; p = p->Father()) chain.push_back(p->_pNode.get());
  std::reverse(chain.begin(), chain.end());
  return ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(chain));
}

ZEMIGraphNode* ZEMNavigController::FindGraphNode(ZEMPathElement* path) const {
  if (!path || !path->GetLeaf()) return nullptr;
  ZEMBaseUnknown* leaf = path->GetLeaf();
  // Only graph nodes that show the leaf can match; they are tried in the order they were made, and
  // the first whose ancestors fit is returned.
  for (ZEMNavigGraphNode* g = _Shown.Find(leaf, ZEMNavigNodeIndex::NumberOf(leaf)); g; g = g->NextShown()) {
    // Walk up the graph and down the path: every ancestor must appear, in order, above.
    int at = path->GetSize() - 1;
    bool ok = true;
    // For the path D, R, A, L and the graph chain R, A, L the position starts at 3, finds A at 2
    // and R at 1, and the extra D does no harm. With B in place of A it runs down to -1 and the
    // next candidate is tried.
    for (ZEMNavigGraphNode* p = g->Father(); p && ok; p = p->Father()) {
      --at;
      while (at >= 0 && (*path)[at] != p->_pNode.get()) --at;
      ok = at >= 0;
    }
    if (ok) return g;
  }
  return nullptr;
}

// Reads the flag from the graph node, so Expand and Collapse must set it before they call this.
void ZEMNavigController::OnExpandChanged(ZEMNavigGraphNode* graphNode) {
  if (_pBox) _pBox->NotifyExpanded(graphNode, graphNode->_Expanded);
}

void ZEMNavigController::OnMarkShown(ZEMNavigGraphNode* graphNode) {
  ZEMNavigGraphNode* previous = _pMarked;
  // Switched before anyone is told, so an observer hearing that the previous mark went already
  // finds the new marked node here. Showing the mark again on the same node gives one
  // notification.
  _pMarked = graphNode;
  if (previous && previous != graphNode) {
    previous->_Marked = false;
    if (_pBox) _pBox->NotifyMarkChanged(previous);
  }
  if (_pBox) _pBox->NotifyMarkChanged(graphNode);
}

// The graph node has cleared its own flag before this call; here only the tree's pointer is
// dropped, and only if it points to that node.
void ZEMNavigController::OnMarkRemoved(ZEMNavigGraphNode* graphNode) {
  if (_pMarked == graphNode) _pMarked = nullptr;
  if (_pBox) _pBox->NotifyMarkChanged(graphNode);
}

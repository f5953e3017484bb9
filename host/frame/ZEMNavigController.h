#pragma once
// The model of a window's navigation tree: graph nodes (ZEMIGraphNode) that show tree nodes,
// and the map from a tree node to the graph nodes that show it.
//
// The content comes from one root node: SetRoot(node) drops the earlier graph and makes the
// root graph node (collapsed). A graph node lists its children (ZEMINavigateObject
// ListChildren) when it is first expanded; a node that offers no ZEMINavigateObject has no
// children. When a tree node's children change (a session completion loaded more objects),
// RefreshChildren(node) lists them again under every graph node that shows it, keeping the
// graph nodes (and their expanded state) of the children that stay.
// Changes are reported to the observers of the box the controller belongs to.
#include <vector>

#include "host/base/ZEMList.h"
#include "host/frame/ZEMNavigGraphNode.h"
#include "host/frame/ZEMNavigNodeIndex.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMNavigBox;
class ZEMPathElement;

class ZEMNavigController : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMNavigController)
 public:
  // `box` is the view that owns the controller (a back-pointer), or null.
  explicit ZEMNavigController(ZEMNavigBox* box = nullptr);

  // Shows the tree below `node`; null empties the tree. E_OUTOFMEMORY when the allocator fails.
  HRESULT SetRoot(ZEMBaseUnknown* node);
  ZEMBaseUnknown* GetRoot() const;          // borrowed
  ZEMIGraphNode* GetRootGraphNode() const;  // borrowed

  // A new list that the caller deletes, of the graph nodes that show `node` in the order
  // they were made; null when no graph node shows it.
  ZEMListValZEMBaseUnknown_var* GetAssociatedElements(ZEMBaseUnknown* node) const;
  // Lists the children of `node` again wherever they were listed. S_FALSE when no graph node
  // showing it had listed its children yet (they will be listed on expansion).
  HRESULT RefreshChildren(ZEMBaseUnknown* node);

  // The tree path of a graph node: its tree nodes from the root down to it, one reference
  // for the caller; null for a graph node that is not in this tree.
  ZEMVar<ZEMPathElement> GetPathOfGraphNode(ZEMIGraphNode* graphNode) const;
  // The graph node that shows `path`: one that shows its leaf and whose chain of tree nodes
  // from the root appears in the path in that order (the path may hold more objects, such as
  // the document root on top or an identified object above its fake node). Null when none.
  ZEMIGraphNode* FindGraphNode(ZEMPathElement* path) const;

  ZEMIGraphNode* GetMarkedGraphNode() const { return _pMarked; }  // borrowed, or null
  // Graph nodes in the tree now.
  int GetGraphNodeCount() const { return _GraphNodeCount; }

  // The box (back-pointer); the box clears it when it goes first.
  ZEMNavigBox* GetNavigBox() const { return _pBox; }
  void DetachBox() { _pBox = nullptr; }

 protected:
  ~ZEMNavigController() override;

 private:
  friend class ZEMNavigGraphNode;
  ZEMVar<ZEMNavigGraphNode> MakeGraphNode(ZEMNavigGraphNode* father, ZEMBaseUnknown* node);
  void ListChildren(ZEMNavigGraphNode* graphNode);
  void Forget(ZEMNavigGraphNode* graphNode);  // takes a subtree out of the tree
  void Unlink(ZEMNavigGraphNode* graphNode);  // takes one graph node out of _Shown
  void OnExpandChanged(ZEMNavigGraphNode* graphNode);
  void OnMarkShown(ZEMNavigGraphNode* graphNode);
  void OnMarkRemoved(ZEMNavigGraphNode* graphNode);

  ZEMNavigBox* _pBox;                         // back-pointer, may be null
  ZEMVar<ZEMNavigGraphNode> _pRootGraphNode;  // counted
  // Tree node -> the first graph node that shows it, the others chained from it in the order
  // they were made (borrowed; removed when they leave the tree).
  ZEMNavigNodeIndex _Shown;
  ZEMNavigGraphNode* _pMarked = nullptr;  // borrowed, in the tree
  int _GraphNodeCount = 0;
};

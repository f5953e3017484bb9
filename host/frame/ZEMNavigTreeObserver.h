#pragma once
// What a front-end observes of a navigation tree (ZEMNavigBox::AddObserver). The tree calls
// these nested in the change, on the UI thread. The box borrows the observer: an observer
// removes itself before it goes away. Each operation does nothing unless overridden.
class ZEMIGraphNode;
class ZEMNavigBox;

class ZEMNavigTreeObserver {
 public:
  virtual ~ZEMNavigTreeObserver() = default;
  // The tree was given a new root (or none): every earlier graph node is gone from it.
  virtual void OnRootChanged(ZEMNavigBox* box) {}
  virtual void OnExpanded(ZEMNavigBox* box, ZEMIGraphNode* node) {}
  virtual void OnCollapsed(ZEMNavigBox* box, ZEMIGraphNode* node) {}
  // The child graph nodes of `node` were listed again (its tree node's children changed).
  virtual void OnChildrenChanged(ZEMNavigBox* box, ZEMIGraphNode* node) {}
  // `node` got or lost the mark.
  virtual void OnMarkChanged(ZEMNavigBox* box, ZEMIGraphNode* node) {}
  // The tree was centred: ZEMNavigBox::GetCenteredNodes tells on what.
  virtual void OnCentered(ZEMNavigBox* box) {}
  // The selection that the tree highlights changed.
  virtual void OnSelectionChanged(ZEMNavigBox* box) {}
};

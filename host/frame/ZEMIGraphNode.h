#pragma once
// A node of a window's navigation tree: it shows one tree node (a host object offering
// ZEMINavigateObject), carries the expanded state and the mark, and holds its child graph
// nodes once it has been expanded. One tree node may be shown by several graph nodes (a
// reference under two occurrences).
#include "host/om/ZEMBaseUnknown.h"

class ZEMIGraphNode : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIGraphNode)
 public:
  // The tree node this graph node shows, borrowed.
  virtual ZEMBaseUnknown* GetNode() = 0;
  // The father graph node (borrowed), null for the root of the tree.
  virtual ZEMIGraphNode* GetFatherGraphNode() = 0;
  // Child graph nodes, counted from 1, borrowed; none before the first expansion.
  virtual int GetChildCount() = 0;
  virtual ZEMIGraphNode* GetChildGraphNode(int position) = 0;

  // Non-zero when the node is shown expanded.
  virtual int IsExpanded() = 0;
  // For the front-end and automation: the children are listed on the first expansion.
  // S_FALSE when nothing changes.
  virtual HRESULT Expand() = 0;
  virtual HRESULT Collapse() = 0;

  // The visible mark, in three steps: Step1 with a non-zero value arms it (0 removes the
  // mark), Step2 gives its colour index, Step3 with a non-zero value shows it. A tree shows
  // one mark at a time: showing it on this node takes it off the node that had it.
  // Step3 without an armed Step1 is E_UNEXPECTED.
  virtual HRESULT MarkNodeStep1(int on) = 0;
  virtual HRESULT MarkNodeStep2(int color) = 0;
  virtual HRESULT MarkNodeStep3(int on) = 0;
  // Non-zero while the mark shows; its colour index; how many times it was shown.
  virtual int IsMarked() = 0;
  virtual int GetMarkColor() = 0;
  virtual int GetMarkCount() = 0;
};

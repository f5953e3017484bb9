#pragma once
// What the user made of the tree, by label paths, so that it survives reading the structure
// again: the expanded nodes among the shown ones, and the selected nodes (below collapsed
// nodes too). Restored where the same labels lead to a node; a path that no longer exists is
// left out.
#include <vector>

#include "host/base/ZEMUnicodeString.h"

class ZEMHostContext;
class ZEMIGraphNode;

class ZEMDeskTreeState {
 public:
  using LabelPath = std::vector<ZEMUnicodeString>;

  // The state of the current window's tree of `context`.
  static ZEMDeskTreeState Capture(ZEMHostContext* context);
  // Expands the kept nodes (the ones above first), then makes the kept selection the current
  // one. The number of kept paths that no longer exist.
  int Restore(ZEMHostContext* context) const;

  const std::vector<LabelPath>& expanded() const { return _Expanded; }
  const std::vector<LabelPath>& selected() const { return _Selected; }

 private:
  std::vector<LabelPath> _Expanded;  // in tree order: a node before the ones below it
  std::vector<LabelPath> _Selected;
};

#pragma once
// A grid layout: children placed in cells by their constraints. Several children may share a
// cell (the front-end shows the visible ones; the panel shows one of three editors there).
// Columns grow by their weight (1.0 when not set); a column of weight 0 keeps its width.
#include <map>
#include <vector>

#include "host/ui/ZEMVidLayGridConstraints.h"
#include "host/ui/ZEMVidWidget.h"

class ZEMVidLayGrid : public ZEMVidWidget {
  ZEM_DECLARE_INTERFACE(ZEMVidLayGrid)
  ZEM_VID_DECLARE_META
 public:
  ZEMVidLayGrid(ZEMCommand* parentCommand, const char* name) : ZEMVidWidget(parentCommand, name) {}

  // Places the child (the grid takes a reference). Fails for a null child, a child already
  // placed elsewhere, a negative cell or a span below 1.
  HRESULT Attach(ZEMVidWidget* child, const ZEMVidLayGridConstraints& constraints);
  // The constraints of a child of this grid; E_INVALIDARG for another widget.
  HRESULT GetConstraints(const ZEMVidWidget* child, ZEMVidLayGridConstraints& oConstraints) const;
  // The children whose cell starts at (row, column), in the order placed.
  std::vector<ZEMVidWidget*> GetWidgetsAt(int row, int column) const;
  int GetRowCount() const;
  int GetColumnCount() const;

  void SetColumnWeight(int column, double weight);
  double GetColumnWeight(int column) const;

 protected:
  ~ZEMVidLayGrid() override = default;

 private:
  std::vector<std::pair<ZEMVidWidget*, ZEMVidLayGridConstraints>> _Cells;  // borrowed: children
  std::map<int, double> _ColumnWeights;
};

/*
 * Records a cell for each adopted child and answers layout queries by scanning those records in
 * the order placed. The grid computes no pixel positions; row and column counts are derived from
 * the records on each call. Column weights are stored separately, so a column may have one before
 * it holds any child.
 */
#include "host/ui/ZEMVidLayGrid.h"

#include <algorithm>

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidLayGrid)
ZEM_VID_IMPLEMENT_META(ZEMVidLayGrid, ZEMVidWidget)

HRESULT ZEMVidLayGrid::Attach(ZEMVidWidget* child, const ZEMVidLayGridConstraints& c) {
  if (c.row < 0 || c.column < 0 || c.rowSpan < 1 || c.columnSpan < 1) return E_INVALIDARG;
  HRESULT rc = AdoptChild(child);
  // A refused child gets no record, so each pointer in _Cells belongs to a child the grid holds.
  if (FAILED(rc)) return rc;
  _Cells.emplace_back(child, c);
  return S_OK;
}

HRESULT ZEMVidLayGrid::GetConstraints(const ZEMVidWidget* child,
                                      ZEMVidLayGridConstraints& oConstraints) const {
  for (const auto& [w, c] : _Cells)
    if (w == child) {
      oConstraints = c;
      return S_OK;
    }
  return E_INVALIDARG;
}

std::vector<ZEMVidWidget*> ZEMVidLayGrid::GetWidgetsAt(int row, int column) const {
  std::vector<ZEMVidWidget*> found;
  for (const auto& [w, c] : _Cells)
    if (c.row == row && c.column == column) found.push_back(w);
  return found;
}

int ZEMVidLayGrid::GetRowCount() const {
  int n = 0;
  // The count is the furthest end of any span: row 2 with span 3 gives 5 rows, and an empty grid
  // gives 0.
  for (const auto& cell : _Cells) n = std::max(n, cell.second.row + cell.second.rowSpan);
  return n;
}

int ZEMVidLayGrid::GetColumnCount() const {
  int n = 0;
  for (const auto& cell : _Cells) n = std::max(n, cell.second.column + cell.second.columnSpan);
  return n;
}

void ZEMVidLayGrid::SetColumnWeight(int column, double weight) {
  if (column < 0) return;
  _ColumnWeights[column] = weight < 0 ? 0 : weight;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Layout);
}

double ZEMVidLayGrid::GetColumnWeight(int column) const {
  auto it = _ColumnWeights.find(column);
  return it == _ColumnWeights.end() ? 1.0 : it->second;
}

#include "host/qt/ZEMQtTreeView.h"

#include <QItemSelectionModel>
#include <QTimer>
#include <vector>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/sys/ZEMProgress.h"
#include "host/qt/ZEMQtTreeFilterModel.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtUserAction.h"

namespace {
struct Following {
  explicit Following(int& depth) : _Depth(depth) { ++_Depth; }
  ~Following() { --_Depth; }
  int& _Depth;
};
}  // namespace

ZEMQtTreeView::ZEMQtTreeView(QWidget* parent)
    : QTreeView(parent), _pModel(new ZEMQtTreeModel(this)), _pFilter(new ZEMQtTreeFilterModel(this)) {
  // The filter follows the model before the view does: the view's slots see it up to date.
  _pFilter->setSourceModel(_pModel);
  setUniformRowHeights(true);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(true);
  {
    Following f(_Following);  // setting the model clears a selection: not a pick
    setModel(_pModel);
  }
  connect(_pModel, &ZEMQtTreeModel::hostExpanded, this, &ZEMQtTreeView::onHostExpanded);
  connect(_pModel, &ZEMQtTreeModel::hostCollapsed, this, &ZEMQtTreeView::onHostCollapsed);
  connect(_pModel, &ZEMQtTreeModel::hostSelectionChanged, this, &ZEMQtTreeView::onHostSelectionChanged);
  connect(_pModel, &ZEMQtTreeModel::hostCentered, this, &ZEMQtTreeView::onHostCentered);
  connect(_pModel, &QAbstractItemModel::modelReset, this, &ZEMQtTreeView::onModelReset);
  connect(this, &QTreeView::expanded, this, &ZEMQtTreeView::onUserExpanded);
  connect(this, &QTreeView::collapsed, this, &ZEMQtTreeView::onUserCollapsed);
}

ZEMQtTreeView::~ZEMQtTreeView() {
  // The model lets go of the box before the view's selection model goes.
  _pModel->SetNavigBox(nullptr);
}

void ZEMQtTreeView::setNavigBox(ZEMNavigBox* box) { _pModel->SetNavigBox(box); }

QModelIndex ZEMQtTreeView::toView(const QModelIndex& source) const {
  return _Filtering ? _pFilter->mapFromSource(source) : source;
}

QModelIndex ZEMQtTreeView::toSource(const QModelIndex& shown) const {
  return _Filtering ? _pFilter->mapToSource(shown) : shown;
}

QModelIndex ZEMQtTreeView::viewIndex(ZEMIGraphNode* node) const { return toView(_pModel->IndexOf(node)); }

ZEMIGraphNode* ZEMQtTreeView::graphNodeAt(const QModelIndex& index) const {
  return index.model() == model() ? _pModel->GetGraphNode(toSource(index)) : nullptr;
}

QString ZEMQtTreeView::filterText() const { return _pFilter->filterText(); }

void ZEMQtTreeView::showModel(QAbstractItemModel* shown) {
  // The view makes a new selection model for a new model and leaves the old one to us.
  QItemSelectionModel* old = selectionModel();
  setModel(shown);
  delete old;
}

void ZEMQtTreeView::setFilterText(const QString& text) {
  Following f(_Following);
  const bool filtering = !text.isEmpty();
  if (filtering != _Filtering) {
    // The filter is left empty while the view does not show it: it then costs nothing.
    if (filtering) _pFilter->setFilterText(text);
    _Filtering = filtering;
    showModel(filtering ? static_cast<QAbstractItemModel*>(_pFilter) : _pModel);
    if (!filtering) _pFilter->setFilterText(text);
  } else if (filtering) {
    _pFilter->setFilterText(text);
  }
  followHostExpansion();
  applyHostSelection();
}

void ZEMQtTreeView::onModelReset() {
  followHostExpansion();
  applyHostSelection();
}

void ZEMQtTreeView::followHostExpansion() {
  Following f(_Following);
  scheduleDelayedItemsLayout();
  // Filtered, every match is shown with its ancestors open; the host keeps its own state.
  if (_Filtering)
    expandAll();
  else
    for (ZEMIGraphNode* g : _pModel->ListExpanded()) expand(_pModel->IndexOf(g));
}

void ZEMQtTreeView::onHostExpanded(const QModelIndex& index) {
  Following f(_Following);
  // With a layout pending the view only records the expansion: expanding a whole large
  // tree costs one layout, not one per node.
  scheduleDelayedItemsLayout();
  expand(toView(index));
  // Selected nodes below it (kept by a search or a reload) show selected once listed; one
  // pass after a run of expansions.
  if (_SelectionPending) return;
  ZEMNavigBox* box = _pModel->GetNavigBox();
  ZEMCSO* cso = box ? box->GetWatchedSelection() : nullptr;
  if (!cso || cso->GetSize() == 0) return;
  _SelectionPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        _SelectionPending = false;
        // A click's pick on its way shows the host's selection once made.
        if (!_PickPending) applyHostSelection();
      },
      Qt::QueuedConnection);
}

void ZEMQtTreeView::onHostCollapsed(const QModelIndex& index) {
  Following f(_Following);
  collapse(toView(index));
}

void ZEMQtTreeView::onHostSelectionChanged() { applyHostSelection(); }

void ZEMQtTreeView::applyHostSelection() {
  Following f(_Following);
  QItemSelectionModel* model = selectionModel();
  if (!model) return;
  // No Rows flag: the ranges span every column already, and the selection model would merge
  // the ranges it widens one by one (quadratic in their number).
  const QItemSelection selection = _pModel->BuildSelection();
  model->select(_Filtering ? _pFilter->mapSelectionFromSource(selection) : selection,
                QItemSelectionModel::ClearAndSelect);
}

void ZEMQtTreeView::onHostCentered(const QModelIndex& index) {
  Following f(_Following);
  const QModelIndex shown = toView(index);
  if (shown.isValid()) scrollTo(shown, QAbstractItemView::PositionAtCenter);
}

void ZEMQtTreeView::onUserExpanded(const QModelIndex& index) {
  if (_Following) return;
  ZEMIGraphNode* node = graphNodeAt(index);
  if (!node) return;
  const HRESULT rc = ZEMQtUserAction::Run(ZEMQtUserAction::Make("expand", {ZEMQtUserAction::PathOf(node)}),
                                          [node] { return node->Expand(); });
  if (FAILED(rc)) {
    Following f(_Following);
    collapse(index);
  }
}

void ZEMQtTreeView::onUserCollapsed(const QModelIndex& index) {
  if (_Following) return;
  ZEMIGraphNode* node = graphNodeAt(index);
  if (!node) return;
  const HRESULT rc = ZEMQtUserAction::Run(ZEMQtUserAction::Make("collapse", {ZEMQtUserAction::PathOf(node)}),
                                          [node] { return node->Collapse(); });
  if (FAILED(rc)) {
    Following f(_Following);
    expand(index);
  }
}

void ZEMQtTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // Many ranges at once: the view's own repaint region is built range by range (quadratic in
  // their number); repainting the viewport is as good and stays linear.
  if (selected.size() + deselected.size() > 64)
    viewport()->update();
  else
    QTreeView::selectionChanged(selected, deselected);
  if (_Following || _PickPending) return;
  _PickPending = true;
  QTimer::singleShot(0, this, &ZEMQtTreeView::flushPick);
}

void ZEMQtTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  emit currentNodeChanged(graphNodeAt(current));
}

void ZEMQtTreeView::flushPick() {
  if (!_PickPending) return;
  // The loop is pumped by a host task's progress: the pick waits until the task is over.
  if (ZEMProgress::GetCurrent()) {
    QTimer::singleShot(50, this, &ZEMQtTreeView::flushPick);
    return;
  }
  _PickPending = false;
  ZEMHostContext* context = ZEMHostContext::GetCurrent();
  if (!context || !selectionModel()) return;
  std::vector<ZEMIGraphNode*> nodes;
  std::vector<ZEMRecord::Arg> paths;
  for (const QModelIndex& i : selectionModel()->selectedRows()) {
    if (ZEMIGraphNode* g = graphNodeAt(i)) {
      nodes.push_back(g);
      paths.push_back(ZEMQtUserAction::PathOf(g));
    }
  }
  if (nodes.empty()) {
    // Nothing picked (a click beside the rows): the view goes back to the host's selection.
    applyHostSelection();
    return;
  }
  ZEMCSO* cso = context->GetCSO();
  const int changes = cso ? cso->GetChangeCount() : 0;
  ++_PickCount;
  ZEMQtUserAction::Run(ZEMQtUserAction::Make("pick", std::move(paths)),
                       [&] { return context->Pick(nodes); });
  // A refused pick leaves the selection as it was: the view shows it again.
  if (!cso || cso->GetChangeCount() == changes) applyHostSelection();
}

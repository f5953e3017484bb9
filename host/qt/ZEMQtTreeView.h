#pragma once
// The navigation tree as a Qt view. It shows a ZEMQtTreeModel and follows the host: the
// host's expansions, selection and centring reach it through the model's signals. What the
// user does goes back through the host's user entry points: expanding or collapsing a row
// expands or collapses its graph node, and a change of the rows selected is one pick of
// those graph nodes (ZEMHostContext::Pick: the running command's agent, else the current
// selection). The pick is made once the input event is over, so a message window it opens
// does not run inside the mouse handling.
//
// With a filter text the view shows the tree through a ZEMQtTreeFilterModel: the matches
// and their ancestors, all shown expanded without touching the host's expanded state.
// Expanding or collapsing a row there still goes to its graph node, and the host's selection
// is shown for the rows that pass. Without a filter text the view shows the model itself
// again, expanded and selected as the host holds it.
#include <QTreeView>

class ZEMIGraphNode;
class ZEMNavigBox;
class ZEMQtTreeFilterModel;
class ZEMQtTreeModel;

class ZEMQtTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit ZEMQtTreeView(QWidget* parent = nullptr);
  ~ZEMQtTreeView() override;

  ZEMQtTreeModel* treeModel() const { return _pModel; }
  // Shows the tree of `box` (see ZEMQtTreeModel::SetNavigBox).
  void setNavigBox(ZEMNavigBox* box);

  ZEMQtTreeFilterModel* filterModel() const { return _pFilter; }
  // Filters the rows by `text` (see ZEMQtTreeFilterModel); empty shows the whole tree.
  // Not a pick: the host's selection stays as it is.
  void setFilterText(const QString& text);
  QString filterText() const;
  // The index the view shows for a graph node (through the filter while there is one);
  // invalid when the node is not shown.
  QModelIndex viewIndex(ZEMIGraphNode* node) const;
  // The graph node of an index of the view's model (borrowed), or null.
  ZEMIGraphNode* graphNodeAt(const QModelIndex& index) const;
  // The graph node of the current row (borrowed), or null.
  ZEMIGraphNode* currentGraphNode() const { return graphNodeAt(currentIndex()); }

  // Makes the pending pick now (tests and the loop call it; it is queued otherwise).
  void flushPick();
  // Picks done by the user so far.
  int pickCount() const { return _PickCount; }

 protected:
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 signals:
  // The current row changed to the row of `node` (borrowed for the call), or to none.
  void currentNodeChanged(ZEMIGraphNode* node);

 private slots:
  void onHostExpanded(const QModelIndex& index);
  void onHostCollapsed(const QModelIndex& index);
  void onHostSelectionChanged();
  void onHostCentered(const QModelIndex& index);
  void onModelReset();
  void onUserExpanded(const QModelIndex& index);
  void onUserCollapsed(const QModelIndex& index);

 private:
  void applyHostSelection();
  void followHostExpansion();
  // Shows `model` (the tree model or the filter), dropping the previous selection model.
  void showModel(QAbstractItemModel* model);
  QModelIndex toView(const QModelIndex& source) const;
  QModelIndex toSource(const QModelIndex& shown) const;

  ZEMQtTreeModel* _pModel;  // owned by this view (Qt parent)
  ZEMQtTreeFilterModel* _pFilter;  // owned by this view (Qt parent)
  bool _Filtering = false;
  int _Following = 0;       // > 0 while the view is made to follow the host
  bool _PickPending = false;
  bool _SelectionPending = false;  // the host's selection is shown again after expansions
  int _PickCount = 0;
};

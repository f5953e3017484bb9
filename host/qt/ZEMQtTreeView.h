#pragma once
// The navigation tree as a Qt view. It shows a ZEMQtTreeModel and follows the host: the
// host's expansions, selection and centring reach it through the model's signals. What the
// user does goes back through the host's user entry points: expanding or collapsing a row
// expands or collapses its graph node, and a change of the rows selected is one pick of
// those graph nodes (ZEMHostContext::Pick: the running command's agent, else the current
// selection). The pick is made once the input event is over, so a message window it opens
// does not run inside the mouse handling.
#include <QTreeView>

class ZEMIGraphNode;
class ZEMNavigBox;
class ZEMQtTreeModel;

class ZEMQtTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit ZEMQtTreeView(QWidget* parent = nullptr);
  ~ZEMQtTreeView() override;

  ZEMQtTreeModel* treeModel() const { return _pModel; }
  // Shows the tree of `box` (see ZEMQtTreeModel::SetNavigBox).
  void setNavigBox(ZEMNavigBox* box);

  // Makes the pending pick now (tests and the loop call it; it is queued otherwise).
  void flushPick();
  // Picks done by the user so far.
  int pickCount() const { return _PickCount; }

 protected:
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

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

  ZEMQtTreeModel* _pModel;  // owned by this view (Qt parent)
  int _Following = 0;       // > 0 while the view is made to follow the host
  bool _PickPending = false;
  int _PickCount = 0;
};

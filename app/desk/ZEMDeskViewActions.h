#pragma once
// The View menu of the desktop host: Expand All, Collapse All, Expand to Level 1 to 5, the
// properties dock's toggle and the column chooser. Expanding and collapsing go to the host's
// graph nodes (the tree the command searches), not only to the Qt view. Level n shows the
// nodes n levels below the root: the nodes above are expanded, those at level n and deeper
// that were expanded are collapsed. The host lists a node's children on its first expansion,
// so a large structure is expanded a slice of nodes per turn of the event loop: the window
// keeps painting and answering while it grows, and the work stops when the structure shown
// changes.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"

class QAction;
class QDockWidget;
class QMenu;
class QTimer;
class ZEMDeskColumnChooser;
class ZEMIGraphNode;
class ZEMNavigController;
class ZEMQtTreeView;

class ZEMDeskViewActions : public QObject {
  Q_OBJECT
 public:
  // Every argument is borrowed (Qt children of the same window); `controller` gives the
  // current tree's controller, null once the host is shut down.
  ZEMDeskViewActions(ZEMQtTreeView* view, std::function<ZEMNavigController*()> controller,
                     QDockWidget* properties, ZEMDeskColumnChooser* columns, QMenu* menu,
                     QObject* parent);
  ~ZEMDeskViewActions() override;

  // Starts expanding: every node (level < 0), or to `level` (1 shows the root's children).
  void expandToLevel(int level);
  void expandAll() { expandToLevel(-1); }
  // Collapses every expanded node at once (nothing is listed).
  void collapseAll();
  // True while an expansion is under way.
  bool isBusy() const { return !_Todo.empty(); }
  // Stops an expansion under way, dropping the nodes it holds.
  void stop();

  QAction* expandAllAction() const { return _pExpandAll; }
  QAction* collapseAllAction() const { return _pCollapseAll; }
  QAction* levelAction(int level) const;  // 1 to 5

  // Graph nodes expanded in one slice.
  static constexpr int SliceSize = 400;

 signals:
  void finished();

 private:
  struct Item {
    ZEMVar<ZEMIGraphNode> node;  // counted while waiting
    int level;
  };
  void runSlice();

  ZEMQtTreeView* _pView;  // borrowed
  std::function<ZEMNavigController*()> _Controller;
  QAction* _pExpandAll;
  QAction* _pCollapseAll;
  std::vector<QAction*> _Levels;
  std::vector<Item> _Todo;
  ZEMIGraphNode* _pRoot = nullptr;  // borrowed: the root the work started on, to tell a new one
  int _Level = -1;
  QTimer* _pTimer;
};

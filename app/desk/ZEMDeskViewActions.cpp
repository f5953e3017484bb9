/*
 * Fills the View menu with expand, collapse, dock and column commands, and runs expansion in
 * slices so that a large tree does not block the window. Expansion keeps its work in a stack of
 * nodes with their levels, shared by expandToLevel(), which seeds it, runSlice(), which works it
 * off, and stop(), which drops it. Collapsing everything is done in one go. Both begin with
 * stop(), so two runs never mix on the same stack.
 */
#include "app/desk/ZEMDeskViewActions.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

#include "app/desk/ZEMDeskColumnChooser.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}
}  // namespace

ZEMDeskViewActions::ZEMDeskViewActions(ZEMQtTreeView* view,
                                       std::function<ZEMNavigController*()> controller,
                                       QDockWidget* properties, ZEMDeskColumnChooser* columns,
                                       QMenu* menu, QObject* parent)
    : QObject(parent), _pView(view), _Controller(std::move(controller)), _pTimer(new QTimer(this)) {
  // A zero interval fires once the pending events are handled, so input and painting get their
  // turn between slices.
  _pTimer->setInterval(0);
  connect(_pTimer, &QTimer::timeout, this, &ZEMDeskViewActions::runSlice);
  _pExpandAll =
      menu->addAction(T("Action.ExpandAll", "&Expand All"), this, [this] { expandAll(); });
  _pExpandAll->setObjectName(QStringLiteral("ExpandAllAction"));
  _pCollapseAll =
      menu->addAction(T("Action.CollapseAll", "&Collapse All"), this, [this] { collapseAll(); });
  _pCollapseAll->setObjectName(QStringLiteral("CollapseAllAction"));
  QMenu* levels = menu->addMenu(T("Action.ExpandToLevel", "Expand to &Level"));
  levels->setObjectName(QStringLiteral("ExpandLevelMenu"));
  for (int level = 1; level <= 5; ++level) {
    QAction* a =
        levels->addAction(QString::number(level), this, [this, level] { expandToLevel(level); });
    a->setObjectName(QStringLiteral("ExpandLevel%1Action").arg(level));
    _Levels.push_back(a);
  }
  menu->addSeparator();
  QAction* toggle = properties->toggleViewAction();
  toggle->setObjectName(QStringLiteral("PropertiesToggleAction"));
  menu->addAction(toggle);
  // The chooser is captured as a plain pointer and used at each trigger, so it must live as long
  // as this action can be triggered.
  QAction* chooser = menu->addAction(T("Action.Columns", "C&olumns..."), this, [this, columns] {
    columns->showMenu(
        QPoint(_pView->header()->sectionViewportPosition(0) + 10, _pView->header()->height() / 2));
  });
  chooser->setObjectName(QStringLiteral("ColumnsAction"));
}

ZEMDeskViewActions::~ZEMDeskViewActions() { stop(); }

// Levels count from 1 while the vector counts from 0; a level outside the menu's range gives null.
QAction* ZEMDeskViewActions::levelAction(int level) const {
  return level >= 1 && level <= static_cast<int>(_Levels.size()) ? _Levels[level - 1] : nullptr;
}

void ZEMDeskViewActions::stop() {
  _pTimer->stop();
  // finished() is emitted only if work was dropped, and after the state is cleared, so a handler
  // already finds this object idle. Stopping when idle emits nothing.
  const bool was = !_Todo.empty();
  _Todo.clear();
  _pRoot = nullptr;
  if (was) emit finished();
}

void ZEMDeskViewActions::expandToLevel(int level) {
  stop();
  ZEMNavigController* controller = _Controller ? _Controller() : nullptr;
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  if (!root) return;
  _pRoot = root;
  _Level = level;
  // The stack holds counted references, so a node taken out of the tree between slices can still
  // be examined when its turn comes.
  _Todo.push_back({ZEMVar<ZEMIGraphNode>(root), 0});
  // The first slice runs directly, so a small tree is done, and finished() emitted, before this
  // returns; the timer starts only if work is left.
  runSlice();
}

void ZEMDeskViewActions::runSlice() {
  ZEMNavigController* controller = _Controller ? _Controller() : nullptr;
  // Another structure, or none: its nodes are not ours to expand.
  if (!controller || controller->GetRootGraphNode() != _pRoot) {
    stop();
    return;
  }
  for (int done = 0; done < SliceSize && !_Todo.empty(); ++done) {
    // Taken from the end, with children pushed last to first, so the tree is worked through depth
    // first from top to bottom.
    Item item = std::move(_Todo.back());
    _Todo.pop_back();
    ZEMIGraphNode* node = item.node.get();
    // A node the host took out of the tree meanwhile has no father and is not the root.
    if (node != _pRoot && !node->GetFatherGraphNode()) continue;
    // A negative _Level means no limit. With level 2, the root (0) and its children (1) are
    // expanded and the nodes at 2 are collapsed, so three layers show. Below that, only children
    // that are expanded or have children of their own are queued, as the others have nothing to
    // close.
    if (_Level >= 0 && item.level >= _Level) {
      if (node->IsExpanded()) node->Collapse();
      // Deeper nodes listed before are collapsed too: they show again as they are now.
      for (int i = node->GetChildCount(); i >= 1; --i)
        if (ZEMIGraphNode* child = node->GetChildGraphNode(i);
            child->IsExpanded() || child->GetChildCount() > 0)
          _Todo.push_back({ZEMVar<ZEMIGraphNode>(child), item.level + 1});
      continue;
    }
    // The children are counted after expanding, so those that the expansion adds are queued too.
    node->Expand();
    for (int i = node->GetChildCount(); i >= 1; --i)
      _Todo.push_back({ZEMVar<ZEMIGraphNode>(node->GetChildGraphNode(i)), item.level + 1});
  }
  if (_Todo.empty()) {
    _pTimer->stop();
    _pRoot = nullptr;
    emit finished();
  } else if (!_pTimer->isActive()) {
    _pTimer->start();
  }
}

void ZEMDeskViewActions::collapseAll() {
  // Drops a running expansion first, whose next slice would otherwise open nodes again.
  stop();
  ZEMNavigController* controller = _Controller ? _Controller() : nullptr;
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  if (!root) return;
  // Deepest first, so each collapse leaves the view rows that are already closed.
  std::vector<ZEMIGraphNode*> expanded;
  // The walk also goes below collapsed nodes, so a branch left open inside a closed one is found
  // as well.
  std::vector<ZEMIGraphNode*> todo{root};
  while (!todo.empty()) {
    ZEMIGraphNode* node = todo.back();
    todo.pop_back();
    if (node->IsExpanded()) expanded.push_back(node);
    for (int i = 1; i <= node->GetChildCount(); ++i) todo.push_back(node->GetChildGraphNode(i));
  }
  // A node is listed before its descendants, so reading backwards closes them first: for an
  // expanded root and an expanded child the list is root, child, and the child collapses before
  // the root.
  for (auto it = expanded.rbegin(); it != expanded.rend(); ++it) (*it)->Collapse();
}

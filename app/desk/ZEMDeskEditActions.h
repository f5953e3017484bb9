#pragma once
// The Edit menu of the desktop host: Copy puts the selected paths on the clipboard (one a
// line, as the command-line tool prints them), Copy as CSV the selection with the tree's
// shown columns (ZEMDeskExport), and Select All Children picks every child of the current
// row's node through the host (ZEMHostContext::Pick: the running command takes the pick, else
// it becomes the current selection), listing the children first when the node was never
// expanded. The copy shortcuts act while the tree has the focus, so the properties table
// keeps its own Copy.
#include <QObject>
#include <functional>

#include "host/base/ZEMResult.h"

class QAction;
class QMenu;
class ZEMHostContext;
class ZEMQtTreeView;

class ZEMDeskEditActions : public QObject {
  Q_OBJECT
 public:
  // `view` is borrowed (a Qt child of the same window); `context` gives the host context of
  // the window, null once it is shut down. The actions are added to `menu` and to `view`.
  ZEMDeskEditActions(ZEMQtTreeView* view, std::function<ZEMHostContext*()> context, QMenu* menu,
                     QObject* parent);

  QAction* copyAction() const { return _pCopy; }
  QAction* copyCsvAction() const { return _pCopyCsv; }
  QAction* selectChildrenAction() const { return _pSelectChildren; }

  void copyPaths();
  void copyCsv();
  // S_FALSE when the current node has no children, E_FAIL without a current node.
  HRESULT selectChildren();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ZEMQtTreeView* _pView;  // borrowed
  std::function<ZEMHostContext*()> _Context;
  QAction* _pCopy;
  QAction* _pCopyCsv;
  QAction* _pSelectChildren;
};

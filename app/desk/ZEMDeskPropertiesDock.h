#pragma once
// The properties dock of the desktop host: every attribute of the tree's current node's
// objects (ZEMQtPropertiesModel), read again when the current row changes. Ctrl+C and the
// context menu's Copy put the selected rows on the clipboard as tab-separated lines.
#include <QDockWidget>

class QAction;
class QTableView;
class ZEMQtPropertiesModel;
class ZEMQtTreeView;

class ZEMDeskPropertiesDock : public QDockWidget {
  Q_OBJECT
 public:
  // Follows `tree` (borrowed: a sibling under the same window).
  ZEMDeskPropertiesDock(ZEMQtTreeView* tree, QWidget* parent);

  QTableView* table() const { return _pTable; }
  ZEMQtPropertiesModel* propertiesModel() const { return _pModel; }
  QAction* copyAction() const { return _pCopy; }
  // Highlights the first row of the attribute `name` (display name) and scrolls to it; an
  // empty name or one the node lacks highlights nothing.
  void highlightAttribute(const QString& name);
  // Copies the selected rows (all rows when none is selected).
  void copySelection();

 private:
  ZEMQtTreeView* _pTree;          // borrowed
  ZEMQtPropertiesModel* _pModel;  // Qt children
  QTableView* _pTable;
  QAction* _pCopy;
};

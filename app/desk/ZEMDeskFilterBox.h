#pragma once
// The filter box over the desktop tree: what is typed filters the tree as it is typed
// (ZEMQtTreeView::setFilterText), and a line tells how many rows match. The tree is lazy, so
// the filter and its count cover what the tree has listed, as the line says. Ctrl+F in the
// window goes to the box; Escape there clears it.
#include <QWidget>

class QLabel;
class QLineEdit;
class ZEMQtTreeView;

class ZEMDeskFilterBox : public QWidget {
  Q_OBJECT
 public:
  // Filters `tree` (borrowed: a sibling under the same window).
  ZEMDeskFilterBox(ZEMQtTreeView* tree, QWidget* parent);

  QLineEdit* edit() const { return _pEdit; }
  // "N matches in the shown tree"; empty without a filter text.
  QString countText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateCount();

  ZEMQtTreeView* _pTree;  // borrowed
  QLineEdit* _pEdit;      // Qt children
  QLabel* _pCount;
  bool _CountPending = false;
};

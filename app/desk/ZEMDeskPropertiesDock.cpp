/*
 * Shows the attributes of the tree's current node in a read-only table. The model gets its node
 * from the tree, both when the current node changes and when the tree's model is reset.
 * Highlighting and copying work on the rows the model holds at the time of the call, so a
 * highlight set for one node has to be requested again for the next.
 */
#include "app/desk/ZEMDeskPropertiesDock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "host/frame/ZEMIGraphNode.h"
#include "host/qt/ZEMQtPropertiesModel.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}
}  // namespace

ZEMDeskPropertiesDock::ZEMDeskPropertiesDock(ZEMQtTreeView* tree, QWidget* parent)
    : QDockWidget(T("Properties.Title", "Properties"), parent),
      _pTree(tree),
      _pModel(new ZEMQtPropertiesModel(this)),
      _pTable(new QTableView(this)),
      _pCopy(new QAction(T("Action.Copy", "&Copy"), this)) {
  setObjectName(QStringLiteral("PropertiesDock"));
  _pTable->setObjectName(QStringLiteral("PropertiesView"));
  _pTable->setModel(_pModel);
  _pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  _pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  _pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  _pTable->setWordWrap(false);
  _pTable->verticalHeader()->hide();
  _pTable->horizontalHeader()->setSectionResizeMode(ZEMQtPropertiesModel::ValueColumn,
                                                    QHeaderView::Stretch);
  _pTable->horizontalHeader()->setSectionResizeMode(ZEMQtPropertiesModel::NameColumn,
                                                    QHeaderView::ResizeToContents);
  _pCopy->setShortcut(QKeySequence::Copy);
  // Limits Ctrl+C to the table and its children, so other widgets of the window keep their own
  // copy shortcut.
  _pCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(_pCopy, &QAction::triggered, this, &ZEMDeskPropertiesDock::copySelection);
  _pTable->addAction(_pCopy);
  // Qt builds the context menu from the table's actions, so the action added above serves both the
  // menu and the shortcut.
  _pTable->setContextMenuPolicy(Qt::ActionsContextMenu);
  setWidget(_pTable);

  connect(_pTree, &ZEMQtTreeView::currentNodeChanged, this,
          [this](ZEMIGraphNode* node) { _pModel->SetNode(node ? node->GetNode() : nullptr); });
  // A new root or new columns reset the tree, and with it its current row.
  connect(_pTree->treeModel(), &QAbstractItemModel::modelReset, this, [this] {
    ZEMIGraphNode* node = _pTree->currentGraphNode();
    _pModel->SetNode(node ? node->GetNode() : nullptr);
  });
}

void ZEMDeskPropertiesDock::highlightAttribute(const QString& name) {
  const int row = _pModel->FindRow(name);
  // Set before the early return, so a name that is not found (a negative row) also removes the
  // previous highlight.
  _pModel->SetHighlightedRow(row);
  if (row < 0) return;
  const QModelIndex cell = _pModel->index(row, ZEMQtPropertiesModel::ValueColumn);
  _pTable->scrollTo(cell, QAbstractItemView::PositionAtCenter);
}

void ZEMDeskPropertiesDock::copySelection() {
  // A selected row yields one index per visible cell, while the fallback for an empty selection
  // adds only column 0 of each row; CopyText receives either form.
  QModelIndexList rows = _pTable->selectionModel()->selectedIndexes();
  if (rows.isEmpty())
    for (int r = 0; r < _pModel->rowCount(); ++r) rows << _pModel->index(r, 0);
  QApplication::clipboard()->setText(_pModel->CopyText(rows));
}

/*
 * Makes the three Edit actions, shares them between the menu and the tree view, and carries them
 * out. Both copies take the same path: ZEMDeskExport::Collect reads the host's selection against
 * the tree's shown columns, and one text form of that table replaces the clipboard's contents. The
 * host context is asked for at each use and not kept, since it becomes null at shutdown.
 */
#include "app/desk/ZEMDeskEditActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <vector>

#include "app/desk/ZEMDeskExport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}
}  // namespace

ZEMDeskEditActions::ZEMDeskEditActions(ZEMQtTreeView* view,
                                       std::function<ZEMHostContext*()> context, QMenu* menu,
                                       QObject* parent)
    : QObject(parent),
      _pView(view),
      _Context(std::move(context)),
      _pCopy(new QAction(T("Action.CopyPaths", "&Copy"), this)),
      _pCopyCsv(new QAction(T("Action.CopyCsv", "Copy as C&SV"), this)),
      _pSelectChildren(new QAction(T("Action.SelectChildren", "Select &All Children"), this)) {
  _pCopy->setObjectName(QStringLiteral("CopyPathsAction"));
  _pCopy->setShortcut(QKeySequence::Copy);
  _pCopyCsv->setObjectName(QStringLiteral("CopyCsvAction"));
  _pCopyCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  _pSelectChildren->setObjectName(QStringLiteral("SelectChildrenAction"));
  _pSelectChildren->setShortcut(QKeySequence::SelectAll);
  for (QAction* a : {_pCopy, _pCopyCsv, _pSelectChildren}) {
    // Qt's default context spans the whole window; this one limits the keys to the widgets an
    // action was added to and their children, which is why each action is added to the view as
    // well.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    menu->addAction(a);
    _pView->addAction(a);
  }
  // The view copies its current cell and selects all rows on these keys itself: the menu's
  // actions take them while the tree has the focus.
  _pView->installEventFilter(this);
  connect(_pCopy, &QAction::triggered, this, &ZEMDeskEditActions::copyPaths);
  connect(_pCopyCsv, &QAction::triggered, this, &ZEMDeskEditActions::copyCsv);
  connect(_pSelectChildren, &QAction::triggered, this, [this] { selectChildren(); });
}

// Qt offers a key as ShortcutOverride to the focused widget before it looks for shortcuts, and a
// widget that accepts it gets a plain key press instead. Returning true hides the event from the
// view, and ignoring it leaves the key to the matching action.
bool ZEMDeskEditActions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _pView && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : {_pCopy, _pCopyCsv, _pSelectChildren})
      if (a->isEnabled() && a->shortcut() == pressed) {
        event->ignore();
        return true;
      }
  }
  return QObject::eventFilter(watched, event);
}

void ZEMDeskEditActions::copyPaths() {
  QApplication::clipboard()->setText(
      ZEMDeskExport::PathsText(ZEMDeskExport::Collect(_Context(), *_pView->treeModel())));
}

void ZEMDeskEditActions::copyCsv() {
  QApplication::clipboard()->setText(
      ZEMDeskExport::CsvText(ZEMDeskExport::Collect(_Context(), *_pView->treeModel())));
}

HRESULT ZEMDeskEditActions::selectChildren() {
  ZEMHostContext* context = _Context();
  ZEMIGraphNode* node = _pView->currentGraphNode();
  if (!context || !node) return E_FAIL;
  // The children are listed on the node's first expansion.
  if (node->GetChildCount() == 0 && !node->IsExpanded()) node->Expand();
  std::vector<ZEMIGraphNode*> children;
  // Child numbers start at 1 and the last one equals the count.
  for (int i = 1; i <= node->GetChildCount(); ++i) children.push_back(node->GetChildGraphNode(i));
  if (children.empty()) return S_FALSE;
  return context->Pick(children);
}

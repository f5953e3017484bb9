/*
 * Puts a line edit and a label in a row and ties them to the tree's filter: each change of the
 * text goes to the tree, and the label is made again from the filter model's match count. Changes
 * that come from the model are gathered by _CountPending into one update on a later turn of the
 * event loop.
 */
#include "app/desk/ZEMDeskFilterBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeFilterModel.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}
}  // namespace

ZEMDeskFilterBox::ZEMDeskFilterBox(ZEMQtTreeView* tree, QWidget* parent)
    : QWidget(parent), _pTree(tree), _pEdit(new QLineEdit(this)), _pCount(new QLabel(this)) {
  setObjectName(QStringLiteral("FilterBox"));
  _pEdit->setObjectName(QStringLiteral("FilterEdit"));
  _pEdit->setPlaceholderText(T("Filter.Placeholder", "Filter the tree (Ctrl+F)"));
  _pEdit->setClearButtonEnabled(true);
  _pEdit->installEventFilter(this);
  _pCount->setObjectName(QStringLiteral("FilterCount"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addWidget(_pEdit, 1);
  layout->addWidget(_pCount);

  // The shortcut belongs to the parent if there is one and works throughout its window. The old
  // text is selected, so typing replaces it.
  auto* find = new QShortcut(QKeySequence::Find, parent ? parent : this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    _pEdit->setFocus(Qt::ShortcutFocusReason);
    _pEdit->selectAll();
  });
  connect(_pEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    _pTree->setFilterText(text);
    updateCount();
  });
  // The rows change as the host lists and marks them: the count is made again once the
  // change is over, not at every row.
  connect(_pTree->filterModel(), &ZEMQtTreeFilterModel::matchesChanged, this, [this] {
    if (_CountPending) return;
    _CountPending = true;
    QTimer::singleShot(0, this, &ZEMDeskFilterBox::updateCount);
  });
  updateCount();
}

QString ZEMDeskFilterBox::countText() const { return _pCount->text(); }

void ZEMDeskFilterBox::updateCount() {
  // Cleared on each way in, also when typing led here, so that the model's next change can queue
  // an update again.
  _CountPending = false;
  if (_pTree->filterText().isEmpty()) {
    _pCount->clear();
    return;
  }
  _pCount->setText(
      T("Filter.Count", "%1 matches in the shown tree").arg(_pTree->filterModel()->matchCount()));
}

bool ZEMDeskFilterBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _pEdit && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Escape takes two steps: the first clears the text, which lifts the filter through
    // textChanged; the next finds the box empty and gives the focus to the tree.
    if (_pEdit->text().isEmpty())
      _pTree->setFocus(Qt::OtherFocusReason);
    else
      _pEdit->clear();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

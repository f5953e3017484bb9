/*
 * Lets the user choose which attribute columns the tree shows, through a menu on its header. Both
 * the starting set and each menu toggle go through setColumns, which swaps the model's columns
 * while keeping the widths of those that stay. The model holds the current list; the settings
 * receive it, as ordered identifiers, only after a toggle.
 */
#include "app/desk/ZEMDeskColumnChooser.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>
#include <map>
#include <string>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}

ZEMQtTreeModel::Column TypeColumn() {
  return {ZEMString(ZEMQtTreeModel::TypeColumn), T("Column.Type", "Type")};
}

// Every column offered: the type, then the dictionary's attributes.
std::vector<ZEMQtTreeModel::Column> Offered() {
  // The type is put in by hand because it is not taken from the dictionary's list.
  std::vector<ZEMQtTreeModel::Column> columns{TypeColumn()};
  for (auto& c : ZEMQtNodeObjects::ListColumns(ZEMPLMDictionary::GetCurrent()))
    columns.push_back(std::move(c));
  return columns;
}
}  // namespace

namespace {
const QString kColumnsKey = QStringLiteral("treeColumns");
}  // namespace

ZEMDeskColumnChooser::ZEMDeskColumnChooser(ZEMQtTreeView* view, SettingsMaker settings,
                                           QObject* parent)
    : QObject(parent), _pView(view), _Settings(std::move(settings)) {
  _pView->setHeaderHidden(false);
  QHeaderView* header = _pView->header();
  header->setSectionsMovable(false);  // the model's order is the chooser's
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showMenu(at); });
}

void ZEMDeskColumnChooser::applyDefaults() {
  std::unique_ptr<QSettings> settings = _Settings ? _Settings() : nullptr;
  // A stored list wins even when empty, so a user who unticked every column does not get the
  // defaults back.
  if (settings && settings->contains(kColumnsKey)) {
    const auto offered = Offered();
    std::vector<ZEMQtTreeModel::Column> columns;
    for (const QString& id : settings->value(kColumnsKey).toStringList()) {
      auto it = std::find_if(offered.begin(), offered.end(),
                             [&](const auto& c) { return c.id.Std() == id.toStdString(); });
      // Identifiers the current dictionary does not offer are skipped, and the stored order is
      // kept. The setting itself is not rewritten here, so a skipped column returns with a
      // dictionary that has it.
      if (it != offered.end()) columns.push_back(*it);
    }
    setColumns(std::move(columns));
    return;
  }
  std::vector<ZEMQtTreeModel::Column> columns{TypeColumn()};
  const auto offered = ZEMQtNodeObjects::ListColumns(ZEMPLMDictionary::GetCurrent());
  // The identifiers the readers give part numbers and names.
  for (const char* id : {"V_partNumber", "V_Name"}) {
    auto it =
        std::find_if(offered.begin(), offered.end(), [id](const auto& c) { return c.id == id; });
    if (it != offered.end()) columns.push_back(*it);
  }
  setColumns(std::move(columns));
}

// Widths are saved by identifier before the reset and put back after it, since a column's position
// may change. A column not shown before has no saved width and keeps the header's default.
void ZEMDeskColumnChooser::setColumns(std::vector<ZEMQtNodeObjects::Column> columns) {
  // The model's reset gives every section its default width again.
  QHeaderView* header = _pView->header();
  ZEMQtTreeModel* model = _pView->treeModel();
  std::map<std::string, int> widths;
  // Section 0 is the tree's own column, outside the model's list, so list index i is header
  // section i + 1.
  for (std::size_t i = 0; i < model->GetColumns().size(); ++i)
    widths[model->GetColumns()[i].id.Std()] = header->sectionSize(static_cast<int>(i) + 1);
  // The tree's column gets at least 220 pixels: 180 becomes 220, 300 stays 300.
  const int first = std::max(header->sectionSize(0), 220);
  model->SetColumns(std::move(columns));
  header->resizeSection(0, first);
  for (std::size_t i = 0; i < model->GetColumns().size(); ++i) {
    auto it = widths.find(model->GetColumns()[i].id.Std());
    if (it != widths.end()) header->resizeSection(static_cast<int>(i) + 1, it->second);
  }
}

// Returns the menu while it is still open, as popup() does not wait for a choice. The menu deletes
// itself on closing, so a caller must not keep the pointer beyond that.
QMenu* ZEMDeskColumnChooser::showMenu(const QPoint& at) {
  if (_pMenu) _pMenu->close();
  auto* menu = new QMenu(_pView);
  menu->setObjectName(QStringLiteral("ColumnMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  ZEMQtTreeModel* model = _pView->treeModel();
  for (const ZEMQtTreeModel::Column& c : Offered()) {
    QAction* action = menu->addAction(c.title);
    action->setObjectName(QString::fromStdString(c.id.Std()));
    action->setCheckable(true);
    const auto& shown = model->GetColumns();
    // Ticked before the signal is connected; otherwise setting the initial state would run the
    // handler and rebuild the columns.
    action->setChecked(
        std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.id == c.id; }));
    // The column is captured by value because the handler runs after this loop and its list are
    // gone.
    connect(action, &QAction::toggled, this, [this, c](bool on) {
      std::vector<ZEMQtTreeModel::Column> columns = _pView->treeModel()->GetColumns();
      // Removing first serves both directions: unticking ends here, and ticking appends at the
      // right without ever making a duplicate.
      columns.erase(std::remove_if(columns.begin(), columns.end(),
                                   [&](const auto& s) { return s.id == c.id; }),
                    columns.end());
      if (on) columns.push_back(c);
      setColumns(std::move(columns));
      if (std::unique_ptr<QSettings> settings = _Settings ? _Settings() : nullptr) {
        QStringList ids;
        for (const auto& shown : _pView->treeModel()->GetColumns())
          ids << QString::fromStdString(shown.id.Std());
        // Stores what the model now shows, in its order, for applyDefaults to read back. Without
        // settings the choice lasts only as long as the view's model.
        settings->setValue(kColumnsKey, ids);
      }
    });
  }
  _pMenu = menu;
  menu->popup(_pView->header()->viewport()->mapToGlobal(at));
  return menu;
}

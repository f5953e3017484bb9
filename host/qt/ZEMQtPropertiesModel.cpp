/*
 * Flattens the objects behind a navigation node into rows of finished texts and serves them to a
 * view as a table. SetNode does all the reading inside a model reset; data, FindRow and CopyText
 * then work on the stored rows without asking the host again. The highlighted row is a plain row
 * number, so it lasts until the next SetNode.
 */
#include "host/qt/ZEMQtPropertiesModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <set>

#include "host/qt/ZEMQtNodeObjects.h"
#include "host/qt/ZEMQtResources.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMQtBrowser", key, text);
}
}  // namespace

ZEMQtPropertiesModel::ZEMQtPropertiesModel(QObject* parent) : QAbstractTableModel(parent) {}

// Each object gives one type row followed by its attributes: a reference with 3 attributes and an
// instance with 2 fill rows 0 to 3 and 4 to 6. The highlight is dropped because its number would
// point at an unrelated row.
void ZEMQtPropertiesModel::SetNode(ZEMBaseUnknown* node) {
  beginResetModel();
  _Rows.clear();
  _Highlighted = -1;
  for (const ZEMQtNodeObjects::Object& o : ZEMQtNodeObjects::ListObjects(node)) {
    const QString object = ZEMQtNodeObjects::RoleName(o.role);
    // The type first: it tells what the attributes below belong to.
    _Rows.push_back({{object, T("Property.Type", "Type"),
                      ZEMQtNodeObjects::TypeName(o.object.get()), T("Kind.Type", "Type")}});
    for (const ZEMQtNodeObjects::Property& p : ZEMQtNodeObjects::ListProperties(o.object.get()))
      _Rows.push_back(
          {{object, p.name, p.value, ZEMQtNodeObjects::KindName(p.kind, p.enumeration)}});
  }
  endResetModel();
}

// The match is exact, case included. When reference and instance share an attribute name, the
// object listed first wins.
int ZEMQtPropertiesModel::FindRow(const QString& name) const {
  if (name.isEmpty()) return -1;
  for (std::size_t r = 0; r < _Rows.size(); ++r)
    if (_Rows[r].cells[NameColumn] == name) return static_cast<int>(r);
  return -1;
}

void ZEMQtPropertiesModel::SetHighlightedRow(int row) {
  if (row < -1 || row >= rowCount()) row = -1;
  if (row == _Highlighted) return;
  const int before = _Highlighted;
  // Set before the signals go out, since a view may call data() while handling them. Moving from
  // row 2 to 5 repaints both; a -1 on either side is skipped.
  _Highlighted = row;
  for (int r : {before, row})
    if (r >= 0) emit dataChanged(index(r, 0), index(r, ColumnCount - 1), {Qt::FontRole, Qt::BackgroundRole});
}

QString ZEMQtPropertiesModel::CopyText(const QModelIndexList& indexes) const {
  // The set sorts the rows and merges the indexes of one row's cells into a single line. Indexes
  // of another model, such as a proxy, are ignored.
  std::set<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid() && i.model() == this) rows.insert(i.row());
  QString text;
  for (int r : rows) {
    const Row& row = _Rows[static_cast<std::size_t>(r)];
    QStringList cells;
    // A tab or line break inside a value would split the line: they become spaces.
    for (const QString& c : row.cells)
      cells << QString(c).replace(u'\t', u' ').replace(u'\n', u' ');
    text += cells.join(u'\t') + u'\n';
  }
  return text;
}

int ZEMQtPropertiesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_Rows.size());
}

int ZEMQtPropertiesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZEMQtPropertiesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
  // Comes before the role test below, which would turn away the font and background roles.
  if (index.row() == _Highlighted) {
    if (role == Qt::FontRole) {
      QFont font;
      font.setBold(true);
      return font;
    }
    if (role == Qt::BackgroundRole) return QBrush(QColor(0xff, 0xec, 0x8c));
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return _Rows[static_cast<std::size_t>(index.row())].cells[index.column()];
}

QVariant ZEMQtPropertiesModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case ObjectColumn:
      return T("Properties.Object", "Object");
    case NameColumn:
      return T("Properties.Attribute", "Attribute");
    case ValueColumn:
      return T("Properties.Value", "Value");
    case KindColumn:
      return T("Properties.Kind", "Kind");
    default:
      return {};
  }
}

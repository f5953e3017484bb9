#include "host/qt/ZEMQtTreeFilterModel.h"

#include <vector>

ZEMQtTreeFilterModel::ZEMQtTreeFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setRecursiveFilteringEnabled(true);
  setFilterCaseSensitivity(Qt::CaseInsensitive);
  setFilterKeyColumn(-1);  // the label and every chosen column
  // Never sorted: the structure's order is the order shown.
  connect(this, &QAbstractItemModel::rowsInserted, this, &ZEMQtTreeFilterModel::matchesChanged);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &ZEMQtTreeFilterModel::matchesChanged);
  connect(this, &QAbstractItemModel::modelReset, this, &ZEMQtTreeFilterModel::matchesChanged);
  connect(this, &QAbstractItemModel::dataChanged, this, &ZEMQtTreeFilterModel::matchesChanged);
}

void ZEMQtTreeFilterModel::setFilterText(const QString& text) {
  if (text == _Text) return;
  _Text = text;
  setFilterFixedString(text);
  emit matchesChanged();
}

int ZEMQtTreeFilterModel::matchCount() const {
  QAbstractItemModel* source = sourceModel();
  if (_Text.isEmpty() || !source) return 0;
  int count = 0;
  std::vector<QModelIndex> todo{QModelIndex()};
  while (!todo.empty()) {
    const QModelIndex parent = todo.back();
    todo.pop_back();
    const int rows = source->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
      // The base class's test is the row's own match; recursion adds the ancestors.
      if (QSortFilterProxyModel::filterAcceptsRow(r, parent)) ++count;
      todo.push_back(source->index(r, 0, parent));
    }
  }
  return count;
}

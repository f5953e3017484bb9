#pragma once
// The navigation tree filtered by a text: rows whose label or chosen column contains it
// (case-insensitive), with their ancestors. The tree is lazy, so the filter sees the rows
// the host has listed so far: what the user has expanded, not the whole structure. Rows
// keep the structure's order.
#include <QSortFilterProxyModel>

class ZEMQtTreeFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ZEMQtTreeFilterModel(QObject* parent = nullptr);

  void setFilterText(const QString& text);
  QString filterText() const { return _Text; }
  // The rows listed so far that match themselves (ancestors kept for them not counted);
  // 0 without a filter text.
  int matchCount() const;

 signals:
  // The rows or the text changed: matchCount may give another number.
  void matchesChanged();

 private:
  QString _Text;
};

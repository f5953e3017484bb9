#pragma once
// The attributes of one navigation node's objects as a table: object (reference, instance,
// representation, object), attribute display name, value as display text, kind. The rows are
// read when the node is set and hold no host object, so the table stays valid whatever
// happens to the structure afterwards.
#include <QAbstractTableModel>
#include <QModelIndexList>
#include <vector>

class ZEMBaseUnknown;

class ZEMQtPropertiesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Columns { ObjectColumn, NameColumn, ValueColumn, KindColumn, ColumnCount };

  explicit ZEMQtPropertiesModel(QObject* parent = nullptr);

  // Reads the rows of `node` (a navigation node); null shows nothing.
  void SetNode(ZEMBaseUnknown* node);
  // The first row of the attribute `name` (display name), or -1.
  int FindRow(const QString& name) const;
  // Shows the row (bold, highlighted background) until the node changes; -1 shows none.
  void SetHighlightedRow(int row);
  int highlightedRow() const { return _Highlighted; }
  // The rows of these indexes, each once in row order, as tab-separated lines.
  QString CopyText(const QModelIndexList& indexes) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    QString cells[ColumnCount];
  };
  std::vector<Row> _Rows;
  int _Highlighted = -1;
};

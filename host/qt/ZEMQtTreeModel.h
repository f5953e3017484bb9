#pragma once
// A lazy Qt item model over the navigation tree of one ZEMNavigBox. The host's graph nodes own
// the tree: the model shows a node's children once the host has listed them (its first
// expansion), and follows the box's notifications (expansion, new children, marks, new root)
// as row insertions and data changes. It never asks the view for anything.
//
// Column 0 is the node's label with an icon for its kind; the columns chosen with SetColumns
// follow, each an attribute of the node's objects (ZEMQtNodeObjects), or the type's display
// name (TypeColumn). Rows keep the structure's order. The root graph node is the single
// top-level row. Each index carries its graph node (borrowed: the model drops its indexes
// when the host takes nodes out of the tree); the model keeps no entry for a row that has no
// children shown, so a large expanded tree costs it little more than its fathers.
#include <QAbstractItemModel>
#include <QColor>
#include <QItemSelection>
#include <unordered_map>
#include <vector>

#include "host/frame/ZEMNavigTreeObserver.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/qt/ZEMQtNodeObjects.h"

class QPalette;
class ZEMIGraphNode;
class ZEMNavigBox;

class ZEMQtTreeModel : public QAbstractItemModel, public ZEMNavigTreeObserver {
  Q_OBJECT
 public:
  using Column = ZEMQtNodeObjects::Column;
  // The identifier of the column that shows the type of the node's object.
  static constexpr const char* TypeColumn = "@type";

  explicit ZEMQtTreeModel(QObject* parent = nullptr);
  ~ZEMQtTreeModel() override;

  // The columns after the label, in order. Changing them resets the model (the view takes
  // the host's expansion and selection again); the rows the host listed stay.
  void SetColumns(std::vector<Column> columns);
  const std::vector<Column>& GetColumns() const { return _Columns; }

  // Shows the tree of `box` (counted while shown); null shows nothing.
  void SetNavigBox(ZEMNavigBox* box);
  ZEMNavigBox* GetNavigBox() const { return _pBox.get(); }

  // The graph node of an index (borrowed), null for an invalid index.
  ZEMIGraphNode* GetGraphNode(const QModelIndex& index) const;
  // The index of a graph node; invalid when the model does not show it (yet).
  QModelIndex IndexOf(ZEMIGraphNode* node) const;
  // The host's current selection as the box highlights it, in merged row ranges: one range
  // per run of consecutive selected siblings. Selected paths the tree does not show are left
  // out.
  QItemSelection BuildSelection() const;
  // Every graph node the model shows that the host holds expanded, fathers first.
  std::vector<ZEMIGraphNode*> ListExpanded() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The colours of a marked row: the mark's colour index on `palette`'s accents, and the text
  // that reads on it.
  static QColor MarkBackground(int colour, const QPalette& palette);
  static QColor MarkText(const QColor& background);

  // The label of a graph node: the first text of its tree node.
  static QString LabelOf(ZEMIGraphNode* node);

 signals:
  // The host expanded or collapsed a node the model shows (rows already in place).
  void hostExpanded(const QModelIndex& index);
  void hostCollapsed(const QModelIndex& index);
  // The selection the tree highlights changed.
  void hostSelectionChanged();
  // The host centred the tree: `index` is the first centred node or, when that one sits
  // below a collapsed node, its nearest shown ancestor.
  void hostCentered(const QModelIndex& index);

 private:
  // What the model keeps of a node it shows: only for a node whose children it announced (the
  // children as announced, so that rows still read as the view knows them while the host
  // replaces them) and for a node the view asked whether it has children. A row is read from
  // the graph node's place among its father's children.
  struct Entry {
    bool listed = false;     // children announced to the view
    signed char probe = -1;  // has children: -1 not asked yet, 0 no, 1 yes
    std::vector<ZEMIGraphNode*> children;  // borrowed, as announced
  };

  void OnRootChanged(ZEMNavigBox* box) override;
  void OnExpanded(ZEMNavigBox* box, ZEMIGraphNode* node) override;
  void OnCollapsed(ZEMNavigBox* box, ZEMIGraphNode* node) override;
  void OnChildrenChanged(ZEMNavigBox* box, ZEMIGraphNode* node) override;
  void OnMarkChanged(ZEMNavigBox* box, ZEMIGraphNode* node) override;
  void OnCentered(ZEMNavigBox* box) override;
  void OnSelectionChanged(ZEMNavigBox* box) override;

  void Rebuild();
  // Announces the children the host has listed under `node`, and below them.
  void Announce(ZEMIGraphNode* node, bool notify);
  void Forget(ZEMIGraphNode* node);  // the subtree's entries, not the node's own
  Entry* Find(ZEMIGraphNode* node) const;
  // The node's row under its father as announced; -1 when the model does not show it.
  int RowOf(ZEMIGraphNode* node) const;
  QVariant ColumnData(ZEMIGraphNode* node, const Column& column, int role) const;

  ZEMVar<ZEMNavigBox> _pBox;  // counted
  ZEMIGraphNode* _pRoot = nullptr;  // borrowed, the root graph node when the model got it
  mutable std::unordered_map<ZEMIGraphNode*, Entry> _Entries;
  std::vector<Column> _Columns;
};

/*
 * Presents the graph nodes of a navigation box's controller as a Qt item model, with the node
 * pointer inside each index. The entries record which children the view has been told about, and
 * the row functions answer from them rather than from the host, whose children may already have
 * changed. Announce adds rows and Forget drops them, between the begin and end calls Qt requires.
 * The box reports changes through the On... methods, which update the entries first and then emit
 * host... signals for the view to follow.
 */
#include "host/qt/ZEMQtTreeModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/qt/ZEMQtNodeIcons.h"
#include "host/qt/ZEMQtResources.h"

ZEMQtTreeModel::ZEMQtTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

ZEMQtTreeModel::~ZEMQtTreeModel() {
  // The box would otherwise go on notifying a destroyed observer.
  if (_pBox) _pBox->RemoveObserver(this);
}

// The rows stay as they are, so the entries are kept and need no rebuild. The reset still makes a
// view forget its expanded rows; ListExpanded tells which to open again.
void ZEMQtTreeModel::SetColumns(std::vector<Column> columns) {
  beginResetModel();
  _Columns = std::move(columns);
  endResetModel();
}

// The old box is left before the new one is observed, so at most one box reports to this model.
// Rebuild runs inside the reset and therefore announces rows without insert signals.
void ZEMQtTreeModel::SetNavigBox(ZEMNavigBox* box) {
  if (box == _pBox.get()) return;
  beginResetModel();
  if (_pBox) _pBox->RemoveObserver(this);
  _pBox = box;
  if (_pBox) _pBox->AddObserver(this);
  Rebuild();
  endResetModel();
}

namespace {
// The graph nodes of a navigation box are the controller's, all of this one class.
ZEMNavigGraphNode* Graph(ZEMIGraphNode* node) { return static_cast<ZEMNavigGraphNode*>(node); }
}  // namespace

// To be called between beginResetModel and endResetModel. Without a box, controller or root the
// model is left empty.
void ZEMQtTreeModel::Rebuild() {
  _Entries.clear();
  _pRoot = nullptr;
  ZEMNavigController* controller = _pBox ? _pBox->GetController() : nullptr;
  if (!controller || !controller->GetRootGraphNode()) return;
  _pRoot = controller->GetRootGraphNode();
  Announce(_pRoot, false);
}

// Null means that nothing is recorded for the node, not that it has no row: a childless row gets
// its entry when hasChildren first asks about it. RowOf tells whether a node is shown.
ZEMQtTreeModel::Entry* ZEMQtTreeModel::Find(ZEMIGraphNode* node) const {
  if (!node) return nullptr;
  auto it = _Entries.find(node);
  return it == _Entries.end() ? nullptr : &it->second;
}

// Gives -1 for null and for a node that its father's entry does not list; the observer methods use
// this to pass over nodes without a row.
int ZEMQtTreeModel::RowOf(ZEMIGraphNode* node) const {
  if (!node) return -1;
  if (node == _pRoot) return 0;
  const Entry* father = Find(node->GetFatherGraphNode());
  if (!father) return -1;
  const std::vector<ZEMIGraphNode*>& rows = father->children;
  // The host's place first; the announced rows differ from it only while the host has just
  // replaced the children and the model not yet.
  const auto position = static_cast<std::size_t>(Graph(node)->GetPosition());
  // Host positions count from 1: position 3 is checked against rows[2] and gives row 2. The check
  // spares a search through long child lists.
  if (position >= 1 && position <= rows.size() && rows[position - 1] == node)
    return static_cast<int>(position - 1);
  const auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Records the children of the node and of the nodes below it as far as the host has them. A node
// already listed is skipped, so a change of its children needs Forget first. With `notify` false
// the caller must be inside a model reset.
void ZEMQtTreeModel::Announce(ZEMIGraphNode* node, bool notify) {
  // Iterative: an expanded structure may be deep. Only the first node's rows are reported;
  // the rows below it are new along with it.
  std::vector<ZEMIGraphNode*> todo{node};
  bool first = true;
  while (!todo.empty()) {
    ZEMIGraphNode* g = todo.back();
    todo.pop_back();
    const Entry* known = Find(g);
    if (known && known->listed) continue;
    const int count = g->GetChildCount();
    // An expanded node without children goes on and is recorded as listed and empty, so
    // hasChildren answers no without a probe.
    if (count == 0 && !g->IsExpanded()) continue;  // not listed by the host yet
    const bool report = notify && first && count > 0;
    // Three children are reported as rows 0 to 2. A count of 0 is not reported, as 0 to -1 is no
    // valid range.
    if (report) beginInsertRows(IndexOf(g), 0, count - 1);
    std::vector<ZEMIGraphNode*> children;
    children.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      ZEMIGraphNode* c = g->GetChildGraphNode(i);
      children.push_back(c);
      if (c->GetChildCount() > 0) todo.push_back(c);
    }
    // Filled after beginInsertRows, because rowCount must still give the old number while that
    // call notifies the views.
    Entry& entry = _Entries[g];
    entry.children = std::move(children);
    entry.listed = true;
    if (report) endInsertRows();
    first = false;
  }
}

// Drops the entries of everything below the node. The node keeps its own entry, since it is still
// a row, but becomes unlisted and unprobed, so Announce and hasChildren ask the host afresh. The
// old child pointers serve as keys and are not followed, so the host may already have released
// those nodes.
void ZEMQtTreeModel::Forget(ZEMIGraphNode* node) {
  Entry* info = Find(node);
  if (!info) return;
  std::vector<ZEMIGraphNode*> todo = std::move(info->children);
  info->children.clear();
  info->listed = false;
  info->probe = -1;
  while (!todo.empty()) {
    ZEMIGraphNode* g = todo.back();
    todo.pop_back();
    auto it = _Entries.find(g);
    if (it == _Entries.end()) continue;
    // The children must be queued before the erase, which destroys the list they are read from.
    for (ZEMIGraphNode* c : it->second.children) todo.push_back(c);
    _Entries.erase(it);
  }
}

ZEMIGraphNode* ZEMQtTreeModel::GetGraphNode(const QModelIndex& index) const {
  // An index of a proxy model carries a different internal pointer, which the cast would take for
  // a graph node; map such an index to this model first.
  if (!index.isValid() || index.model() != this) return nullptr;
  return static_cast<ZEMIGraphNode*>(index.internalPointer());
}

// Gives column 0, the column under which the child rows hang.
QModelIndex ZEMQtTreeModel::IndexOf(ZEMIGraphNode* node) const {
  const int row = RowOf(node);
  return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

QModelIndex ZEMQtTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columnCount() || row < 0) return {};
  // The top level has a single row, the root.
  if (!parent.isValid()) return (row == 0 && _pRoot) ? createIndex(0, column, _pRoot) : QModelIndex();
  const Entry* info = Find(GetGraphNode(parent));
  if (!info || row >= static_cast<int>(info->children.size())) return {};
  return createIndex(row, column, info->children[static_cast<std::size_t>(row)]);
}

QModelIndex ZEMQtTreeModel::parent(const QModelIndex& index) const {
  ZEMIGraphNode* node = GetGraphNode(index);
  if (!node || node == _pRoot) return {};
  return IndexOf(node->GetFatherGraphNode());
}

// Counts announced rows. A node not yet expanded can have 0 rows here while hasChildren says true,
// which is how its expander appears before its children are loaded.
int ZEMQtTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return _pRoot ? 1 : 0;
  const Entry* info = Find(GetGraphNode(parent));
  return info ? static_cast<int>(info->children.size()) : 0;
}

int ZEMQtTreeModel::columnCount(const QModelIndex&) const { return 1 + static_cast<int>(_Columns.size()); }

// A listed node answers from its rows. Otherwise the probe decides: -1 not asked yet, 0 no
// children, 1 some. The host is asked once and the answer kept until Forget clears it, because
// views repeat this question often.
bool ZEMQtTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return _pRoot != nullptr;
  if (parent.column() > 0) return false;
  ZEMIGraphNode* node = GetGraphNode(parent);
  Entry* info = Find(node);
  if (info && info->listed) return !info->children.empty();
  if (!info) {
    // The first question about a row without children shown: it gets its entry now.
    if (RowOf(node) < 0) return false;
    info = &_Entries[node];
  }
  if (info->probe < 0) {
    // Asked once per node, for the rows the view lays out: the expander only shows where
    // there is something to expand.
    auto navigate = ZEMQueryVar<ZEMINavigateObject>(node->GetNode());
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate ? navigate->ListChildren() : nullptr);
    info->probe = (children && children->Size() > 0) ? 1 : 0;
  }
  return info->probe == 1;
}

QString ZEMQtTreeModel::LabelOf(ZEMIGraphNode* node) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node ? node->GetNode() : nullptr);
  if (!navigate) return {};
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate->ListNodeTexts());
  if (!texts || texts->IsEmpty()) return {};
  // The host's lists count from 1, so this is the first text.
  return (*texts)[1].Qt();
}

QVariant ZEMQtTreeModel::data(const QModelIndex& index, int role) const {
  ZEMIGraphNode* node = GetGraphNode(index);
  if (!node) return {};
  if (index.column() > 0) {
    // Column 0 is the node itself, so column 2 shows _Columns[1].
    const std::size_t c = static_cast<std::size_t>(index.column() - 1);
    return c < _Columns.size() ? ColumnData(node, _Columns[c], role) : QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
      return LabelOf(node);
    case Qt::ToolTipRole: {
      auto navigate = ZEMQueryVar<ZEMINavigateObject>(node->GetNode());
      std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate ? navigate->ListNodeTexts() : nullptr);
      if (!texts) return {};
      QStringList lines;
      for (const ZEMUnicodeString& t : *texts) lines << t.Qt();
      return lines.join(u'\n');
    }
    case Qt::FontRole:
      if (node->IsMarked()) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    case Qt::BackgroundRole:
      return node->IsMarked() ? QVariant(QBrush(MarkBackground(node->GetMarkColor(), QGuiApplication::palette())))
                              : QVariant();
    case Qt::ForegroundRole:
      // Derived from the same background as the role above, so that the text contrasts with the
      // colour behind it.
      return node->IsMarked()
                 ? QVariant(QBrush(MarkText(MarkBackground(node->GetMarkColor(), QGuiApplication::palette()))))
                 : QVariant();
    case Qt::DecorationRole: {
      // The mark's arrow stands in for the kind while a node is marked.
      if (node->IsMarked()) return QApplication::style()->standardIcon(QStyle::SP_ArrowRight);
      // hasChildren may probe the host here, the first time a node's icon is wanted.
      const QIcon icon = ZEMQtNodeIcons::Icon(ZEMQtNodeObjects::KindOf(node->GetNode(), hasChildren(index)));
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
      return {};
  }
}

QColor ZEMQtTreeModel::MarkBackground(int colour, const QPalette& palette) {
  // The host's mark colours are indexes: each takes one of the palette's accents, mixed into
  // the base so a marked row still reads apart from a selected one.
  const QPalette::ColorRole accents[] = {QPalette::Highlight, QPalette::Link, QPalette::LinkVisited};
  // The index wraps around the three accents: 4 gives Link, -2 gives LinkVisited. The active
  // colour group is used throughout, so marks do not change when the window loses focus.
  const QColor accent = palette.color(QPalette::Active, accents[(colour < 0 ? -colour : colour) % 3]);
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const double a = 0.45;
  // With a white base, an accent channel of 0 gives 1 * 0.55 + 0 * 0.45 = 0.55.
  return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - a) + accent.redF() * a),
                          static_cast<float>(base.greenF() * (1 - a) + accent.greenF() * a),
                          static_cast<float>(base.blueF() * (1 - a) + accent.blueF() * a));
}

QColor ZEMQtTreeModel::MarkText(const QColor& background) {
  // Black or white, whichever stands out more: one of them always reaches a contrast ratio of
  // 4.5 against any background.
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  // Relative luminance, from 0 for black to 1 for white, of the linearised channels.
  const double l = 0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) +
                   0.0722 * linear(background.blueF());
  // Compares the contrast with black to the contrast with white. They meet at a luminance of about
  // 0.18, where both are near 4.58. A mid grey of 0.5 has about 0.21, which gives 5.3 against 4.0,
  // so black is chosen.
  return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

QVariant ZEMQtTreeModel::ColumnData(ZEMIGraphNode* node, const Column& column, int role) const {
  if (role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::ToolTipRole) return {};
  // The type is no attribute, so it is not looked up by FindValue; the cell names the type of the
  // first object listed.
  if (column.id == TypeColumn) {
    if (role == Qt::CheckStateRole) return {};
    const auto objects = ZEMQtNodeObjects::ListObjects(node->GetNode());
    return objects.empty() ? QVariant() : QVariant(ZEMQtNodeObjects::TypeName(objects.front().object.get()));
  }
  ZEMQtNodeObjects::Property p;
  if (!ZEMQtNodeObjects::FindValue(node->GetNode(), column.id, p) || !p.hasValue) return {};
  // A single boolean is a check mark, read-only (the flags offer no checking).
  const bool check = p.kind == AttrType_Boolean && !p.enumeration &&
                     (p.stored == QLatin1String("true") || p.stored == QLatin1String("false"));
  // A stored "true" gives a checked box and an empty display text, so Yes does not stand beside
  // the mark; the tooltip still has it. A list such as "true;false" equals neither word and is
  // shown as text.
  if (role == Qt::CheckStateRole) return check ? QVariant(p.stored == QLatin1String("true") ? Qt::Checked : Qt::Unchecked) : QVariant();
  if (role == Qt::DisplayRole && check) return {};
  return p.value;
}

QVariant ZEMQtTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == 0) return ZEMQtResources::Text("ZEMQtBrowser", "Column.Node", "Node");
  const std::size_t c = static_cast<std::size_t>(section - 1);
  return c < _Columns.size() ? QVariant(_Columns[c].title) : QVariant();
}

Qt::ItemFlags ZEMQtTreeModel::flags(const QModelIndex& index) const {
  if (!GetGraphNode(index)) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Translates the box's watched selection into index ranges. Elements that are no path, or whose
// node has no row yet, are left out, so the result can be smaller than the host's selection.
QItemSelection ZEMQtTreeModel::BuildSelection() const {
  QItemSelection selection;
  ZEMCSO* cso = _pBox ? _pBox->GetWatchedSelection() : nullptr;
  ZEMNavigController* controller = _pBox ? _pBox->GetController() : nullptr;
  if (!cso || !controller) return selection;
  struct Spot {
    ZEMIGraphNode* father;
    int row;
    ZEMIGraphNode* node;
  };
  std::vector<Spot> spots;
  spots.reserve(static_cast<std::size_t>(cso->GetSize()));
  for (int i = 1; i <= cso->GetSize(); ++i) {
    auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i));
    ZEMIGraphNode* node = path ? controller->FindGraphNode(path) : nullptr;
    const int row = RowOf(node);
    if (row < 0) continue;
    // The root gets a null father and so forms a group of its own.
    spots.push_back({node == _pRoot ? nullptr : node->GetFatherGraphNode(), row, node});
  }
  // Brings siblings together in row order, as a range must lie under one parent. std::less is used
  // because a plain < does not guarantee an order for unrelated pointers.
  std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
    return a.father != b.father ? std::less<ZEMIGraphNode*>()(a.father, b.father) : a.row < b.row;
  });
  for (std::size_t i = 0; i < spots.size();) {
    // Joins neighbouring rows into one range: rows 5, 3, 8 and 4 of one father, sorted, become 3
    // to 5 and 8 to 8. The <= also takes in a row that was selected twice.
    std::size_t j = i;
    while (j + 1 < spots.size() && spots[j + 1].father == spots[i].father &&
           spots[j + 1].row <= spots[j].row + 1)
      ++j;
    // Whole rows: every column, so the row shows selected and selectedRows finds it.
    selection.append(QItemSelectionRange(createIndex(spots[i].row, 0, spots[i].node),
                                         createIndex(spots[j].row, columnCount() - 1, spots[j].node)));
    i = j + 1;
  }
  return selection;
}

// Lists fathers before their children, so a view can open the nodes in this order. Below a
// collapsed node the walk stops, even if nodes there are still expanded.
std::vector<ZEMIGraphNode*> ZEMQtTreeModel::ListExpanded() const {
  std::vector<ZEMIGraphNode*> expanded;
  if (!_pRoot) return expanded;
  std::vector<ZEMIGraphNode*> todo{_pRoot};
  while (!todo.empty()) {
    ZEMIGraphNode* g = todo.back();
    todo.pop_back();
    if (!g->IsExpanded()) continue;
    expanded.push_back(g);
    const Entry* info = Find(g);
    if (!info) continue;
    // Pushed backwards so that the first child is taken off the stack first.
    for (auto it = info->children.rbegin(); it != info->children.rend(); ++it) todo.push_back(*it);
  }
  return expanded;
}

void ZEMQtTreeModel::OnRootChanged(ZEMNavigBox*) {
  beginResetModel();
  Rebuild();
  endResetModel();
}

// The rows are announced before the signal, so the view has something to open. After a collapse
// they are still listed, and expanding again needs the signal alone.
void ZEMQtTreeModel::OnExpanded(ZEMNavigBox*, ZEMIGraphNode* node) {
  if (RowOf(node) < 0) return;
  const Entry* info = Find(node);
  if (!info || !info->listed) Announce(node, true);
  emit hostExpanded(IndexOf(node));
}

void ZEMQtTreeModel::OnCollapsed(ZEMNavigBox*, ZEMIGraphNode* node) {
  if (RowOf(node) >= 0) emit hostCollapsed(IndexOf(node));
}

void ZEMQtTreeModel::OnChildrenChanged(ZEMNavigBox*, ZEMIGraphNode* node) {
  if (RowOf(node) < 0) return;
  const Entry* info = Find(node);
  const QModelIndex at = IndexOf(node);
  // The count the view knows, not the host's new one. With 4 rows shown and 6 children now, rows 0
  // to 3 are removed and 0 to 5 inserted.
  const int shown = info ? static_cast<int>(info->children.size()) : 0;
  if (shown > 0) {
    beginRemoveRows(at, 0, shown - 1);
    Forget(node);
    endRemoveRows();
  } else {
    // Even without rows the old probe must go, as the node may have gained or lost its children.
    Forget(node);
  }
  Announce(node, true);
  // Kept children keep their expanded state in the host; the view learns it again.
  for (ZEMIGraphNode* g : ListExpanded())
    if (g != node) emit hostExpanded(IndexOf(g));
}

void ZEMQtTreeModel::OnMarkChanged(ZEMNavigBox*, ZEMIGraphNode* node) {
  const QModelIndex at = IndexOf(node);
  if (at.isValid()) emit dataChanged(at, at, {Qt::FontRole, Qt::BackgroundRole, Qt::DecorationRole});
}

void ZEMQtTreeModel::OnCentered(ZEMNavigBox* box) {
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> nodes(box->GetCenteredNodes());
  if (!nodes || nodes->IsEmpty()) return;
  auto node = ZEMQueryVar<ZEMIGraphNode>((*nodes)[1]);
  // Centring never expands: the view is scrolled to the deepest node it shows.
  ZEMIGraphNode* target = node.get();
  // Walks all the way up, so the topmost collapsed ancestor wins. For a node under A and B, with B
  // inside A and both collapsed, the target becomes B and then A, whose row can be seen.
  for (ZEMIGraphNode* g = target ? target->GetFatherGraphNode() : nullptr; g; g = g->GetFatherGraphNode())
    if (!g->IsExpanded()) target = g;
  const QModelIndex at = IndexOf(target);
  if (at.isValid()) emit hostCentered(at);
}

// The signal carries no selection; BuildSelection reads the current one from the box when it is
// called.
void ZEMQtTreeModel::OnSelectionChanged(ZEMNavigBox*) { emit hostSelectionChanged(); }

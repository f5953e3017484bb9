/*
 * Turns the host's selection into a table of strings and writes that table as path lines, CSV or
 * JSON. Collect does the reading of host objects; the text makers and Write work on the finished
 * table alone and need no live context. The row index ties paths and cells together, so both lists
 * must grow in step.
 */
#include "app/desk/ZEMDeskExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMLabelPath.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/qt/ZEMQtNodeObjects.h"
#include "host/qt/ZEMQtTreeModel.h"

namespace {

// The list of texts is deleted here after its first entry, at index 1, is copied out. An object
// that cannot be navigated, or has no texts, gives an empty label.
QString LabelOfObject(ZEMBaseUnknown* object) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(object);
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate ? navigate->ListNodeTexts() : nullptr);
  return texts && texts->Size() > 0 ? (*texts)[1].Qt() : QString();
}

// The display text of one attribute column for a tree node (booleans as Yes/No, not as the
// tree's check mark).
QString CellText(ZEMBaseUnknown* node, const ZEMQtTreeModel::Column& column) {
  // The type comes from the first object behind the node, not from FindValue, which looks up
  // attributes.
  if (column.id == ZEMQtTreeModel::TypeColumn) {
    const auto objects = ZEMQtNodeObjects::ListObjects(node);
    return objects.empty() ? QString() : ZEMQtNodeObjects::TypeName(objects.front().object.get());
  }
  ZEMQtNodeObjects::Property p;
  return ZEMQtNodeObjects::FindValue(node, column.id, p) && p.hasValue ? p.value : QString();
}

std::string Join(const QStringList& labels) {
  ZEMLabelPath::Labels parts;
  for (const QString& l : labels) parts.push_back(l.toStdString());
  return ZEMLabelPath::Join(parts);
}

// Quotes a field when its contents require it: a,b becomes "a,b" and 5" pipe becomes "5"" pipe",
// while plain text passes unchanged.
QString CsvField(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
      !text.contains(u'\r'))
    return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList& fields) {
  QStringList out;
  for (const QString& f : fields) out << CsvField(f);
  return out.join(u',') + QStringLiteral("\r\n");
}

}  // namespace

// Without a selection to read the table still has its titles, but no rows. A selected element that
// is no path is skipped, so there can be fewer rows than selected elements.
ZEMDeskExport::Table ZEMDeskExport::Collect(ZEMHostContext* context, const ZEMQtTreeModel& model) {
  Table table;
  for (int c = 0; c < model.columnCount(); ++c)
    table.titles << model.headerData(c, Qt::Horizontal).toString();
  ZEMCSO* cso = context ? context->GetCSO() : nullptr;
  if (!cso) return table;
  ZEMNavigController* controller = context->GetNavigController();
  ZEMFrmEditor* editor = context->GetEditor();
  const ZEMBaseUnknown_var document = editor ? editor->GetEditedContents() : ZEMBaseUnknown_var();
  for (int i = 1; i <= cso->GetSize(); ++i) {
    auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i));
    if (!path) continue;
    QStringList labels;
    ZEMBaseUnknown* leaf = nullptr;
    // For a path shown in the tree, the walk goes from its node up to the root and prepends each
    // label, so the list reads root first.
    if (ZEMIGraphNode* node = controller ? controller->FindGraphNode(path) : nullptr) {
      leaf = node->GetNode();
      for (ZEMIGraphNode* g = node; g; g = g->GetFatherGraphNode())
        labels.prepend(ZEMQtTreeModel::LabelOf(g));
    } else {
      // Not shown in the tree: the labels of the path's tree nodes, less the document.
      for (int e = 0; e < path->GetSize(); ++e) {
        // Path elements count from 0, while the selection's elements above count from 1.
        ZEMBaseUnknown* object = (*path)[e];
        if (e == 0 && document && object == document.get()) continue;
        if (!ZEMQueryVar<ZEMINavigateObject>(object)) continue;
        labels << LabelOfObject(object);
        // The last navigable object stays as the leaf, in step with the last label; with none, the
        // leaf is null and the cells are blank.
        leaf = object;
      }
    }
    QStringList cells;
    cells << (labels.isEmpty() ? QString() : labels.back());
    for (const ZEMQtTreeModel::Column& column : model.GetColumns())
      cells << (leaf ? CellText(leaf, column) : QString());
    table.paths.push_back(labels);
    table.cells.push_back(cells);
  }
  return table;
}

QString ZEMDeskExport::PathsText(const Table& table) {
  QString out;
  for (const QStringList& labels : table.paths) out += QString::fromStdString(Join(labels)) + u'\n';
  return out;
}

QString ZEMDeskExport::CsvText(const Table& table) {
  QString out = CsvLine(QStringList{QStringLiteral("Path")} + table.titles);
  for (std::size_t r = 0; r < table.paths.size(); ++r)
    out += CsvLine(QStringList{QString::fromStdString(Join(table.paths[r]))} + table.cells[r]);
  return out;
}

QByteArray ZEMDeskExport::JsonText(const Table& table) {
  // The ordered kind keeps members as they are added, so the path comes first and the columns
  // follow in shown order; plain json would sort them by name.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (std::size_t r = 0; r < table.paths.size(); ++r) {
    nlohmann::ordered_json row;
    nlohmann::ordered_json path = nlohmann::ordered_json::array();
    for (const QString& l : table.paths[r]) path.push_back(l.toStdString());
    row["path"] = path;
    for (qsizetype c = 0; c < table.titles.size() && c < table.cells[r].size(); ++c)
      row[table.titles[c].toStdString()] = table.cells[r][c].toStdString();
    rows.push_back(row);
  }
  // Labels may hold any byte: invalid UTF-8 is replaced rather than thrown on.
  return QByteArray::fromStdString(
      rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

// The last extension decides, in either case: out.JSON gives JSON, while out.txt, out and
// a.json.bak give CSV.
ZEMDeskExport::Format ZEMDeskExport::FormatOf(const QString& fileName) {
  return QFileInfo(fileName).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0
             ? Format::Json
             : Format::Csv;
}

bool ZEMDeskExport::Write(const QString& path, Format format, const Table& table, QString& oError) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    oError = QStringLiteral("%1: cannot be written (%2)").arg(path, file.errorString());
    return false;
  }
  // QSaveFile writes to a temporary file and commit renames it into place, so a failure leaves an
  // existing file as it was. A write error makes commit fail, so the test below covers it too.
  file.write(format == Format::Json ? JsonText(table) : CsvText(table).toUtf8());
  if (!file.commit()) {
    oError = QStringLiteral("%1: cannot be written (%2)").arg(path, file.errorString());
    return false;
  }
  return true;
}

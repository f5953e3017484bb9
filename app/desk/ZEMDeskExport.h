#pragma once
// The current selection as a table the user takes away: for each selected path its labels
// from the root down and the display texts of the tree's shown columns (the node's label,
// then the chosen attribute columns). It is put on the clipboard as paths (one a line, as
// the command-line tool prints them) or as CSV, and File > Export Selection writes it as CSV
// or as JSON. CSV follows RFC 4180: a header line, CRLF line ends, a field holding a comma,
// a quote or a line break quoted, quotes doubled. JSON is an array with one object a row:
// "path", the labels as an array, then one member a shown column, named by its title.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class ZEMHostContext;
class ZEMQtTreeModel;

class ZEMDeskExport {
 public:
  struct Table {
    QStringList titles;              // of the shown columns, the label's first
    std::vector<QStringList> paths;  // one a selected path: its labels, root first
    std::vector<QStringList> cells;  // one a selected path: a text a title
  };
  enum class Format { Csv, Json };

  // The current selection of `context` in its order, with the columns `model` shows. A path
  // the tree does not show takes its labels from the path's objects; empty without a context.
  static Table Collect(ZEMHostContext* context, const ZEMQtTreeModel& model);

  // One path a line, each as ZEMLabelPath joins it.
  static QString PathsText(const Table& table);
  // "Path" and the titles, then a line a row (the path as ZEMLabelPath joins it).
  static QString CsvText(const Table& table);
  static QByteArray JsonText(const Table& table);

  // The format a file name asks for: JSON for ".json", else CSV.
  static Format FormatOf(const QString& fileName);
  // Writes the table to `path`; false with a message naming the file when it cannot.
  static bool Write(const QString& path, Format format, const Table& table, QString& oError);
};

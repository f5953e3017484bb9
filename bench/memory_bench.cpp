// Memory per shown node: a session opened by branch on a generated repository of 10^6
// nodes, shown in a navigation tree with the Qt tree model over it, in three states:
// (a) the root expanded only, (b) one branch of about 10^3 children shown (the root of
// the wide structure, 1,000 children), (c) everything expanded. Memory is counted as
// glibc's mallinfo2 deltas (bytes in use, heap and mmapped blocks) between the steps: open,
// show and expand, model over the tree. The reference is a QStandardItemModel of the same
// shape and labels, counted the same way.
//   build/bin/memory_bench
// The repositories are those of plm_reading (generated once into the temporary folder).
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/qt/ZEMQtTreeModel.h"

namespace {

std::size_t Held() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

QString Repository(std::int64_t nodes, bool wide) {
  QString path = QDir::tempPath() + "/su-bench-reading-" + (wide ? "wide-" : "") +
                 QString::number(nodes) + ".db";
  if (!QFile::exists(path)) {
    ZEMPLMGenerator::Settings settings{nodes, wide ? 2 : 8, wide ? 1000 : 12, 42};
    settings.ExpandedLevels = 1;
    ZEMUnicodeString error;
    if (!ZEMPLMGenerator::Generate(path, settings, error))
      std::fprintf(stderr, "%s\n", error.ConvertToChar());
  }
  return path;
}

enum Shown { RootOnly, OneBranch, Everything };

// The model's rows under `parent`, all of them, as a view that scrolls through them asks.
std::size_t CountRows(const QAbstractItemModel& model, const QModelIndex& parent) {
  std::size_t rows = 0;
  std::vector<QModelIndex> stack{parent};
  while (!stack.empty()) {
    const QModelIndex at = stack.back();
    stack.pop_back();
    const int count = model.rowCount(at);
    rows += static_cast<std::size_t>(count);
    for (int r = 0; r < count; ++r) stack.push_back(model.index(r, 0, at));
  }
  return rows;
}

// The same shape with the same labels as plain items.
void CopyShape(const ZEMQtTreeModel& from, const QModelIndex& at, QStandardItem* into) {
  struct Step {
    QModelIndex From;
    QStandardItem* Into;
  };
  std::vector<Step> stack{{at, into}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    const int count = from.rowCount(step.From);
    QList<QStandardItem*> row;
    row.reserve(count);
    for (int r = 0; r < count; ++r) {
      const QModelIndex child = from.index(r, 0, step.From);
      auto* item = new QStandardItem(ZEMQtTreeModel::LabelOf(from.GetGraphNode(child)));
      step.Into->appendRow(item);
      stack.push_back({child, item});
    }
  }
}

void Run(const char* name, const QString& path, Shown shown, ZEMScopedHostContext& context) {
  ZEMNavigController* controller = context->GetNavigController();
  const std::size_t start = Held();
  ZEMPLMStructureFile::Options options;
  options.Rows = ZEMPLMStructureFile::Reading_ByBranch;
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  if (FAILED(ZEMPLMSession::Open(path, options, session, error, nullptr))) {
    std::fprintf(stderr, "%s\n", error.ConvertToChar());
    return;
  }
  const std::size_t opened = Held(), arraysOpened = session->GetMemoryBytes();
  {
    ZEMBaseUnknown_var root;
    session->GetRootNode(root);
    controller->SetRoot(root);
  }
  ZEMIGraphNode* top = controller->GetRootGraphNode();
  top->Expand();
  if (shown == Everything) {
    std::vector<ZEMIGraphNode*> stack{top};
    while (!stack.empty()) {
      ZEMIGraphNode* g = stack.back();
      stack.pop_back();
      g->Expand();
      for (int i = g->GetChildCount(); i >= 1; --i) stack.push_back(g->GetChildGraphNode(i));
    }
  }
  const std::size_t expanded = Held(), arrays = session->GetMemoryBytes();
  // The model over the tree as it stands: it announces every listed node.
  auto model = std::make_unique<ZEMQtTreeModel>();
  model->SetNavigBox(context->GetNavigBox());
  const std::size_t rows = CountRows(*model, QModelIndex());
  const std::size_t done = Held();

  const std::size_t before_ref = Held();
  auto reference = std::make_unique<QStandardItemModel>();
  CopyShape(*model, QModelIndex(), reference->invisibleRootItem());
  const std::size_t ref_rows = CountRows(*reference, QModelIndex());
  const std::size_t ref_bytes = Held() - before_ref;
  reference.reset();

  // What the open holds whatever is shown (dictionary, repository connection and cache), and
  // per shown node the rest: the session's arrays, the counted node and object host objects
  // with the tree's graph nodes, and the Qt model.
  const double n = static_cast<double>(std::max<std::size_t>(rows, 1));
  const double fixed = static_cast<double>(opened - start) - static_cast<double>(arraysOpened);
  const double hosts = static_cast<double>(expanded - opened) -
                       (static_cast<double>(arrays) - static_cast<double>(arraysOpened));
  const double model_bytes = static_cast<double>(done - expanded);
  std::printf(
      "%-32s shown %7zu | per shown node %5.0f B = arrays %5.0f + hosts and graph %4.0f + model "
      "%4.0f | "
      "open's own %5.2f MB | plain QStandardItemModel %4.0f B/row (%zu rows)\n",
      name, rows, (static_cast<double>(done - start) - fixed) / n, static_cast<double>(arrays) / n,
      hosts / n, model_bytes / n, fixed / 1e6,
      static_cast<double>(ref_bytes) / static_cast<double>(std::max<std::size_t>(ref_rows, 1)),
      ref_rows);
  std::fflush(stdout);
  model->SetNavigBox(nullptr);
  controller->SetRoot(nullptr);
  model.reset();
  session->Close();
  session->Release();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ZEMScopedHostContext context;
  const QString deep = Repository(1000000, false), wide = Repository(1000000, true);
  Run("(a) 10^6, root expanded", deep, RootOnly, context);
  Run("(b) 10^6, a branch of 10^3 shown", wide, OneBranch, context);
  Run("(c) 10^6, everything expanded", deep, Everything, context);
  return 0;
}

// selectunder-desk: the desktop host. Opens the product structure given (a repository .db or
// a JSON file), loads the module libraries and runs Qt's event loop as the host's loop.
//
//   selectunder-desk [REPOSITORY] [--generate NODES] [--replay RECORD] [--screenshot PNG]
//                    [--measure NODES]
//
// A file that cannot be opened is reported on standard error and in a message box (only on
// standard error with --screenshot, which then ends with status 2).
// --screenshot draws the main window with the tool windows over it (a plain title bar on
// each when there is no window manager) and quits; on the offscreen platform the screen is
// 1280 x 800.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>

#include "app/desk/ZEMDeskMainWindow.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeView.h"

namespace {

void Print(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }

// Writes a generated structure of `nodes` nodes in `dir`; its path, or empty.
QString Generate(const QTemporaryDir& dir, qint64 nodes) {
  const QString db = dir.filePath(QStringLiteral("generated.db"));
  ZEMPLMGenerator::Settings settings;
  settings.Nodes = nodes;
  settings.Depth = 8;
  settings.Fanout = 12;
  ZEMUnicodeString error;
  if (!ZEMPLMGenerator::Generate(db, settings, error)) {
    Print(error.Qt());
    return {};
  }
  return db;
}

// Opens a generated structure of `nodes` nodes and times what a user does on a large tree:
// opening it, expanding all of it, and a selection of up to 10^5 of its nodes reaching the view.
int Measure(ZEMDeskMainWindow& window, qint64 nodes) {
  QTemporaryDir dir;
  const QString db = Generate(dir, nodes);
  if (db.isEmpty()) return 2;
  QElapsedTimer timer;
  timer.start();
  QString message;
  if (!window.openStructure(db, message)) {
    Print(message);
    return 2;
  }
  QApplication::processEvents();
  std::printf("measure: open %lld nodes: %.3f s\n", static_cast<long long>(nodes), timer.nsecsElapsed() / 1e9);

  ZEMHostContext* context = window.hostContext();
  timer.restart();
  std::vector<ZEMIGraphNode*> all;
  std::vector<ZEMIGraphNode*> todo{context->GetNavigController()->GetRootGraphNode()};
  while (!todo.empty()) {
    ZEMIGraphNode* g = todo.back();
    todo.pop_back();
    all.push_back(g);
    g->Expand();
    for (int i = g->GetChildCount(); i >= 1; --i) todo.push_back(g->GetChildGraphNode(i));
  }
  window.treeView()->indexAt(QPoint(1, 1));  // lays the view out
  QApplication::processEvents();
  std::printf("measure: expand all (%zu graph nodes): %.3f s\n", all.size(), timer.nsecsElapsed() / 1e9);

  timer.restart();
  auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO());
  const std::size_t count = std::min<std::size_t>(all.size() - 1, 100000);
  for (std::size_t i = 1; i <= count; ++i) set->AddElement(context->MakeSelectionPath(all[i]));
  const double build = timer.nsecsElapsed() / 1e9;
  timer.restart();
  context->GetCSO()->AddSO(set, 1);
  QApplication::processEvents();
  std::printf("measure: select %zu nodes: %.3f s (paths made in %.3f s)\n", count, timer.nsecsElapsed() / 1e9, build);
  return 0;
}

// A picture made on Qt's offscreen platform is drawn on a virtual screen of a desktop's size
// (the platform's own screen is 800 x 600), so the tool windows open beside the main window.
// The settings file must exist until the application is made.
void UseDesktopSizedOffscreenScreen(int argc, char** argv, QTemporaryFile& settings) {
  bool shot = false;
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], "--screenshot") == 0 || QByteArray(argv[i]).startsWith("--screenshot=")) shot = true;
  if (!shot || qgetenv("QT_QPA_PLATFORM") != "offscreen" || !settings.open()) return;
  settings.write(R"({"windowFrameMargins": false,
                    "screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1280, "height": 800,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  settings.flush();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(settings.fileName()));
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryFile screens;
  UseDesktopSizedOffscreenScreen(argc, argv, screens);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("selectunder-desk"));
  QApplication::setApplicationVersion(QStringLiteral(SU_VERSION));
  QApplication::setWindowIcon(ZEMQtResources::Icon("org.selectunder.SelectUnder.png"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Select Under desktop host"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("REPOSITORY"), QStringLiteral("A product structure to open: a repository (.db), a JSON, STEP or CSV file."));
  QCommandLineOption replay(QStringLiteral("replay"), QStringLiteral("Replays a session record once open."), QStringLiteral("RECORD"));
  QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Writes a picture of the windows and quits."), QStringLiteral("PNG"));
  QCommandLineOption measure(QStringLiteral("measure"), QStringLiteral("Times opening, expanding and selecting on a generated structure."), QStringLiteral("NODES"));
  QCommandLineOption generate(QStringLiteral("generate"), QStringLiteral("Opens a generated structure of that many nodes."), QStringLiteral("NODES"));
  parser.addOptions({replay, shot, measure, generate});
  parser.process(app);

  const QString problems = ZEMDeskMainWindow::LoadModules();
  if (!problems.isEmpty()) Print(problems);

  ZEMDeskMainWindow window;
  window.show();

  if (parser.isSet(measure)) return Measure(window, parser.value(measure).toLongLong());

  QStringList args = parser.positionalArguments();
  QTemporaryDir generated;
  if (parser.isSet(generate)) {
    const QString db = Generate(generated, parser.value(generate).toLongLong());
    if (db.isEmpty()) return 2;
    args.prepend(db);
  }
  if (!args.isEmpty()) {
    if (parser.isSet(shot)) {
      // A picture is made without anyone to close a message box.
      QString error;
      if (!window.openStructure(args.first(), error)) {
        Print(error);
        return 2;
      }
    } else {
      window.openOrReport(args.first(), true);
    }
  }
  if (parser.isSet(replay)) {
    QString error;
    if (!window.replaySession(parser.value(replay), error)) {
      Print(error);
      if (parser.isSet(shot)) return 2;
    }
  }
  if (parser.isSet(shot)) {
    QApplication::processEvents();
    const QString file = parser.value(shot);
    if (!window.grabWithToolWindows().save(file)) {
      Print(QStringLiteral("%1: cannot be written").arg(file));
      return 2;
    }
    std::printf("%s\n", QDir::toNativeSeparators(file).toUtf8().constData());
    return 0;
  }
  return app.exec();
}

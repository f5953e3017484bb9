// The desktop host's menus and window conventions, driven with clicks on the real menu bar
// and real shortcuts: Edit (copy the selected paths, copy as CSV, select all children), View
// (expand all, collapse all, expand to a level), File > Export Selection, Help (the manual,
// About), the window's settings and the marks' colours on a dark palette.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/desk/ZEMDeskEditActions.h"
#include "app/desk/ZEMDeskHelpMenu.h"
#include "app/desk/ZEMDeskMainWindow.h"
#include "app/desk/ZEMDeskPropertiesDock.h"
#include "app/desk/ZEMDeskViewActions.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/qt/ZEMQtDialogWindow.h"
#include "host/qt/ZEMQtFrontEnd.h"
#include "host/qt/ZEMQtProgressSink.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/sys/ZEMProgress.h"
#include "tests/qt/ZEMDeskWindowFixture.h"
#include "tests/qt/ZEMQtTestPanel.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Bike (root, expanded) / Frame (expanded: Tube, Seat/post), Wheel (Spoke (Nipple)).
const char* kStructure =
    R"({"format": "selectunder-structure", "version": 1, "document": "Menus bike",
  "types": [
    {"name": "Inst", "super": "PLMCoreInstance"},
    {"name": "Product", "display": "Product", "super": "PLMCoreReference",
     "attributes": [
       {"id": "V_partNumber", "display": "Part Number", "kind": "string"},
       {"id": "V_Name", "display": "Name", "kind": "string"}]}],
  "root": {"label": "Bike", "expanded": true,
    "reference": {"type": "Product", "attrs": {"V_partNumber": "B-100", "V_Name": "Road bike"}},
    "children": [
      {"label": "Frame", "expanded": true, "instance": {"type": "Inst"},
       "reference": {"type": "Product", "attrs": {"V_partNumber": "F-1", "V_Name": "Steel, \"lugged\""}},
       "children": [
         {"label": "Tube", "instance": {"type": "Inst"},
          "reference": {"type": "Product", "attrs": {"V_partNumber": "T-7", "V_Name": "Top tube"}}},
         {"label": "Seat/post", "instance": {"type": "Inst"},
          "reference": {"type": "Product", "attrs": {"V_partNumber": "S-3", "V_Name": "Seat\npost"}}}]},
      {"label": "Wheel", "instance": {"type": "Inst"},
       "reference": {"type": "Product", "attrs": {"V_partNumber": "W-2", "V_Name": "Wheel"}},
       "children": [
         {"label": "Spoke", "instance": {"type": "Inst"},
          "reference": {"type": "Product", "attrs": {"V_partNumber": "S-9"}},
          "children": [
            {"label": "Nipple", "instance": {"type": "Inst"},
             "reference": {"type": "Product", "attrs": {"V_partNumber": "N-1"}}}]}]}]}})";

// RFC 4180 records: quoted fields with doubled quotes and line breaks, CRLF between records.
std::vector<QStringList> ReadCsv(const QString& text) {
  std::vector<QStringList> records;
  QStringList record;
  QString field;
  // True between an opening quote and its closing one. In that state commas and line breaks belong
  // to the field; outside it they separate fields and records.
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // The doubled quote must be tested before the single one, or the first of the pair would end
      // the field. For `"a ""b"""` the pairs each give one quote, the last character closes the
      // field, and the result is `a "b"`.
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      record << field;
      field.clear();
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      record << field;
      field.clear();
      records.push_back(record);
      record.clear();
      // Steps over the line feed, as the pair CR LF is one separator. A lone CR or LF outside
      // quotes falls through to the next branch and stays in the field, where the comparison with
      // the expected text will show it.
      ++i;
    } else {
      field += c;
    }
  }
  // Each CRLF moves the last field and the record out, so something left over means the text
  // stopped in the middle of a record.
  EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "the last record ends with CRLF";
  return records;
}

// Shared by the tests of this file that install SlowClock, and it keeps growing from one to the
// next: 10, 20, 30.
std::int64_t g_FakeNow = 0;
// Each read is 10 ms later: a fast machine's open still lasts long enough to report.
std::int64_t SlowClock() { return g_FakeNow += 10; }

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double Contrast(const QColor& a, const QColor& b) {
  // Undoes the gamma curve of each channel first and then weights the three; weighting the stored
  // values directly would misjudge mid-tones. Black gives 0 and white gives 1.
  auto luminance = [](const QColor& c) {
    auto lin = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Taking the larger over the smaller makes the order of the arguments irrelevant. White on black
  // is 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Opens the bike structure in a window and adds helpers that act as a user would, by clicking rows
// and menu entries. The structure's file stays in the test's folder as menus.json, so tests can
// open it again or compare its path.
class DeskMenus : public ZEMDeskWindowTest {
 protected:
  DeskMenus() : ZEMDeskWindowTest(kStructure, "menus.json") {}

  // Looked up anew at each call, and child nodes count from 1. A test can hold on to the returned
  // pointer to find out whether the tree was rebuilt.
  ZEMIGraphNode* Frame() const { return Root()->GetChildGraphNode(1); }
  ZEMIGraphNode* Wheel() const { return Root()->GetChildGraphNode(2); }

  // A plain click replaces the selection; with Ctrl the row is added to it. The node's row must be
  // reachable in the view, so its parents have to be expanded.
  void ClickRow(ZEMIGraphNode* node, Qt::KeyboardModifiers modifiers = {}) {
    ClickIndex(Tree()->viewIndex(node), modifiers);
  }

  // Opens the menu bar's menu named `menuName` with a click, then `submenu` (when given) in
  // it, and clicks `entry`.
  void ClickMenu(const char* menuName, QAction* entry, const char* submenu = nullptr) {
    QMenuBar* bar = _pWindow->menuBar();
    auto* menu = _pWindow->findChild<QMenu*>(QString::fromLatin1(menuName));
    ASSERT_TRUE(menu) << menuName;
    // The menu bar draws its entries itself and has no widget for them, so the click goes to the
    // bar at the centre of the entry's rectangle.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // A failed ASSERT in a helper leaves the helper, not the test that called it, so the test's
    // own checks still run after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << menuName << " opens";
    if (submenu) {
      auto* sub = menu->findChild<QMenu*>(QString::fromLatin1(submenu));
      ASSERT_TRUE(sub) << submenu;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(sub->menuAction()).center());
      ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 2000)) << submenu << " opens";
      menu = sub;
    }
    // `menu` is by now the submenu when one was given, so the entry has to be in the innermost
    // menu that was opened. This also refuses a null entry before it is used.
    ASSERT_TRUE(entry && menu->actions().contains(entry));
    ASSERT_TRUE(entry->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QCoreApplication::processEvents();
  }

  void WaitForView() {
    // Expanding goes on in slices from the event loop, and waiting is what lets them run. The
    // extra processEvents() afterwards delivers what the last slice has queued for the view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !_pWindow->viewActions()->isBusy(); }, 5000));
    QCoreApplication::processEvents();
  }

  QStringList SelectedLabels() const {
    QStringList out;
    // The selection counts from 1, so the loop includes GetSize() itself.
    for (int i = 1; i <= CSO()->GetSize(); ++i) {
      auto path = ZEMQueryVar<ZEMPathElement>(CSO()->GetElement(i));
      ZEMIGraphNode* node =
          path ? _pWindow->hostContext()->GetNavigController()->FindGraphNode(path) : nullptr;
      // An element that is no path, or whose node is not in the tree, becomes "?", so the list
      // keeps the length and order of the selection.
      out << (node ? ZEMQtTreeModel::LabelOf(node) : QStringLiteral("?"));
    }
    return out;
  }

};

TEST_F(DeskMenus, CopyPutsTheSelectedPathsOnTheClipboardAsTheToolPrintsThem) {
  // Emptied first, so text left by an earlier copy cannot pass for the result of this one.
  QApplication::clipboard()->clear();
  // Seat/post is clicked before Tube although it stands below it in the tree. The expected text
  // has the same order, which tells selection order from tree order.
  ClickRow(Frame()->GetChildGraphNode(2));
  ClickRow(Frame()->GetChildGraphNode(1), Qt::ControlModifier);
  ASSERT_EQ(CSO()->GetSize(), 2);
  ClickMenu("EditMenu", _pWindow->editActions()->copyAction());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Bike/Frame/Seat\\/post\nBike/Frame/Tube\n")
      << "in the selection's order, a '/' in a label escaped";

  // The shortcut while the tree has the focus.
  QApplication::clipboard()->clear();
  ClickRow(Wheel());
  // Shortcuts reach the tree only in an active window with the focus on the tree, and the window
  // system grants both with a delay, hence the waits before the key is sent.
  _pWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(_pWindow.get()));
  Tree()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Tree(); }, 2000));
  QTest::keyClick(Tree(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Bike/Wheel\n");
}

// Uses values chosen to break a careless writer: a name with a comma and quotes, and one with a
// line break. The text is read back with ReadCsv, which has to return the original values.
TEST_F(DeskMenus, CopyAsCsvQuotesTheShownColumns) {
  ClickRow(Frame());
  ClickRow(Frame()->GetChildGraphNode(2), Qt::ControlModifier);
  _pWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(_pWindow.get()));
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const QString text = QApplication::clipboard()->text();
  const auto records = ReadCsv(text);
  // One header record and two rows. A line break in the Seat/post name that was not quoted would
  // change this count or the fields after it.
  ASSERT_EQ(records.size(), 3u) << text.toStdString();
  EXPECT_EQ(records[0], QStringList({"Path", "Node", "Type", "Part Number", "Name"}));
  EXPECT_EQ(records[1],
            QStringList({"Bike/Frame", "Frame", "Product", "F-1", "Steel, \"lugged\""}));
  EXPECT_EQ(records[2],
            QStringList({"Bike/Frame/Seat\\/post", "Seat/post", "Product", "S-3", "Seat\npost"}));
  // Looks at the raw text too, since the parsed records no longer show how the quotes were
  // written.
  EXPECT_TRUE(text.contains(QStringLiteral("\"Steel, \"\"lugged\"\"\"")))
      << "quotes doubled inside quotes";
}

TEST_F(DeskMenus, SelectAllChildrenPicksTheCurrentNodesChildrenInTheHost) {
  ClickRow(Frame());
  ASSERT_EQ(SelectedLabels(), QStringList({"Frame"}));
  EXPECT_EQ(_pWindow->statusText().toStdString(), "1 object selected");
  ClickMenu("EditMenu", _pWindow->editActions()->selectChildrenAction());
  // The children replace the selection: Frame itself is no longer in it.
  EXPECT_EQ(SelectedLabels(), QStringList({"Tube", "Seat/post"}));
  EXPECT_EQ(_pWindow->statusText().toStdString(), "2 objects selected")
      << "the count's plural form";
  EXPECT_EQ(Tree()->selectionModel()->selectedRows().size(), 2)
      << "the view shows the host's selection";

  // A node never expanded lists its children first.
  ClickRow(Wheel());
  // The file gives Wheel a child, but the host lists children only when a node is expanded. The
  // count of 0 makes sure the next step really starts from an unlisted node.
  ASSERT_EQ(Wheel()->GetChildCount(), 0);
  ClickMenu("EditMenu", _pWindow->editActions()->selectChildrenAction());
  EXPECT_EQ(SelectedLabels(), QStringList({"Spoke"}));
  EXPECT_TRUE(Wheel()->IsExpanded());
}

TEST_F(DeskMenus, ExpandToALevelExpandsAndCollapsesTheHostsNodes) {
  ZEMDeskViewActions* view = _pWindow->viewActions();
  ClickMenu("ViewMenu", view->expandAllAction());
  WaitForView();
  // Fetched after the expansion, because Wheel has no child nodes before it.
  ZEMIGraphNode* spoke = Wheel()->GetChildGraphNode(1);
  ASSERT_TRUE(spoke);
  EXPECT_TRUE(Wheel()->IsExpanded());
  EXPECT_TRUE(spoke->IsExpanded()) << "every level";
  EXPECT_TRUE(Tree()->isExpanded(Tree()->viewIndex(spoke))) << "the view follows the host";

  // The root is at depth 0, and level n leaves the nodes above depth n expanded. Level 2 thus
  // keeps the root, Frame and Wheel open and has to close Spoke, which the previous step had
  // opened.
  ClickMenu("ViewMenu", view->levelAction(2), "ExpandLevelMenu");
  WaitForView();
  EXPECT_TRUE(Root()->IsExpanded());
  EXPECT_TRUE(Frame()->IsExpanded());
  EXPECT_TRUE(Wheel()->IsExpanded());
  EXPECT_FALSE(spoke->IsExpanded()) << "level 2 shows Spoke, not its child";
  EXPECT_FALSE(Tree()->isExpanded(Tree()->viewIndex(spoke)));

  // Level 1 leaves just the root open, so its children are visible but closed.
  ClickMenu("ViewMenu", view->levelAction(1), "ExpandLevelMenu");
  WaitForView();
  EXPECT_TRUE(Root()->IsExpanded());
  EXPECT_FALSE(Frame()->IsExpanded());
  EXPECT_FALSE(Wheel()->IsExpanded());

  // Checked without WaitForView: collapsing is done by the time the click has been handled.
  ClickMenu("ViewMenu", view->collapseAllAction());
  EXPECT_FALSE(Root()->IsExpanded());
  EXPECT_FALSE(Tree()->isExpanded(Tree()->viewIndex(Root())));
}

TEST_F(DeskMenus, ExpandAllOnALargeStructureRunsInSlicesAndStopsWhenItIsClosed) {
  // A wide structure: more children than one slice expands.
  const std::string occurrence =
      R"("instance": {"type": "Inst"}, "reference": {"type": "Product"})";
  std::string children;
  // Gives the root SliceSize + 50 children, each with a leaf of its own. Every one of them can be
  // expanded, so a single slice cannot finish the work.
  for (int i = 0; i < ZEMDeskViewActions::SliceSize + 50; ++i)
    children += (i ? "," : "") + std::string(R"({"label": "N)") + std::to_string(i) + "\", " +
                occurrence + R"(, "children": [{"label": "leaf", )" + occurrence + "}]}";
  const QString path = _Dir.filePath(QStringLiteral("wide.json"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write((R"({"format": "selectunder-structure", "version": 1, "document": "Wide", "types": [
    {"name": "Inst", "super": "PLMCoreInstance"}, {"name": "Product", "super": "PLMCoreReference"}],
    "root": {"label": "Wide", "reference": {"type": "Product"}, "children": [)" +
           children + "]}}")
              .c_str());
  // Closed here so that the buffered text is on disk before the window reads the file.
  f.close();
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(path, error)) << error.toStdString();
  ZEMDeskViewActions* view = _pWindow->viewActions();
  // Called directly and not through ClickMenu, which runs the event loop after the click and could
  // let further slices through before isBusy() is checked.
  view->expandAll();
  EXPECT_TRUE(view->isBusy()) << "the first slice leaves work for the event loop";
  WaitForView();
  // Child nodes count from 1, so the count is also the index of the last one. If that one is
  // expanded, the work got past the first slice to the end.
  ZEMIGraphNode* last = Root()->GetChildGraphNode(Root()->GetChildCount());
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->IsExpanded());

  // Closing the structure while it expands drops the nodes the work holds.
  view->collapseAll();
  // Starts a second run, with the collapse before it giving it something to do, and leaves it
  // unfinished.
  view->expandAll();
  ASSERT_TRUE(view->isBusy());
  ASSERT_TRUE(_pWindow->openStructure(_Dir.filePath(QStringLiteral("menus.json")), error));
  // Asked with no event loop in between: opening the other structure itself has to end the work,
  // because the queued nodes belong to the tree it replaces.
  EXPECT_FALSE(view->isBusy());
}

// The file's extension picks the format. Both files are read back and compared with the same two
// selected nodes, the root and Seat/post.
TEST_F(DeskMenus, ExportSelectionWritesCsvAndJsonThatReadBack) {
  ClickRow(Root());
  ClickRow(Frame()->GetChildGraphNode(2), Qt::ControlModifier);
  ASSERT_EQ(CSO()->GetSize(), 2);

  QString error;
  const QString csv = _Dir.filePath(QStringLiteral("selection.csv"));
  ASSERT_TRUE(_pWindow->exportSelection(csv, error)) << error.toStdString();
  QFile c(csv);
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  const auto records = ReadCsv(QString::fromUtf8(c.readAll()));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1], QStringList({"Bike", "Bike", "Product", "B-100", "Road bike"}));
  EXPECT_EQ(records[2][0].toStdString(), "Bike/Frame/Seat\\/post");

  const QString json = _Dir.filePath(QStringLiteral("selection.json"));
  ASSERT_TRUE(_pWindow->exportSelection(json, error)) << error.toStdString();
  QFile j(json);
  ASSERT_TRUE(j.open(QIODevice::ReadOnly));
  const auto rows = nlohmann::json::parse(j.readAll().toStdString());
  ASSERT_TRUE(rows.is_array());
  ASSERT_EQ(rows.size(), 2u);
  // In JSON the path is an array with one label per step, so the slash in "Seat/post" needs no
  // escape, unlike in the CSV path above.
  EXPECT_EQ(rows[1]["path"], nlohmann::json::array({"Bike", "Frame", "Seat/post"}))
      << "labels as they are";
  EXPECT_EQ(rows[1]["Part Number"], "S-3");
  EXPECT_EQ(rows[1]["Name"], "Seat\npost");
  EXPECT_EQ(rows[0]["Type"], "Product");

  // The folder does not exist, so the file cannot be created; the error has to name the path that
  // was asked for.
  EXPECT_FALSE(
      _pWindow->exportSelection(_Dir.filePath(QStringLiteral("missing/dir/x.csv")), error));
  EXPECT_TRUE(error.contains(QStringLiteral("missing/dir/x.csv"))) << error.toStdString();
}

// Applies four mark colours on two palettes and measures the contrast of text and background for
// each pair, eight in all, instead of comparing with fixed colours.
TEST_F(DeskMenus, MarkedRowsStayReadableOnLightAndDarkPalettes) {
  const QPalette before = QGuiApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
  dark.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
  dark.setColor(QPalette::LinkVisited, QColor(0xc0, 0x8c, 0xff));
  QPalette light(QColor(0xef, 0xef, 0xef));
  for (const QPalette& palette : {dark, light}) {
    // Set before the node is marked and read, so the brushes are asked for while this palette is
    // the application's.
    QApplication::setPalette(palette);
    for (int colour = 0; colour < 4; ++colour) {
      Frame()->MarkNodeStep1(1);
      Frame()->MarkNodeStep2(colour);
      Frame()->MarkNodeStep3(1);
      const QModelIndex at = Model()->IndexOf(Frame());
      const QVariant background = at.data(Qt::BackgroundRole);
      ASSERT_TRUE(background.isValid());
      // The view draws the text in the palette's text colour unless the model gives one.
      const QVariant foreground = at.data(Qt::ForegroundRole);
      const QColor text =
          foreground.isValid() ? foreground.value<QBrush>().color() : palette.color(QPalette::Text);
      // 4.5 is the usual minimum ratio for text of normal size in the web's accessibility
      // guidelines.
      EXPECT_GE(Contrast(text, background.value<QBrush>().color()), 4.5)
          << "mark colour " << colour << " on a base of "
          << palette.color(QPalette::Base).name().toStdString();
    }
  }
  // The palette belongs to the whole application, so later tests would otherwise run with the
  // light one set here.
  QApplication::setPalette(before);
}

TEST_F(DeskMenus, AboutNamesTheVersionTheQtVersionAndWhereModulesComeFrom) {
  QAction* about = _pWindow->findChild<QAction*>(QStringLiteral("AboutAction"));
  ClickMenu("HelpMenu", about);
  // The click has returned with the box still open, so it is not one that blocks; it can be read
  // here without a timer.
  auto* box = _pWindow->findChild<QMessageBox*>(QStringLiteral("AboutBox"));
  ASSERT_TRUE(box && box->isVisible());
  const QString text = box->text();
  EXPECT_TRUE(text.contains(QStringLiteral(SU_VERSION))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromLatin1(qVersion()))) << text.toStdString();
  // No module is loaded in these tests: the folders searched are named.
  ASSERT_EQ(ZEMModuleLoader::ListLoaded().Size(), 0);
  const ZEMListValZEMUnicodeString folders = ZEMModuleLoader::GetSearchPath();
  ASSERT_GT(folders.Size(), 0);
  EXPECT_TRUE(text.contains(folders[1].Qt())) << text.toStdString();
  box->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DeskMenus, TheManualsPagesOpenInTheManualWindow) {
  const QStringList pages = ZEMDeskHelpMenu::ListPages();
  ASSERT_FALSE(pages.isEmpty()) << "the build puts the manual beside the resources";
  EXPECT_EQ(pages.first().toStdString(), "README.md");
  ASSERT_TRUE(pages.contains(QStringLiteral("desktop.md")));
  auto* manual = _pWindow->findChild<QMenu*>(QStringLiteral("ManualMenu"));
  ASSERT_TRUE(manual);
  // The entries are made as the menu opens.
  QMenuBar* bar = _pWindow->menuBar();
  // Does the steps of ClickMenu by hand, because ClickMenu needs the entry beforehand and here the
  // page's entry exists only after the Manual menu has opened.
  auto* help = _pWindow->findChild<QMenu*>(QStringLiteral("HelpMenu"));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, 2000));
  QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(manual->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return manual->isVisible(); }, 2000));
  QAction* page = nullptr;
  for (QAction* a : manual->actions())
    if (a->text() == QLatin1String("desktop.md")) page = a;
  ASSERT_TRUE(page);
  QTest::mouseClick(manual, Qt::LeftButton, {}, manual->actionGeometry(page).center());
  QCoreApplication::processEvents();
  QTextBrowser* window = _pWindow->helpMenu()->manualWindow();
  ASSERT_TRUE(window && window->isVisible());
  QFile source(ZEMDeskHelpMenu::ManualDirectory() + QStringLiteral("/desktop.md"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  // A first line such as "# Title" becomes "Title". The window's plain text has to start with
  // that, which it would not if the Markdown were shown as it is, with its leading "#".
  const QString heading = QString::fromUtf8(source.readLine()).remove(u'#').trimmed();
  EXPECT_TRUE(window->toPlainText().startsWith(heading)) << "rendered, not shown as source";

  QString error;
  EXPECT_FALSE(_pWindow->helpMenu()->showPage(QStringLiteral("no-such-page.md"), error));
  EXPECT_TRUE(error.contains(QStringLiteral("no-such-page.md"))) << error.toStdString();
}

TEST_F(DeskMenus, TheWindowKeepsItsSizePlaceAndDocksForTheNextOne) {
  EXPECT_FALSE(_pWindow->windowIcon().isNull()) << "the application's icon";
  // The dock must be visible at first, or finding it hidden in the second window would prove
  // nothing.
  ASSERT_TRUE(_pWindow->propertiesDock()->isVisible());
  _pWindow->resize(900, 610);
  _pWindow->move(40, 30);
  _pWindow->propertiesDock()->hide();
  QCoreApplication::processEvents();
  // Compares with the size and place the window really got, since a window manager may adjust what
  // was asked for.
  const QSize size = _pWindow->size();
  const QPoint place = _pWindow->pos();
  _pWindow->close();
  // The first window is closed and destroyed before the second is made, so the values can reach
  // the new one only through what was stored.
  _pWindow.reset();
  OpenWindow();
  EXPECT_EQ(_pWindow->size(), size);
  EXPECT_EQ(_pWindow->pos(), place);
  EXPECT_FALSE(_pWindow->propertiesDock()->isVisible()) << "the dock stays hidden";
}

TEST_F(DeskMenus, CancelInTheOpenProgressDialogKeepsTheStructureShown) {
  const QString db = _Dir.filePath(QStringLiteral("big.db"));
  ZEMUnicodeString message;
  ZEMPLMGenerator::Settings settings;
  settings.Nodes = 40000;
  settings.Fanout = 12;
  ASSERT_TRUE(ZEMPLMGenerator::Generate(db, settings, message)) << message.ToUtf8();
  ZEMIGraphNode* frame = Frame();
  // Selects a node first, so the test can tell a kept selection from an empty one after the
  // cancelled read.
  ClickRow(frame);
  ASSERT_EQ(CSO()->GetSize(), 1);

  _pWindow->progress()->setMinimumDuration(20);
  const ZEMProgress::Clock previous = ZEMProgress::SetClock(&SlowClock);
  // Clicks Cancel once the dialog shows; the click and the tree are probed from the loop the
  // sink pumps while the file is read.
  bool clicked = false, hadButton = false, treeClicked = false;
  const int picks = Tree()->pickCount();
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    QProgressDialog* dialog = _pWindow->progress()->dialog();
    // Returns until the dialog is up, and again once Cancel has been clicked, so the clicks are
    // made a single time although the timer keeps firing.
    if (!dialog || clicked) return;
    auto* cancel = dialog->findChild<QPushButton*>();
    hadButton = cancel && cancel->isVisible();
    // The dialog may exist before its button is visible; the next tick tries again.
    if (!hadButton) return;
    // A click on the tree meanwhile goes nowhere: no host work starts from inside the read.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                      Tree()->visualRect(Tree()->viewIndex(Root())).center());
    treeClicked = true;
    // Cancel comes after the click on the tree, because the read may stop right afterwards and the
    // tree click would then no longer fall inside it.
    QTest::mouseClick(cancel, Qt::LeftButton);
    clicked = true;
  });
  probe.start();
  // Returns false without a box. No poll is armed to close one here, so an error message would
  // hold the test up at this call.
  const bool opened = _pWindow->openOrReport(db, false);
  probe.stop();
  ZEMProgress::SetClock(previous);
  EXPECT_TRUE(hadButton) << "the open's dialog has a Cancel button";
  ASSERT_TRUE(clicked && treeClicked);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(ZEMProgress::IsCancelRequested()) << "the request ends with the work";
  EXPECT_EQ(_pWindow->findChild<QMessageBox*>(QStringLiteral("OpenFailed")), nullptr)
      << "no message to answer";
  EXPECT_EQ(_pWindow->documentPath(), _Dir.filePath(QStringLiteral("menus.json")));
  // Compares the node pointers: an equal pointer means the old tree was left in place and not
  // rebuilt with the same labels.
  EXPECT_EQ(Frame(), frame) << "the structure shown stays, with its tree";
  EXPECT_EQ(SelectedLabels(), QStringList({"Frame"})) << "and its selection";
  // Runs the loop before counting, so a click that was merely put off until after the read would
  // still show up as a pick.
  QCoreApplication::processEvents();
  EXPECT_EQ(Tree()->pickCount(), picks) << "the click during the read was not a pick";
  EXPECT_EQ(_pWindow->progress()->dialog(), nullptr);

  // A read left alone opens as before.
  EXPECT_TRUE(_pWindow->openOrReport(db, false));
  EXPECT_EQ(_pWindow->documentPath(), db);
}

TEST_F(DeskMenus, APanelOpensBesideTheTreeTakesTheFocusAndComesBackWhereItWas) {
  // Room on the right of the window only when it stands at the left of the screen.
  const QRect area = _pWindow->screen()->availableGeometry();
  // Made small and put in the screen's left corner, so that the panel fits on its right without
  // overlapping.
  _pWindow->resize(360, 400);
  _pWindow->move(area.left(), area.top());
  QCoreApplication::processEvents();
  auto panel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
  panel->Show();
  QPointer<ZEMQtDialogWindow> shown = _pWindow->frontEnd()->findDialog("Test_Panel");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->frameGeometry().intersects(_pWindow->frameGeometry()))
      << "beside, on the right";
  EXPECT_TRUE(QTest::qWaitForWindowActive(shown.data())) << "the panel takes the keyboard";

  // On the right of the screen the panel goes to the left of the window.
  panel->End();
  QCoreApplication::processEvents();
  // Forgets the place remembered for the panel. Otherwise it would open where it stood before, and
  // the choice of side would not be tested.
  _pWindow->frontEnd()->setPlaces({});
  // Puts the window's right edge at that of the screen area. No room is left on the right, so the
  // panel has to go to the left.
  _pWindow->move(area.right() - _pWindow->frameGeometry().width(), area.top());
  QCoreApplication::processEvents();
  panel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
  panel->Show();
  shown = _pWindow->frontEnd()->findDialog("Test_Panel");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->frameGeometry().intersects(_pWindow->frameGeometry()))
      << "beside, on the left";
  EXPECT_LT(shown->x(), _pWindow->x());

  // Moved by the user, it opens there next time, in the next window too.
  const QPoint place(area.left() + 30, area.top() + 40);
  shown->move(place);
  QCoreApplication::processEvents();
  // The panel is ended and a new object made, so the place has to be kept outside the panel and
  // found again for the same dialog, "Test_Panel".
  panel->End();
  QCoreApplication::processEvents();
  panel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
  panel->Show();
  shown = _pWindow->frontEnd()->findDialog("Test_Panel");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pos(), place);
  panel->End();
  panel = nullptr;
  // The panel is released and its dialog deleted before the window goes, so nothing of the first
  // panel is left when the second window is made.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  _pWindow->close();
  _pWindow.reset();
  OpenWindow();
  panel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
  panel->Show();
  shown = _pWindow->frontEnd()->findDialog("Test_Panel");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pos(), place) << "kept in the settings";
  panel->End();
  panel = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

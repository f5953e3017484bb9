// The desktop host's main window (app/desk), built into the GUI tests.
#include "app/desk/ZEMDeskMainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <QTemporaryDir>
#include <memory>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMNavigController.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/qt/ZEMQtProgressSink.h"
#include "host/sys/ZEMProgress.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Stands for the module's command: one state that waits for a pick, until interrupted.
class WaitingCommand : public ZEMStateCommand {
 public:
  // The count goes up in the constructor, so a test can prove that a trigger really built a new
  // command, whichever route the call took.
  WaitingCommand() : ZEMStateCommand("WaitingCommand") { ++made; }
  void BuildGraph() override { GetInitialState("First"); }
  // The cast to ZEMBaseUnknown comes before the conversion to void*. A void* carries no type, so
  // the receiver can get back only the exact pointer type that went in; passing the derived
  // pointer could give a wrong address if the base is not at offset zero.
  static void* Factory(void*) { return static_cast<ZEMBaseUnknown*>(new WaitingCommand); }
  static int made;
};
// Process-wide and not reset between tests, so a test must compare it with a value read beforehand
// instead of expecting a fixed number.
int WaitingCommand::made = 0;

// The root is marked expanded and has two children with nothing but a label. That gives the
// numbers checked later: one top row, two rows below it, and "Bike 56" in the window title.
const char* kStructure = R"({"format": "selectunder-structure", "version": 1, "document": "Bike 56",
  "types": [{"name": "BikePart", "display": "Part", "super": "PLMCoreReference"}],
  "root": {"label": "Bike", "reference": {"type": "BikePart", "attrs": {}}, "expanded": true,
           "children": [{"label": "Frame"}, {"label": "Wheel"}]}})";

// Once a message box is the modal window, keeps its name and text and closes it with OK.
void PollMessageBox(QObject* context, QString* name, QString* text) {
  // The cast also yields null when some other kind of dialog is modal, so polling goes on until a
  // message box is on top.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) {
    // The retry is tied to `context`: when that object is destroyed, Qt drops the pending call.
    // The two string pointers are copied into the lambda and must stay valid until a box is found.
    QTimer::singleShot(10, context, [=] { PollMessageBox(context, name, text); });
    return;
  }
  *name = box->objectName();
  *text = box->text();
  // The click ends the box's own event loop and lets the blocked caller go on. Name and text are
  // copied first, because the box may be gone once that loop has ended.
  box->button(QMessageBox::Ok)->click();
}
// Arms PollMessageBox for the next box the code under test shows.
void CloseNextMessageBox(QObject* context, QString& name, QString& text) {
  // Must be armed before the call that shows the box, since that call does not return until the
  // box is closed; the zero timer then fires from inside the box's loop. The strings are captured
  // by reference, so the caller's variables have to outlive the wait.
  QTimer::singleShot(0, context, [context, &name, &text] { PollMessageBox(context, &name, &text); });
}

// Gives a test a temporary folder for its input files and a fresh main window with no structure
// open.
class DeskMainWindow : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ASSERT_TRUE(_Dir.isValid());
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
  }
  // The order matters: the window is destroyed first, then objects waiting on deleteLater() are
  // deleted, and only then does the base class finish. A processEvents() call would not do here,
  // as it leaves deferred deletes alone.
  void TearDown() override {
    _pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
  }
  // Writes up to the terminating zero of `text` and returns the full path. The file is closed when
  // `f` goes out of scope, so the content is on disk before the caller can use the path.
  QString Write(const char* name, const char* text) {
    const QString path = _Dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }

  QTemporaryDir _Dir;
  std::unique_ptr<ZEMDeskMainWindow> _pWindow;
};

// Opens a good file, selects one node, then tries three bad files and checks after each that tree,
// title, path and selection are as before. The selection is made on purpose: with nothing
// selected, a silent reset to an empty selection would go unnoticed.
TEST_F(DeskMainWindow, OpensAStructureIntoTheTreeAndRefusesABadFile) {
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(Write("bike.json", kStructure), error)) << error.toStdString();
  ZEMQtTreeModel* model = _pWindow->treeView()->treeModel();
  const QModelIndex bike = model->index(0, 0);
  EXPECT_EQ(bike.data().toString(), "Bike");
  EXPECT_EQ(model->rowCount(bike), 2) << "shown expanded as the structure says";
  EXPECT_TRUE(_pWindow->treeView()->isExpanded(bike));
  EXPECT_TRUE(_pWindow->windowTitle().contains("Bike 56"));
  EXPECT_EQ(_pWindow->statusText(), "0 objects selected");

  ZEMHostContext* context = _pWindow->hostContext();
  // Child nodes count from 1, so this picks Frame, whereas the Qt model's rows above count from 0.
  ASSERT_EQ(context->Pick({context->GetNavigController()->GetRootGraphNode()->GetChildGraphNode(1)}), S_OK);
  const QString shown = _pWindow->documentPath();
  EXPECT_TRUE(shown.endsWith("bike.json")) << shown.toStdString();

  // A file that cannot be read, whole or cut short: the structure shown stays.
  const QString bad = Write("bad.json", "{\"format\": 1}");
  // The first 200 bytes hold the complete format, document and type entries and stop inside the
  // root's reference object. Reading therefore gets well into the file before it fails, unlike
  // bad.json, which is complete JSON with a wrong format value.
  const QString cut = Write("cut.json", QByteArray(kStructure).left(200).constData());
  // The third path was not written at all and has another extension, so the failure there is in
  // opening the file, not in reading its text.
  for (const QString& file : {bad, cut, _Dir.filePath("missing.db")}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_FALSE(_pWindow->openStructure(file, error));
    EXPECT_TRUE(error.contains(QFileInfo(file).fileName())) << error.toStdString();
    ASSERT_EQ(model->rowCount(), 1) << "the earlier structure stays";
    EXPECT_EQ(model->index(0, 0).data().toString(), "Bike");
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);
    EXPECT_TRUE(_pWindow->windowTitle().contains("Bike 56"));
    EXPECT_EQ(_pWindow->documentPath(), shown);
    EXPECT_EQ(context->GetCSO()->GetSize(), 1) << "and its selection";
    EXPECT_EQ(_pWindow->statusText(), "1 object selected");
  }
  // The kept structure is still the open session: the next good file replaces it.
  ASSERT_TRUE(_pWindow->openStructure(Write("again.json", kStructure), error)) << error.toStdString();
  EXPECT_TRUE(_pWindow->documentPath().endsWith("again.json"));
  // A successful open starts with an empty selection, so the Frame picked in the earlier structure
  // is not carried over.
  EXPECT_EQ(context->GetCSO()->GetSize(), 0);
}

// Runs the same failing open twice. The box must appear both times, while standard error gets the
// text only when the second argument asks for it.
TEST_F(DeskMainWindow, AFileThatCannotBeOpenedIsReportedInAMessageBoxAndOnStandardError) {
  _pWindow->show();
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(Write("bike.json", kStructure), error)) << error.toStdString();
  const QString bad = Write("bad.json", "{\"format\": 1}");
  QString boxName, boxText;
  for (bool toStderr : {true, false}) {
    SCOPED_TRACE(toStderr ? "from the command line" : "from the menu");
    boxName.clear();
    boxText.clear();
    CloseNextMessageBox(_pWindow.get(), boxName, boxText);
    // The capture starts just before the call and is collected right after it, before the checks,
    // so what the checks print themselves does not end up in `written`.
    testing::internal::CaptureStderr();
    const bool opened = _pWindow->openOrReport(bad, toStderr);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxName, "OpenFailed");
    EXPECT_TRUE(boxText.contains("bad.json")) << boxText.toStdString();
    // Comparing "was found" with the flag covers both passes: the name must be there when true and
    // must be absent when false.
    EXPECT_EQ(written.find("bad.json") != std::string::npos, toStderr) << written;
    EXPECT_EQ(_pWindow->treeView()->treeModel()->index(0, 0).data().toString(), "Bike");
  }
}

// A hand cart as a spreadsheet; `warned` gives the nut two materials (line 4: a warning).
QByteArray Bom(bool warned) {
  return QByteArray("Level,Part Number,Name,Material\n0,C-1,Cart,\n1,N-8,Hex nut,Steel\n1,N-8,Hex nut,") +
         (warned ? "Brass\n" : "Steel\n");
}

// Both usages, #50 and #51, join the Cart definition #12 to the one Wheel definition #22. The
// expected tree is thus Cart with two rows labelled by the usage names, "Left wheel" and "Right
// wheel", not by the product name "Wheel".
const char* kStep = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('cart.stp','2024-06-01T10:00:00',(''),(''),'','','');
FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));
ENDSEC;
DATA;
#1=APPLICATION_CONTEXT('automotive design');
#2=PRODUCT_CONTEXT('',#1,'mechanical');
#3=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');
#10=PRODUCT('C-100','Cart','',(#2));
#11=PRODUCT_DEFINITION_FORMATION('A','',#10);
#12=PRODUCT_DEFINITION('design','',#11,#3);
#20=PRODUCT('W-20','Wheel','',(#2));
#21=PRODUCT_DEFINITION_FORMATION('A','',#20);
#22=PRODUCT_DEFINITION('design','',#21,#3);
#50=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u1','Left wheel','',#12,#22,$);
#51=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u2','Right wheel','',#12,#22,$);
ENDSEC;
END-ISO-10303-21;
)";

// The labels of the rows below `parent` in the window's tree.
QStringList Rows(ZEMQtTreeModel* model, const QModelIndex& parent = {}) {
  QStringList rows;
  // With the default, invalid parent this lists the top-level rows. Only rows the model holds at
  // the moment are returned, so children that are not yet loaded do not appear.
  for (int r = 0; r < model->rowCount(parent); ++r) rows << model->index(r, 0, parent).data().toString();
  return rows;
}

// Drags the mime data onto the window and drops it there, as a file manager does.
bool Drop(ZEMDeskMainWindow* window, QMimeData* data) {
  const QPoint at = window->rect().center();
  // The mime data stays the caller's; the event just points to it. sendEvent delivers at once, so
  // events on the stack are enough.
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  // Like the platform, sends no drop after a refused drag, so false can mean that either step was
  // turned down.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

// Tries two drops that must be refused, plain text and a web address, then a local file that
// opens, then a local file that fails to read.
TEST_F(DeskMainWindow, AFileDroppedOnTheWindowIsOpened) {
  _pWindow->show();
  EXPECT_TRUE(_pWindow->acceptDrops()) << "else the platform sends it no drop";
  ZEMQtTreeModel* model = _pWindow->treeView()->treeModel();
  const QString csv = Write("cart.csv", Bom(false).constData());
  {
    QMimeData text;
    text.setText(csv);  // a text, not a file: not taken
    EXPECT_FALSE(Drop(_pWindow.get(), &text));
    QMimeData web;
    web.setUrls({QUrl("https://example.org/cart.csv")});
    EXPECT_FALSE(Drop(_pWindow.get(), &web));
  }
  // Opening happens from the event loop after a drop, so the loop is run once here; otherwise the
  // empty path below would prove nothing about the refused drops.
  QCoreApplication::processEvents();
  EXPECT_TRUE(_pWindow->documentPath().isEmpty());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(csv)});
  ASSERT_TRUE(Drop(_pWindow.get(), &data));
  // The file is opened once the drop has returned, from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !_pWindow->documentPath().isEmpty(); }, 5000));
  EXPECT_EQ(_pWindow->documentPath(), QFileInfo(csv).absoluteFilePath());
  EXPECT_EQ(Rows(model), QStringList{"Cart"});
  // One part used twice under the same parent gives two rows, told apart by a number: "Hex nut.1"
  // and "Hex nut.2".
  EXPECT_EQ(Rows(model, model->index(0, 0)), (QStringList{"Hex nut.1", "Hex nut.2"}));
  EXPECT_TRUE(_pWindow->windowTitle().contains("cart.csv"));

  // A dropped file that cannot be read is reported, and the structure shown stays.
  const QString bad = Write("bad.csv", "Level,Part Number\n0,A\n2,B\n");
  QString boxName, boxText;
  CloseNextMessageBox(_pWindow.get(), boxName, boxText);
  QMimeData badData;
  badData.setUrls({QUrl::fromLocalFile(bad)});
  ASSERT_TRUE(Drop(_pWindow.get(), &badData));
  // The wait runs the event loop, in which the deferred open fails and shows its box; the armed
  // poll closes that box from within, and the filled name ends the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxName.isEmpty(); }, 5000));
  EXPECT_EQ(boxName, "OpenFailed");
  EXPECT_TRUE(boxText.startsWith(bad + ":3:")) << boxText.toStdString();
  EXPECT_EQ(_pWindow->documentPath(), QFileInfo(csv).absoluteFilePath());
  EXPECT_EQ(Rows(model), QStringList{"Cart"});
}

TEST_F(DeskMainWindow, FileOpenOffersEveryFormatAndShowsTheTreeOfAStepFile) {
  _pWindow->show();
  const QString step = Write("cart.stp", kStep);
  auto* open = _pWindow->findChild<QAction*>("OpenAction");
  ASSERT_NE(open, nullptr);
  QStringList filters;
  // A std::function, because the lambda has to pass itself to the next timer. It is captured by
  // reference and stays in scope, since trigger() below returns only after the dialog has closed.
  std::function<void()> poll = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, _pWindow.get(), poll);
      return;
    }
    filters = dialog->nameFilters();
    dialog->selectFile(step);
    // QFileDialog declares accept() as protected, QDialog as public. Calling through the base type
    // compiles, and as the function is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  };
  QTimer::singleShot(0, _pWindow.get(), poll);
  open->trigger();
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_EQ(filters.first(), "Product structures (*.db *.json *.stp *.step *.csv)");
  EXPECT_EQ(filters.last(), "All files (*)");
  ASSERT_EQ(_pWindow->documentPath(), QFileInfo(step).absoluteFilePath());
  ZEMQtTreeModel* model = _pWindow->treeView()->treeModel();
  ASSERT_EQ(Rows(model), QStringList{"Cart"});
  EXPECT_TRUE(_pWindow->treeView()->isExpanded(model->index(0, 0))) << "assemblies are shown expanded";
  EXPECT_EQ(Rows(model, model->index(0, 0)), (QStringList{"Left wheel", "Right wheel"}));
  EXPECT_TRUE(_pWindow->lastWarnings().isEmpty());
}

TEST_F(DeskMainWindow, TheWarningsOfAFileAreShownOnceAndOpenRecentOpensEveryFormat) {
  // A variable that is not set comes back as a null array, which the end of the test uses to tell
  // "unset" from "set but empty" when it restores the environment.
  const QByteArray prefs = qgetenv("SELECTUNDER_PREFS_DIR");
  // Points the preferences to this test's own folder, because the recent list checked below must
  // hold just the files opened here.
  qputenv("SELECTUNDER_PREFS_DIR", _Dir.filePath("prefs").toUtf8());
  _pWindow->show();
  const QString warned = Write("warned.csv", Bom(true).constData());
  const QString step = Write("cart.stp", kStep);
  ASSERT_TRUE(_pWindow->openOrReport(warned, false));
  ASSERT_EQ(_pWindow->lastWarnings().size(), 1);
  EXPECT_TRUE(_pWindow->lastWarnings()[0].startsWith(warned + ":4: warning: ")) << _pWindow->lastWarnings()[0].toStdString();
  // openOrReport has already returned and no poll was armed to close a box, so the list of
  // warnings cannot be blocking the window.
  auto* box = _pWindow->findChild<QMessageBox*>("OpenWarnings");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal()) << "the structure can be used while the list is read";
  EXPECT_TRUE(box->text().contains("1 warning")) << box->text().toStdString();
  EXPECT_TRUE(box->text().contains(_pWindow->lastWarnings()[0]));
  EXPECT_TRUE(_pWindow->statusBar()->currentMessage().contains("1 warning"));
  box->button(QMessageBox::Ok)->click();
  // The closed box is deleted through the event queue; without this flush findChild would still
  // find it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(_pWindow->findChild<QMessageBox*>("OpenWarnings"), nullptr);

  // Read again for a replay, the same file shows no second box.
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(warned, error)) << error.toStdString();
  EXPECT_EQ(_pWindow->findChild<QMessageBox*>("OpenWarnings"), nullptr);

  ASSERT_TRUE(_pWindow->openOrReport(step, false));
  EXPECT_TRUE(_pWindow->lastWarnings().isEmpty());
  // Opening a file without warnings also clears the stored list, so the warnings of the previous
  // file are not shown for this one.
  EXPECT_EQ(_pWindow->findChild<QMessageBox*>("OpenWarnings"), nullptr);
  auto* recent = _pWindow->findChild<QMenu*>("RecentMenu");
  ASSERT_NE(recent, nullptr);
  // The menu fills itself when this signal comes, so emitting it by hand gives the entries without
  // opening a popup.
  QMetaObject::invokeMethod(recent, "aboutToShow");
  QStringList files;
  QAction* csvAction = nullptr;
  for (QAction* action : recent->actions()) {
    if (action->toolTip().endsWith(".csv") || action->toolTip().endsWith(".stp")) files << action->toolTip();
    if (action->toolTip() == QFileInfo(warned).absoluteFilePath()) csvAction = action;
  }
  // Newest first: the STEP file was opened after the spreadsheet, so it leads, and the spreadsheet
  // appears once although it was read twice.
  EXPECT_EQ(files, (QStringList{QFileInfo(step).absoluteFilePath(), QFileInfo(warned).absoluteFilePath()}));
  ASSERT_NE(csvAction, nullptr);
  csvAction->trigger();
  EXPECT_EQ(_pWindow->documentPath(), QFileInfo(warned).absoluteFilePath());
  EXPECT_EQ(Rows(_pWindow->treeView()->treeModel()), QStringList{"Cart"});
  EXPECT_NE(_pWindow->findChild<QMessageBox*>("OpenWarnings"), nullptr) << "opened by the user again: shown again";
  // Opened again while its list is still shown: one list, not two.
  csvAction->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int lists = 0;
  // Adds one for each visible box. Boxes are counted by visibility after the deferred deletes have
  // run, so a list replaced by the second open does not count.
  for (QMessageBox* b : _pWindow->findChildren<QMessageBox*>()) lists += b->isVisible();
  EXPECT_EQ(lists, 1);
  if (prefs.isNull()) qunsetenv("SELECTUNDER_PREFS_DIR");
  else qputenv("SELECTUNDER_PREFS_DIR", prefs);
}

// Replays a short record in a window that has no structure open. The exact message and the idle
// engine show that the refusal comes before the recorded start is carried out.
TEST_F(DeskMainWindow, AReplayWithoutAStructureShownIsRefused) {
  const QString record = Write("one.surec", "SelectUnder session record 1\nstart \"ZEMUNISelectUnderCmd\"\nend\n");
  QString error;
  EXPECT_FALSE(_pWindow->replaySession(record, error));
  EXPECT_EQ(error, "Open the product structure the session was recorded on, then replay it.");
  EXPECT_EQ(_pWindow->hostContext()->GetEngine()->GetCurrentCommand(), nullptr) << "nothing played";
}

TEST_F(DeskMainWindow, TheActionStartsTheCommandRegisteredUnderItsClassName) {
  // Process-wide: the first test to register it makes it known to the later ones.
  if (!ZEMFillDictionary::Lookup(ZEMDeskMainWindow::CommandClass)) {
    EXPECT_EQ(_pWindow->startSelectUnder(), E_FAIL);
    ASSERT_TRUE(ZEMFillDictionary::Register(ZEMDeskMainWindow::CommandClass, &WaitingCommand::Factory));
    // The new window is built before the old one is destroyed, so for a moment both exist. It
    // replaces the first so that the checks below run on a window created with the class already
    // registered.
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
  }
  EXPECT_TRUE(_pWindow->selectUnderAction()->isEnabled());
  const int before = WaitingCommand::made;
  _pWindow->selectUnderAction()->trigger();
  EXPECT_EQ(WaitingCommand::made, before + 1);
  ZEMStateCommand* running = _pWindow->hostContext()->GetEngine()->GetCurrentCommand();
  // Stops here on null, because the next line reads the command's name.
  ASSERT_TRUE(running);
  EXPECT_STREQ(running->GetName(), "WaitingCommand");
}

TEST_F(DeskMainWindow, TheStatusBarShowsThePanelsCount) {
  auto panel = ZEMVar<ZEMVidFraDialog>::Adopt(new ZEMVidFraDialog(nullptr, "SelectUnder_MainPanel"));
  auto count = ZEMVar<ZEMVidGPLabel>::Adopt(new ZEMVidGPLabel(panel, "Id_Count"));
  panel->SetApplicativeWidget(count);
  panel->SetVisibleFlag(1);
  // While the panel is visible, the status text is the panel's own label, passed on unchanged,
  // instead of the window's count of selected objects.
  count->SetText("Objects selected: 12");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 12");
  panel->SetVisibleFlag(0);
  EXPECT_NE(_pWindow->statusText(), "Objects selected: 12") << "gone with the panel";
  // The label is released before the panel it was created in, and both before the window is torn
  // down.
  count = nullptr;
  panel = nullptr;
}

}  // namespace

namespace {
// Goes up with each read and is not set back, so the time seen through SlowClock does not run
// backwards: 10, 20, 30 and so on.
std::int64_t g_FakeNow = 0;
// Each read is 10 ms later: a fast machine's open still lasts long enough to report.
std::int64_t SlowClock() { return g_FakeNow += 10; }
}  // namespace

TEST_F(DeskMainWindow, AHostTaskShowsTheBusyBarAndWaitCursorBeforeItsWork) {
  _pWindow->show();
  QProgressBar* bar = _pWindow->progress()->statusBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isVisible());
  {
    // The task lasts as long as this object: its constructor shows the bar and the cursor, and
    // leaving the block takes both away. A total of 0 makes the bar an endless one, with maximum
    // 0.
    ZEMProgress task(ZEMUnicodeString("applying"), 0);
    // No event was processed: what the user sees is what Begin painted.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->width(), 0) << "laid out before the work starts";
    EXPECT_EQ(bar->maximum(), 0) << "busy: no total";
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(_pWindow->progress()->dialog(), nullptr) << "no dialog for a moment's work";
  }
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DeskMainWindow, OpeningALargeRepositoryShowsTheProgressDialogWhileTheWindowRepaints) {
  const QString db = _Dir.filePath("big.db");
  ZEMUnicodeString error;
  ZEMPLMGenerator::Settings settings;
  settings.Nodes = 100000;
  settings.Fanout = 12;
  ASSERT_TRUE(ZEMPLMGenerator::Generate(db, settings, error)) << error.ToUtf8();

  _pWindow->show();
  // With a clock that advances 10 ms per read, a limit of 20 ms is passed after a few reads,
  // however fast the disk is.
  _pWindow->progress()->setMinimumDuration(20);
  const ZEMProgress::Clock previous = ZEMProgress::SetClock(&SlowClock);
  // A timer fires only while the sink pumps the loop in the middle of the open.
  int ticks = 0, shown = 0, modal = 0, best = -1;
  QString label;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Skips ticks that come when no session is open and no task is running, so `ticks` counts the
    // time of the open alone.
    if (!ZEMPLMSession::GetCurrent() && !ZEMProgress::GetCurrent()) return;
    ++ticks;
    QProgressDialog* dialog = _pWindow->progress()->dialog();
    if (!dialog) return;
    ++shown;
    // Counts the ticks on which the dialog was window modal. Comparing it with `shown` afterwards
    // proves that this held at each sighting, not just at the last one.
    modal += dialog->windowModality() == Qt::WindowModal;
    label = dialog->labelText();
    best = std::max(best, dialog->findChild<QProgressBar*>()->value());
  });
  probe.start();
  QString message;
  const bool opened = _pWindow->openStructure(db, message);
  probe.stop();
  // The clock is shared by the whole process, so the old one is put back before the ASSERT below,
  // which could leave the test early.
  ZEMProgress::SetClock(previous);
  ASSERT_TRUE(opened) << message.toStdString();

  EXPECT_GT(ticks, 0) << "the loop runs during the open";
  EXPECT_GT(shown, 0) << "the dialog shows once the open outlasts its minimum duration";
  EXPECT_EQ(modal, shown);
  EXPECT_EQ(label, "Opening big.db");
  EXPECT_GT(best, 0) << "the dialog's bar fills as nodes are loaded";
  EXPECT_EQ(_pWindow->progress()->dialog(), nullptr) << "gone once opened";
  EXPECT_FALSE(_pWindow->progress()->statusBar()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_GT(_pWindow->treeView()->treeModel()->rowCount(), 0);
}

/*
 * Builds the desktop window around one host context and at most one open structure, and takes both
 * through their life. Each opening goes through openStructure, which reads the new session, closes
 * the old structure and then shows the new one; reload, recording and replay come back to it with
 * the source kept in _Path and _Structure. A change on disk or on the server ends in
 * StructureChanged, which offers a reload but does not start one. The host is shut down once, from
 * closeEvent or the destructor, in a fixed order from the running command to the context.
 */
#include "app/desk/ZEMDeskMainWindow.h"

#include "app/desk/ZEMDeskColumnChooser.h"
#include "app/desk/ZEMDeskEditActions.h"
#include "app/desk/ZEMDeskExport.h"
#include "app/desk/ZEMDeskFileWatcher.h"
#include "app/desk/ZEMDeskFilterBox.h"
#include "app/desk/ZEMDeskHelpMenu.h"
#include "app/desk/ZEMDeskMatchReasons.h"
#include "app/desk/ZEMDeskPropertiesDock.h"
#include "app/desk/ZEMDeskSearchStatus.h"
#include "app/desk/ZEMDeskTreeState.h"
#include "app/desk/ZEMDeskViewActions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMNavigController.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/qt/ZEMQtDialogWindow.h"
#include "host/qt/ZEMQtFrontEnd.h"
#include "host/qt/ZEMQtProgressSink.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/qt/ZEMQtUserAction.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPaths.h"
#include "host/ui/ZEMVidGPLabel.h"

namespace {
QString T(const char* key, const char* text) { return ZEMQtResources::Text("ZEMDeskHost", key, text); }

QString T1(const char* key, const char* text, const QString& param) {
  const ZEMUnicodeString p(param);
  return ZEMMsgCatalog::BuildMessage("ZEMDeskHost", key, &p, 1, ZEMUnicodeString(text)).Qt();
}

// The recent files live beside the user's preferences.
std::unique_ptr<QSettings> Settings() {
  const QString dir = QString::fromStdString(ZEMSysPaths::GetConfigDirectory().Std());
  // Without a configuration folder QSettings uses its own default place. With one, the folder is
  // made first so that the ini file can be written there.
  if (dir.isEmpty()) return std::make_unique<QSettings>();
  ZEMSysPaths::MakeDirectories(ZEMSysPaths::GetConfigDirectory());
  return std::make_unique<QSettings>(dir + QStringLiteral("/desk.ini"), QSettings::IniFormat);
}

constexpr int kRecentCount = 8;

// The first local file of a drag, or empty.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}
}  // namespace

// The context is made current for the window's lifetime, and the one it replaces is remembered so
// that shutdownHost can put it back.
ZEMDeskMainWindow::ZEMDeskMainWindow()
    : _pContext(std::make_unique<ZEMHostContext>()),
      _pPreviousContext(ZEMHostContext::SetCurrent(_pContext.get())),
      _pTree(new ZEMQtTreeView(this)),
      _pFrontEnd(new ZEMQtFrontEnd(this)),
      _pCount(new QLabel(this)),
      _pColumns(new ZEMDeskColumnChooser(_pTree, [] { return Settings(); }, this)),
      _pFilter(new ZEMDeskFilterBox(_pTree, this)),
      _pProperties(new ZEMDeskPropertiesDock(_pTree, this)) {
  _pWatcher = new ZEMDeskFileWatcher(this);
  setObjectName(QStringLiteral("SelectUnderDesk"));
  setWindowTitle(T("Window.Title", "Select Under"));
  setWindowIcon(ZEMQtResources::Icon("org.selectunder.SelectUnder.png"));
  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // The bar that offers Reload when the file changed, over the tree.
  _pReloadBar = new QFrame(centre);
  _pReloadBar->setObjectName(QStringLiteral("ReloadBar"));
  static_cast<QFrame*>(_pReloadBar)->setFrameShape(QFrame::StyledPanel);
  _pReloadBar->setAutoFillBackground(true);
  _pReloadBar->setBackgroundRole(QPalette::ToolTipBase);
  auto* barRow = new QHBoxLayout(_pReloadBar);
  barRow->setContentsMargins(6, 2, 6, 2);
  _pReloadText = new QLabel(_pReloadBar);
  _pReloadText->setObjectName(QStringLiteral("ReloadText"));
  _pReloadText->setWordWrap(true);
  _pReloadText->setForegroundRole(QPalette::ToolTipText);
  auto* reloadButton = new QPushButton(T("Action.Reload.Button", "Reload"), _pReloadBar);
  reloadButton->setObjectName(QStringLiteral("ReloadButton"));
  barRow->addWidget(_pReloadText, 1);
  barRow->addWidget(reloadButton);
  // Hidden until StructureChanged shows it; closeStructure hides it again.
  _pReloadBar->hide();
  column->addWidget(_pReloadBar);
  column->addWidget(_pFilter);
  column->addWidget(_pTree, 1);
  setCentralWidget(centre);
  // Below the tree: the window may be narrow, with a command's panel beside it.
  addDockWidget(Qt::BottomDockWidgetArea, _pProperties);
  _pTree->setNavigBox(_pContext->GetNavigBox());
  connect(_pTree->treeModel(), &ZEMQtTreeModel::hostSelectionChanged, this, &ZEMDeskMainWindow::updateStatus);

  QMenu* file = menuBar()->addMenu(T("Menu.File", "&File"));
  QAction* open = file->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), T("Action.Open", "&Open..."),
                                  this, &ZEMDeskMainWindow::onOpen);
  open->setShortcut(QKeySequence::Open);
  open->setObjectName(QStringLiteral("OpenAction"));
  QAction* openRepository = file->addAction(T("Action.OpenRepository", "Open Re&pository..."), this,
                                            &ZEMDeskMainWindow::onOpenRepository);
  openRepository->setObjectName(QStringLiteral("OpenRepositoryAction"));
  _pRecentMenu = file->addMenu(T("Action.OpenRecent", "Open &Recent"));
  _pRecentMenu->setObjectName(QStringLiteral("RecentMenu"));
  connect(_pRecentMenu, &QMenu::aboutToShow, this, &ZEMDeskMainWindow::fillRecentMenu);
  _pReload = file->addAction(T("Action.Reload", "Re&load"), this, [this] {
    QString error;
    if (!reload(error) && !error.isEmpty()) QMessageBox::warning(this, T("Reload.Failed.Title", "Reload"), error);
  });
  _pReload->setShortcut(QKeySequence::Refresh);
  _pReload->setObjectName(QStringLiteral("ReloadAction"));
  // The bar's button triggers the menu's action instead of calling reload itself, so both share
  // one enabled state and one error box.
  connect(reloadButton, &QPushButton::clicked, _pReload, &QAction::trigger);
  connect(_pWatcher, &ZEMDeskFileWatcher::changed, this, [this](const QString& path, bool exists) {
    const QString name = QFileInfo(path).fileName();
    StructureChanged(exists ? T1("Reload.Changed", "%1 changed on disk.", name)
                            : T1("Reload.Gone", "%1 was removed or renamed on disk.", name));
  });
  QAction* exportSelection =
      file->addAction(T("Action.ExportSelection", "&Export Selection..."), this, &ZEMDeskMainWindow::onExportSelection);
  exportSelection->setObjectName(QStringLiteral("ExportSelectionAction"));
  file->addSeparator();
  QAction* quit = file->addAction(T("Action.Quit", "&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  QMenu* edit = menuBar()->addMenu(T("Menu.Edit", "&Edit"));
  edit->setObjectName(QStringLiteral("EditMenu"));
  _pEdit = new ZEMDeskEditActions(_pTree, [this] { return hostContext(); }, edit, this);
  QMenu* view = menuBar()->addMenu(T("Menu.View", "&View"));
  view->setObjectName(QStringLiteral("ViewMenu"));
  // The controller is asked for at each use, with a null test, because _pContext is reset by
  // shutdownHost while these actions still exist.
  _pView = new ZEMDeskViewActions(
      _pTree, [this] { return _pContext ? _pContext->GetNavigController() : nullptr; }, _pProperties, _pColumns,
      view, this);

  QMenu* tools = menuBar()->addMenu(T("Menu.Tools", "&Tools"));
  QIcon icon = ZEMQtResources::Icon("I_SelectUnder.png");
  // The second icon stands in when the first gives none.
  if (icon.isNull()) icon = ZEMQtResources::Icon("I_SUNext.png");
  _pSelectUnder = tools->addAction(icon, T("Action.SelectUnder", "Select &Under"), this,
                                   [this] { startSelectUnder(); });
  _pSelectUnder->setObjectName(QStringLiteral("SelectUnderAction"));
  _pSelectUnder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  tools->addSeparator();
  _pRecord = tools->addAction(T("Action.Record", "&Record Session..."), this, &ZEMDeskMainWindow::onRecord);
  _pStopRecord = tools->addAction(T("Action.StopRecord", "&Stop Recording"), this, &ZEMDeskMainWindow::stopRecording);
  tools->addAction(T("Action.Replay", "Re&play Session..."), this, &ZEMDeskMainWindow::onReplay);
  // The command's registration and the main record are global state, read again each time the menu
  // opens, so that the entries fit the moment.
  connect(tools, &QMenu::aboutToShow, this, &ZEMDeskMainWindow::updateActions);
  QMenu* help = menuBar()->addMenu(T("Menu.Help", "&Help"));
  help->setObjectName(QStringLiteral("HelpMenu"));
  _pHelp = new ZEMDeskHelpMenu(this, help, this);

  QToolBar* bar = addToolBar(T("Menu.Tools", "&Tools").remove(u'&'));
  bar->setObjectName(QStringLiteral("MainToolBar"));
  bar->addAction(open);
  bar->addAction(_pSelectUnder);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  _pReasons = new ZEMDeskMatchReasons(_pContext.get(), statusBar(), _pTree, _pProperties, this);
  statusBar()->addPermanentWidget(_pCount);
  _pSearch = new ZEMDeskSearchStatus(statusBar(), view, [this] { return hostContext(); }, this);
  _pProgress = std::make_unique<ZEMQtProgressSink>(this);
  // Starts the calls to OnPropertyChanged, OnShownHidden and OnDestroyed below; the destructor
  // ends them.
  ZEMVidObserver::Attach(this);
  setAcceptDrops(true);
  resize(720, 760);
  resizeDocks({_pProperties}, {220}, Qt::Vertical);
  // Must follow the making of the docks and the toolbar, because restoreState finds them by object
  // name. The sizes set just above stay in force when nothing was saved.
  restoreLayout();
  updateActions();
  updateStatus();
}

// After a normal close shutdownHost has run already and returns at once; the call here covers a
// window destroyed without being closed.
ZEMDeskMainWindow::~ZEMDeskMainWindow() {
  // Still observing while the host goes: the panel's count label says it is destroyed.
  shutdownHost();
  ZEMVidObserver::Detach(this);
  _pProgress.reset();
}

// Runs once, since _pContext is tested at the start and reset at the end. The order matters: the
// command stops before its structure goes, delayed destructions run while the context lives, the
// tree lets go of the navigation box before Shutdown, and the former context is current again
// before this one is deleted.
void ZEMDeskMainWindow::shutdownHost() {
  if (!_pContext) return;
  stopRecording();
  _pReasons->stop();
  // The running command ends while the structure it searched is still there.
  if (ZEMCommandEngine* engine = _pContext->GetEngine()) engine->Interrupt();
  ZEMDelayedDestruction::Run();
  closeStructure();
  _pTree->setNavigBox(nullptr);
  _pContext->Shutdown();
  ZEMHostContext::SetCurrent(_pPreviousContext);
  _pContext.reset();
}

void ZEMDeskMainWindow::saveLayout() {
  auto settings = Settings();
  settings->setValue(QStringLiteral("geometry"), saveGeometry());
  settings->setValue(QStringLiteral("windowState"), saveState());
  settings->setValue(QStringLiteral("panelPlaces"), _pFrontEnd->places());
}

// Each value may be missing, as on a first start: geometry and window state are then left alone,
// and the panel places become an empty map.
void ZEMDeskMainWindow::restoreLayout() {
  auto settings = Settings();
  if (settings->contains(QStringLiteral("geometry"))) restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
  if (settings->contains(QStringLiteral("windowState"))) restoreState(settings->value(QStringLiteral("windowState")).toByteArray());
  _pFrontEnd->setPlaces(settings->value(QStringLiteral("panelPlaces")).toMap());
}

void ZEMDeskMainWindow::closeEvent(QCloseEvent* event) {
  // The layout is taken before shutdownHost, so it describes the window as the user left it and
  // not one whose command was just interrupted.
  saveLayout();
  shutdownHost();
  QMainWindow::closeEvent(event);
}

// A library that fails to load does not stop the others. The messages come back one a line, and
// the result is empty when none failed.
QString ZEMDeskMainWindow::LoadModules() {
  QStringList problems;
  for (const ZEMUnicodeString& library : ZEMModuleLoader::FindLibraries(ZEMModuleLoader::GetSearchPath())) {
    ZEMUnicodeString message;
    if (FAILED(ZEMModuleLoader::Load(library, &message))) problems << message.Qt();
  }
  return problems.join(u'\n');
}

// Lets go of the structure from its users down to its source: the view's actions and the running
// command first, then the selection, the tree's root and the editor's contents, and the session
// last. It also works with no structure open, so openStructure can call it without asking.
void ZEMDeskMainWindow::closeStructure() {
  if (!_pContext) return;
  _pView->stop();
  if (ZEMCommandEngine* engine = _pContext->GetEngine()) engine->Interrupt();
  ZEMDelayedDestruction::Run();
  if (ZEMCSO* cso = _pContext->GetCSO()) cso->Empty();
  if (ZEMNavigController* controller = _pContext->GetNavigController()) controller->SetRoot(nullptr);
  if (ZEMFrmEditor* editor = _pContext->GetEditor()) editor->SetEditedContents(nullptr);
  // The notifier goes before the session is closed, so that it does not watch a descriptor that is
  // no longer open.
  _pNotices.reset();
  _Listens = false;
  if (_pListenAgain) _pListenAgain->stop();
  if (_pSession) {
    // The handler and the window are taken off first, so that closing the session does not call
    // back into a window that has already let go of the structure.
    _pSession->SetChildrenChangedHandler(nullptr);
    _pSession->SetWindow(nullptr);
    _pSession->Close();
    _pSession->Release();
    _pSession = nullptr;
  }
  _Document.clear();
  _Path.clear();
  // An empty path ends the watch and also drops a change of the old file that was still waiting to
  // be reported.
  _pWatcher->watch(QString());
  _pReloadBar->hide();
  _Structure.clear();
  setWindowTitle(T("Window.Title", "Select Under"));
  updateStatus();
}

// Failures fall into two kinds. A failed read returns before anything is touched; a failed
// MakeCurrent or ShowInWindow comes after closeStructure, so the window is then left with no
// structure open. The warnings and the canceled flag are set anew by each call and describe the
// last read.
bool ZEMDeskMainWindow::openStructure(const QString& path, QString& oError, const QString& structure) {
  // The new file is read completely first: a file that cannot be read leaves the structure
  // shown, its selection and the running command as they were. The session reports its
  // progress to the window's sink (status-bar bar, wait cursor, a dialog when it lasts).
  ZEMPLMSession* session = nullptr;
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  ZEMPLMStructureFile::Options options;
  options.Structure = structure;
  const HRESULT rc = ZEMPLMSession::Read(path, options, session, error, &warnings);
  _Warnings.clear();
  for (const std::string& warning : warnings) _Warnings << QString::fromStdString(warning);
  // E_ABORT marks a read the user stopped; openOrReport then leaves out its message box.
  _Canceled = rc == E_ABORT;
  if (FAILED(rc) || !session) {
    oError = error.Qt();
    return false;
  }
  // The old session has to go before MakeCurrent, which fails while another structure is open.
  closeStructure();
  if (FAILED(session->MakeCurrent())) {
    // The session is not yet in _pSession, so closeStructure would not release it; its reference
    // is given back here.
    session->Release();
    oError = ZEMPLMRepositoryFactory::Displayed(path) + QStringLiteral(": another structure is still open");
    return false;
  }
  // From here on closeStructure closes and releases the session, also on the failure just below.
  _pSession = session;
  if (FAILED(_pSession->ShowInWindow(_pContext->GetCurrentWindow(), _pContext->GetEditor()))) {
    oError = ZEMPLMRepositoryFactory::Displayed(path) + QStringLiteral(": the structure cannot be shown");
    closeStructure();
    return false;
  }
  // A branch read later that cannot be read (a damaged file) shows no children: say why,
  // without a modal box, since the tree may be asking in the middle of its own work.
  _pSession->SetReadFailedHandler([this](const ZEMUnicodeString& message) {
    statusBar()->showMessage(message.Qt());
    auto* box = new QMessageBox(QMessageBox::Warning, T("Read.Failed.Title", "Read"), message.Qt(), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
  });
  // Follows the showing of the structure, because the columns depend on the dictionary of the one
  // now open.
  _pColumns->applyDefaults();
  const bool server = ZEMPLMRepositoryFactory::IsServerLocation(path);
  // A file's path is made absolute, so that a later reload finds it even if the working folder has
  // changed.
  _Path = server ? path : QFileInfo(path).absoluteFilePath();
  _Structure = structure;
  // A server tells of a replaced structure itself (below); a file is watched.
  _pWatcher->watch(server ? QString() : _Path);
  _Document = _pSession->GetDocumentLabel().Qt();
  if (_Document.isEmpty()) _Document = QFileInfo(path).fileName();
  setWindowTitle(T1("Window.TitleWithDocument", "%1 - Select Under", _Document));
  // A server's URI is remembered without its password (libpq then finds it in PGPASSWORD
  // or ~/.pgpass), with the structure chosen.
  addRecent(server ? ZEMPLMRepositoryFactory::Displayed(path) : _Path);
  // The key is built from the displayed address, percent-encoded because QSettings takes a slash
  // in a key for a group separator. fillRecentMenu builds the same key from the recent entry, so
  // both must change together.
  if (server && !structure.isEmpty())
    Settings()->setValue(QStringLiteral("recentStructures/") + QString::fromLatin1(QUrl::toPercentEncoding(documentPath())),
                         structure);
  // A negative number means that there is no socket to listen on. _Listens then stays false, and
  // armNotices sets up neither a notifier nor a retry.
  _Listens = _pSession->ChangeSocket() >= 0;
  armNotices();
  updateActions();
  updateStatus();
  return true;
}

// Returns true whenever the structure was opened, with warnings or without. With toStandardError
// the error or the warnings are printed in addition to the boxes, not in their place.
bool ZEMDeskMainWindow::openOrReport(const QString& path, bool toStandardError) {
  QString error;
  if (openStructure(path, error)) {
    if (_Warnings.isEmpty()) return true;
    if (toStandardError)
      for (const QString& warning : _Warnings) std::fprintf(stderr, "%s\n", warning.toUtf8().constData());
    // The list of an earlier file gives way to this one's.
    if (auto* earlier = findChild<QMessageBox*>(QStringLiteral("OpenWarnings"))) {
      // The name is taken away before closing because a box that deletes itself goes only later;
      // until then a search by name could still find it instead of the new one.
      earlier->setObjectName(QString());
      earlier->close();
    }
    const QString count = QString::number(_Warnings.size());
    statusBar()->showMessage(T1("Open.Warnings.Status", "Read with %1 warning(s)", count));
    // Not modal: the structure is open and usable while the list is read.
    auto* box = new QMessageBox(QMessageBox::Information, T("Open.Warnings.Title", "Open"),
                                T1("Open.Warnings.Text", "The file was read with %1 warning(s):", count) +
                                    QStringLiteral("\n\n") + _Warnings.mid(0, 10).join(u'\n'),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("OpenWarnings"));
    // The text holds the first ten warnings: with 12, the box lists 10 and its details hold all
    // 12.
    if (_Warnings.size() > 10) box->setDetailedText(_Warnings.join(u'\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return true;
  }
  if (toStandardError) std::fprintf(stderr, "%s\n", error.toUtf8().constData());
  // The user stopped it: the structure shown stays, and nothing needs answering.
  if (_Canceled) {
    statusBar()->showMessage(error, 5000);
    return false;
  }
  QMessageBox box(QMessageBox::Warning, T("Open.Failed.Title", "Open"), error, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("OpenFailed"));
  box.exec();
  return false;
}

// Works once a module has registered the class, as the command is made by name. E_FAIL means that
// the class is unknown or no object could be made, E_NOINTERFACE that the object is no state
// command.
HRESULT ZEMDeskMainWindow::startSelectUnder() {
  if (!ZEMFillDictionary::Lookup(CommandClass)) return E_FAIL;
  return ZEMQtUserAction::Run(ZEMQtUserAction::Make("start", {ZEMQtUserAction::Text(CommandClass)}), [this] {
    ZEMBaseUnknown* made = ZEMFillDictionary::CreateByName(CommandClass);
    if (!made) return E_FAIL;
    ZEMStateCommand* command = ZEMQueryInterface<ZEMStateCommand>(made);
    // The query added a reference of its own, so the one from CreateByName is given back at once.
    // If the query failed, this release lets the object go.
    made->Release();
    if (!command) return E_NOINTERFACE;
    // The engine takes over the one reference left.
    return _pContext->GetEngine()->StartCommand(command);
  });
}

// Both the file watcher's and the server's news end here. The search report is marked stale and
// the bar offers Reload; nothing is reloaded unasked, since opening again interrupts the running
// command and empties the selection.
void ZEMDeskMainWindow::StructureChanged(const QString& why) {
  if (ZEMFrmEditor* editor = _pContext ? _pContext->GetEditor() : nullptr)
    if (ZEMFrmSearchReport* report = editor->GetSearchReport()) report->MarkStale();
  _pReloadText->setText(why);
  _pReloadBar->show();
  statusBar()->showMessage(why);
  updateActions();
  updateStatus();
}

// Asks for the bar's own state: isVisible would also be false whenever the window itself is not
// shown.
bool ZEMDeskMainWindow::isReloadOffered() const { return !_pReloadBar->isHidden(); }

// Captures the expanded and selected nodes, opens the same source again and then restores them,
// counting those not found. When the read fails or is stopped, the old structure is still there
// with its state, so nothing has to be put back.
bool ZEMDeskMainWindow::reload(QString& oError) {
  if (_Path.isEmpty()) {
    oError = T("Reload.NoFile", "No structure was opened from a file.");
    return false;
  }
  const ZEMDeskTreeState state = ZEMDeskTreeState::Capture(_pContext.get());
  // Copies are needed here: openStructure takes both by reference, and closeStructure clears the
  // members while the arguments are still in use.
  const QString path = _Path, structure = _Structure;
  if (!openStructure(path, oError, structure)) return false;
  const int lost = state.Restore(_pContext.get());
  statusBar()->showMessage(lost == 0 ? T("Reload.Done", "Reloaded")
                                     : T1("Reload.DoneLost", "Reloaded; %1 expanded or selected node(s) no longer exist",
                                          QString::number(lost)),
                           5000);
  updateStatus();
  return true;
}

// Opens the source again without keeping expansions or selection, since recording and replay both
// start from a fresh structure. With nothing open it succeeds, so a recording can begin in an
// empty window; replaySession tests for that case itself beforehand.
bool ZEMDeskMainWindow::restartFromFile(QString& oError) {
  if (_Path.isEmpty()) return true;
  const QString path = _Path, structure = _Structure;
  return openStructure(path, oError, structure);
}

// For showing and for settings keys; opening again uses _Path itself.
QString ZEMDeskMainWindow::documentPath() const { return ZEMPLMRepositoryFactory::Displayed(_Path); }

// Called when the socket has something to read and when the retry timer runs out. The socket may
// be another one after TakeChange, so the notifier is renewed whether or not the structure was
// replaced.
void ZEMDeskMainWindow::onStructureNotice() {
  if (!_pSession || !_Listens) return;
  const bool replaced = _pSession->TakeChange();
  armNotices();
  if (replaced) StructureChanged(T("Structure.Replaced", "The structure was replaced on the server"));
}

void ZEMDeskMainWindow::armNotices() {
  // A lost listening connection is replaced with a new socket (at times of the same number):
  // the notifier is made anew each time, never left on a socket that was closed.
  if (_pNotices) {
    _pNotices->setEnabled(false);
    // Deleted later and not at once, because this can run inside the notifier's own activated
    // signal, by way of onStructureNotice.
    _pNotices.release()->deleteLater();
  }
  // Gives -1 without a session or when listening was not set up; a negative number while _Listens
  // is true leads to the retry below.
  const int socket = _pSession && _Listens ? _pSession->ChangeSocket() : -1;
  if (socket >= 0) {
    _pNotices = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(_pNotices.get(), &QSocketNotifier::activated, this, &ZEMDeskMainWindow::onStructureNotice);
    if (_pListenAgain) _pListenAgain->stop();
    return;
  }
  if (!_Listens) return;
  // The server is away: ask again in a while whether it listens once more.
  if (!_pListenAgain) {
    _pListenAgain = new QTimer(this);
    _pListenAgain->setSingleShot(true);
    _pListenAgain->setInterval(ListenAgainMs);
    connect(_pListenAgain, &QTimer::timeout, this, &ZEMDeskMainWindow::onStructureNotice);
  }
  // The timer fires once. onStructureNotice then comes back here, which starts it again for as
  // long as there is no socket, or sets up the notifier and stops it.
  _pListenAgain->start();
}

void ZEMDeskMainWindow::onOpenRepository() {
  bool ok = false;
  const QString uri = QInputDialog::getText(this, T("OpenRepository.Title", "Open Repository"),
                                            T("OpenRepository.Uri", "Server URI (postgresql://user@host/database):"),
                                            QLineEdit::Normal, QStringLiteral("postgresql://"), &ok)
                          .trimmed();
  // Cancel and an empty address both end quietly, without a message.
  if (!ok || uri.isEmpty()) return;
  std::vector<std::string> names;
  ZEMUnicodeString error;
  if (!ZEMPLMRepositoryFactory::ListStructures(uri, names, error)) {
    QMessageBox::warning(this, T("Open.Failed.Title", "Open"), error.Qt());
    return;
  }
  QString structure;
  // The user is asked only when there is a choice. With a single structure, or none listed, the
  // name stays empty and openStructure is called without one.
  if (names.size() > 1) {
    QStringList items;
    for (const std::string& name : names) items << QString::fromStdString(name);
    structure = QInputDialog::getItem(this, T("OpenRepository.Title", "Open Repository"),
                                      T("OpenRepository.Structure", "Structure:"), items, 0, false, &ok);
    if (!ok) return;
  }
  QString why;
  if (!openStructure(uri, why, structure))
    QMessageBox::warning(this, T("Open.Failed.Title", "Open"), why);
}

// Finishes a recording that is still running, opens the source again and only then starts the
// capture, so that the opening is not part of the record. If the file for the record cannot be
// started, the structure has already been opened afresh.
bool ZEMDeskMainWindow::startRecording(const QString& path, QString& oError) {
  stopRecording();
  // The record starts where its replay will: no command running and the structure as its
  // file has it.
  if (!restartFromFile(oError)) return false;
  ZEMUnicodeString error;
  ZEMRecord* record = ZEMRecord::StartCapture(path.toUtf8().constData(), error);
  if (!record) {
    oError = error.Qt();
    return false;
  }
  ZEMRecord::SetMain(record);
  // The main record is held through SetMain from here on, so the local reference is given back.
  record->Release();
  statusBar()->showMessage(T("Record.Started", "Recording the session"));
  updateActions();
  return true;
}

// Does nothing unless the main record is a capture, so it can be called ahead of each start,
// replay and shutdown without a test.
void ZEMDeskMainWindow::stopRecording() {
  ZEMRecord* record = ZEMRecord::GetMain();
  if (!record || !record->IsCapture()) return;
  // Finished before it is taken off as the main record, since that may drop the last reference to
  // it.
  record->Finish();
  ZEMRecord::SetMain(nullptr);
  statusBar()->clearMessage();
  updateActions();
}

bool ZEMDeskMainWindow::replaySession(const QString& path, QString& oError) {
  stopRecording();
  ZEMUnicodeString error;
  // Adopt takes over the returned reference, so the record is released on every way out. It is
  // read before the structure is opened again: a record that cannot be read leaves the window's
  // state alone.
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.toUtf8().constData(), error));
  if (!record) {
    oError = error.Qt();
    return false;
  }
  // A record plays the user on a structure as it was opened: whatever was done since (a
  // running command, its panel, expansions, completions, the selection) is let go first, so
  // the same record selects the same every time.
  if (_Path.isEmpty()) {
    oError = T("Replay.NoStructure", "Open the product structure the session was recorded on, then replay it.");
    return false;
  }
  if (!restartFromFile(oError)) return false;
  // The driver answers the message windows the record answers, while it plays.
  ZEMAutoDriver driver(_pContext.get());
  const HRESULT rc = driver.Replay(record);
  if (FAILED(rc)) {
    oError = driver.GetLastError().Qt();
    return false;
  }
  statusBar()->showMessage(T("Replay.Done", "Session replayed"), 5000);
  return true;
}

QString ZEMDeskMainWindow::openFilter() {
  return T("Open.Filter", "Product structures (*.db *.json *.stp *.step *.csv);;All files (*)");
}

bool ZEMDeskMainWindow::exportSelection(const QString& path, QString& oError) {
  const ZEMDeskExport::Table table = ZEMDeskExport::Collect(_pContext.get(), *_pTree->treeModel());
  // The file name picks the format: parts.json is written as JSON, parts.txt as CSV.
  return ZEMDeskExport::Write(path, ZEMDeskExport::FormatOf(path), table, oError);
}

void ZEMDeskMainWindow::onExportSelection() {
  QString chosen;
  const QString path = QFileDialog::getSaveFileName(this, T("Export.Title", "Export Selection"),
                                                    QStringLiteral("selection.csv"),
                                                    T("Export.Filter", "CSV files (*.csv);;JSON files (*.json)"), &chosen);
  if (path.isEmpty()) return;
  QString error;
  if (!exportSelection(path, error)) QMessageBox::warning(this, T("Export.Failed.Title", "Export Selection"), error);
}

void ZEMDeskMainWindow::onOpen() {
  const QString path =
      QFileDialog::getOpenFileName(this, T("Open.Title", "Open Product Structure"), QString(), openFilter());
  if (path.isEmpty()) return;
  openOrReport(path, false);
}

void ZEMDeskMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag left unaccepted is refused by Qt, and its drop does not reach dropEvent.
  if (DroppedFile(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
}

void ZEMDeskMainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Opened once the drop has returned: a message box must not hold the drag source waiting.
  QMetaObject::invokeMethod(this, [this, path] { openOrReport(path, false); }, Qt::QueuedConnection);
}

void ZEMDeskMainWindow::onRecord() {
  const QString path = QFileDialog::getSaveFileName(this, T("Record.Title", "Record Session"), QStringLiteral("session.surec"),
                                                    T("Record.Filter", "Session records (*.surec)"));
  if (path.isEmpty()) return;
  QString error;
  if (!startRecording(path, error)) QMessageBox::warning(this, T("Record.Failed.Title", "Record Session"), error);
}

void ZEMDeskMainWindow::onReplay() {
  const QString path = QFileDialog::getOpenFileName(this, T("Replay.Title", "Replay Session"), QString(),
                                                    T("Record.Filter", "Session records (*.surec)"));
  if (path.isEmpty()) return;
  QString error;
  if (!replaySession(path, error)) QMessageBox::warning(this, T("Replay.Failed.Title", "Replay Session"), error);
}

void ZEMDeskMainWindow::addRecent(const QString& path) {
  auto settings = Settings();
  QStringList files = settings->value(QStringLiteral("recentFiles")).toStringList();
  // Removing the path first moves a repeated one to the front instead of listing it twice. With 8
  // places, a ninth path pushes out the one used longest ago.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kRecentCount) files.removeLast();
  settings->setValue(QStringLiteral("recentFiles"), files);
}

void ZEMDeskMainWindow::fillRecentMenu() {
  _pRecentMenu->clear();
  const QStringList files = Settings()->value(QStringLiteral("recentFiles")).toStringList();
  for (const QString& f : files) {
    // A server entry opens with the structure remembered for its address and shows both, as in
    // "name (address)"; a file entry shows the bare file name and keeps the full path for the tool
    // tip.
    if (ZEMPLMRepositoryFactory::IsServerLocation(f)) {
      const QString structure =
          Settings()->value(QStringLiteral("recentStructures/") + QString::fromLatin1(QUrl::toPercentEncoding(f))).toString();
      _pRecentMenu->addAction(structure.isEmpty() ? f : structure + QStringLiteral(" (") + f + QStringLiteral(")"), this,
                              [this, f, structure] {
                                QString error;
                                if (!openStructure(f, error, structure))
                                  QMessageBox::warning(this, T("Open.Failed.Title", "Open"), error);
                              })
          ->setToolTip(f);
      continue;
    }
    _pRecentMenu->addAction(QFileInfo(f).fileName(), this, [this, f] { openOrReport(f, false); })->setToolTip(f);
  }
  if (files.isEmpty()) return;
  _pRecentMenu->addSeparator();
  _pRecentMenu->addAction(T("Action.ClearRecent", "Clear Recent Files"), this,
                          [] { Settings()->remove(QStringLiteral("recentFiles")); });
}

void ZEMDeskMainWindow::updateActions() {
  const bool registered = ZEMFillDictionary::Lookup(CommandClass) != nullptr;
  _pSelectUnder->setEnabled(registered);
  _pSelectUnder->setToolTip(registered ? T("Action.SelectUnder.Tip", "Select the objects below the picked nodes")
                                       : T("Action.SelectUnder.Missing", "The Select Under module is not loaded"));
  ZEMRecord* record = ZEMRecord::GetMain();
  // After this one of the two recording entries is enabled and the other is not. A main record
  // that is no capture counts as not recording.
  const bool capturing = record && record->IsCapture();
  _pRecord->setEnabled(!capturing);
  _pStopRecord->setEnabled(capturing);
  _pReload->setEnabled(!_Path.isEmpty());
}

QString ZEMDeskMainWindow::statusText() const { return _pCount->text(); }

void ZEMDeskMainWindow::updateStatus() {
  // Made late in the constructor, after the tree's selection signal was connected to this method,
  // hence the test.
  if (_pSearch) _pSearch->update();
  // The panel's count while it shows one; else the size of the current selection.
  if (auto* label = dynamic_cast<ZEMVidGPLabel*>(_pCountLabel))
    if (label->IsShown() && !label->GetText().Qt().isEmpty()) {
      _pCount->setText(label->GetText().Qt());
      return;
    }
  // Reached when there is no count label, or it is hidden or has no text. After shutdownHost both
  // context and session are gone, and the text for no open structure is shown.
  ZEMCSO* cso = _pContext ? _pContext->GetCSO() : nullptr;
  if (!_pSession)
    _pCount->setText(T("Status.NoDocument", "No structure open: File > Open"));
  else
    _pCount->setText(ZEMMsgCatalog::BuildCountMessage("ZEMDeskHost", "Status.Selected", cso ? cso->GetSize() : 0,
                                                      ZEMUnicodeString("%1 object selected"),
                                                      ZEMUnicodeString("%1 objects selected"))
                         .Qt());
}

// Calls come for other widgets and properties too, so the count label is picked out by its name
// and by a change of its text. Its pointer is kept for updateStatus until OnDestroyed clears it.
void ZEMDeskMainWindow::OnPropertyChanged(ZEMVidWidget* widget, const char* property) {
  if (qstrcmp(property, ZEMVidProperty::Text) != 0 || qstrcmp(widget->GetName(), "Id_Count") != 0) return;
  _pCountLabel = widget;
  updateStatus();
}

void ZEMDeskMainWindow::OnShownHidden(ZEMVidWidget* widget, bool) {
  if (qstrcmp(widget->GetName(), "SelectUnder_MainPanel") == 0) _pReasons->refresh();
  // Showing or hiding another widget, such as the panel around it, can change whether the label is
  // shown, so the status is made again for any widget once a label is known.
  if (_pCountLabel) updateStatus();
  if (qstrcmp(widget->GetName(), "Id_Count") == 0) {
    _pCountLabel = widget;
    updateStatus();
  }
}

void ZEMDeskMainWindow::OnDestroyed(ZEMVidWidget* widget) {
  // The pointer is compared and dropped before updateStatus runs, which would otherwise read a
  // widget that is being destroyed.
  if (widget != _pCountLabel) return;
  _pCountLabel = nullptr;
  updateStatus();
}

// Paints this window and its visible tool windows into one picture, placed as on the screen.
// Screen positions become picture positions by taking away the top left corner of area, the
// rectangle around all of the windows.
QImage ZEMDeskMainWindow::grabWithToolWindows() {
  // This window is first in the list, so the tool windows are painted over it.
  QList<QWidget*> windows{this};
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && (qobject_cast<ZEMQtDialogWindow*>(w) || w->inherits("ZEMQtCalendarWindow")))
      windows << w;
  // Without a window manager (offscreen, a bare X server) the windows have no frame: the
  // picture draws a plain title bar over each, as a desktop shows them.
  const int bar = fontMetrics().height() + 10;
  auto outer = [bar](QWidget* w) {
    // Equal frame and content rectangles mean that the window has no frame, and room for a bar is
    // added on top: with a bar of 26, content starting at y 100 gets an outer rectangle starting
    // at 74.
    return w->frameGeometry() == w->geometry() ? w->geometry().adjusted(0, -bar, 0, 0) : w->frameGeometry();
  };
  QRect area;
  for (QWidget* w : windows) area |= outer(w);
  // The margin of 12 leaves room for the shadow, which reaches 6 beyond a frame at the sides and 8
  // below it.
  area.adjust(-12, -12, 12, 12);
  QImage image(area.size(), QImage::Format_ARGB32);
  image.fill(QColor(0x3c, 0x3f, 0x44));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (QWidget* w : windows) {
    const QRect frame = outer(w).translated(-area.topLeft());
    const QPoint at = w->geometry().topLeft() - area.topLeft();
    // A soft shadow, then the title bar with the title and a close mark.
    for (int i = 1; i <= 6; ++i) {
      painter.setPen(Qt::NoPen);
      // The alpha falls from 60 for the innermost layer to 10 for the outermost, so the shadow
      // fades with distance from the frame.
      painter.setBrush(QColor(0, 0, 0, 10 * (7 - i)));
      painter.drawRoundedRect(frame.adjusted(-i, -i + 2, i, i + 2), 6, 6);
    }
    // True for the room added by outer and also for a real title bar, which grab does not include;
    // in both cases the bar is drawn here.
    if (frame.top() < at.y()) {
      const QRect title(frame.left(), frame.top(), frame.width(), at.y() - frame.top());
      const bool main = w == this;
      painter.setBrush(main ? QColor(0xd6, 0xda, 0xe0) : QColor(0xe6, 0xe8, 0xeb));
      painter.drawRect(title);
      QFont font = painter.font();
      font.setBold(true);
      painter.setFont(font);
      painter.setPen(QColor(0x30, 0x33, 0x38));
      painter.drawText(title.adjusted(12, 0, -36, 0), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
      const QPoint c(title.right() - title.height() / 2 - 2, title.center().y());
      // Integer division: a bar 26 high gives 5, so the cross spans 10 each way. The title text
      // stops 36 short of the right edge to keep clear of it.
      const int r = title.height() / 5;
      painter.setPen(QPen(QColor(0x50, 0x54, 0x5a), 1.6));
      painter.drawLine(c + QPoint(-r, -r), c + QPoint(r, r));
      painter.drawLine(c + QPoint(-r, r), c + QPoint(r, -r));
    }
    // grab renders the widget itself and not the screen, so a window covered by another still
    // comes out whole.
    painter.drawPixmap(at, w->grab());
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.setBrush(Qt::NoBrush);
    // With a pen one wide, drawRect covers one pixel more than the rectangle's width and height,
    // so it is made smaller to keep the outline inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
  }
  return image;
}

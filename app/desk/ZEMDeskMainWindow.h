#pragma once
// The desktop host's main window. It owns the host context (current while the window lives),
// shows the current window's navigation tree, opens product structures (repositories, JSON,
// STEP and CSV files; from File > Open, Open Recent or a file dropped on the window) as the
// PLM session, starts the "Select Under" command from the class
// dictionary, and records and replays sessions. Every host window a command shows opens
// beside it through the Qt front-end. It watches the open file: when it changes on disk the
// search's count goes out of date and a bar offers Reload, which reads it again and keeps
// what the user expanded and selected.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "host/base/ZEMResult.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/ui/ZEMVidObserver.h"

class QAction;
class QLabel;
class QMenu;
class QSocketNotifier;
class QTimer;
class ZEMDeskColumnChooser;
class ZEMDeskEditActions;
class ZEMDeskFileWatcher;
class ZEMDeskFilterBox;
class ZEMDeskHelpMenu;
class ZEMDeskMatchReasons;
class ZEMDeskPropertiesDock;
class ZEMDeskSearchStatus;
class ZEMDeskViewActions;
class ZEMHostContext;
class ZEMPLMSession;
class ZEMQtFrontEnd;
class ZEMQtProgressSink;
class ZEMQtTreeView;
class ZEMRecord;

class ZEMDeskMainWindow : public QMainWindow, public ZEMVidObserver {
  Q_OBJECT
 public:
  static constexpr const char* CommandClass = "ZEMUNISelectUnderCmd";
  // How long the window waits before it asks a server that went away to listen again.
  static constexpr int ListenAgainMs = 1000;

  ZEMDeskMainWindow();
  ~ZEMDeskMainWindow() override;

  // Loads the module libraries of the module search path; the messages of those that
  // failed, one per line (empty when all loaded).
  static QString LoadModules();

  // Opens a structure in place of the one shown. The file is read completely before the
  // shown structure is closed: false, with a message in oError, when it cannot be read, and
  // the shown structure stays.
  // `path` may be a server's URI; `structure` then chooses among its structures (empty: the
  // only one).
  bool openStructure(const QString& path, QString& oError, const QString& structure = {});
  // openStructure, with a failure shown in a message box (named "OpenFailed"; a read the user
  // canceled only in the status bar) and, when
  // asked, written to standard error as well (a file given on the command line). Warnings of
  // a file read with them are shown once: counted in the status bar, listed in a message box
  // (named "OpenWarnings") that does not block, and on standard error when asked.
  bool openOrReport(const QString& path, bool toStandardError);
  // The warnings of the last file read (a CSV file's), each "FILE:LINE: warning: PROBLEM".
  const QStringList& lastWarnings() const { return _Warnings; }
  // The filter of File > Open: every format a structure can be read from, then all files.
  static QString openFilter();
  // The file of the structure shown (absolute), or empty; a server's URI without its password.
  QString documentPath() const;
  // The structure shown changed at its source (its file on disk, its repository): the
  // search's count goes out of date and Reload is offered, saying `why`. Nothing is read.
  void StructureChanged(const QString& why);
  // Reads the structure shown again from its file, keeping the expanded nodes and the
  // selection where their label paths still exist (ZEMDeskTreeState); the running command
  // ends, as on any open. False with a message when it cannot be read (the shown one stays).
  bool reload(QString& oError);
  // True while Reload is offered for a change not read yet.
  bool isReloadOffered() const;
  // Starts the command through the class dictionary. S_OK when it runs.
  HRESULT startSelectUnder();
  // Replays a session record on the structure shown, read again from its file first: the
  // running command ends and the tree is as the file has it. False with a message when no
  // structure is shown, when it cannot be read again, or with the recorder's message when
  // the replay stopped early.
  bool replaySession(const QString& path, QString& oError);
  // Starts recording, from the same state a replay starts from (the structure shown is read
  // again from its file). False with a message when it cannot.
  bool startRecording(const QString& path, QString& oError);
  void stopRecording();
  // Writes the current selection with the shown columns to `path`: JSON for a ".json" file,
  // else CSV (ZEMDeskExport). False with a message when it cannot be written.
  bool exportSelection(const QString& path, QString& oError);

  ZEMHostContext* hostContext() const { return _pContext.get(); }
  ZEMQtTreeView* treeView() const { return _pTree; }
  ZEMQtFrontEnd* frontEnd() const { return _pFrontEnd; }
  ZEMQtProgressSink* progress() const { return _pProgress.get(); }
  ZEMDeskColumnChooser* columnChooser() const { return _pColumns; }
  ZEMDeskFilterBox* filterBox() const { return _pFilter; }
  ZEMDeskPropertiesDock* propertiesDock() const { return _pProperties; }
  ZEMDeskEditActions* editActions() const { return _pEdit; }
  ZEMDeskViewActions* viewActions() const { return _pView; }
  ZEMDeskHelpMenu* helpMenu() const { return _pHelp; }
  ZEMDeskMatchReasons* matchReasons() const { return _pReasons; }
  ZEMDeskSearchStatus* searchStatus() const { return _pSearch; }
  ZEMDeskFileWatcher* fileWatcher() const { return _pWatcher; }
  QAction* reloadAction() const { return _pReload; }
  QWidget* reloadBar() const { return _pReloadBar; }
  QAction* selectUnderAction() const { return _pSelectUnder; }
  QString statusText() const;
  // The main window with the shown host windows over it, placed as on the screen.
  QImage grabWithToolWindows();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A file dropped on the window is opened as File > Open opens it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void onOpen();
  void onOpenRepository();
  void onStructureNotice();
  void onExportSelection();
  void onRecord();
  void onReplay();
  void updateActions();
  void updateStatus();

 private:
  // Waits on the session's change socket as it is now (a new one after a lost connection),
  // or tries again later while there is none.
  void armNotices();
  void OnPropertyChanged(ZEMVidWidget* widget, const char* property) override;
  void OnLinesChanged(ZEMVidWidget*) override {}
  void OnShownHidden(ZEMVidWidget* widget, bool visible) override;
  void OnDestroyed(ZEMVidWidget* widget) override;

  void closeStructure();
  // The window's size, place and docks, kept in the settings.
  void saveLayout();
  void restoreLayout();
  // Reads the structure shown again from its file (nothing to do without one).
  bool restartFromFile(QString& oError);
  void shutdownHost();
  void addRecent(const QString& path);
  void fillRecentMenu();

  std::unique_ptr<ZEMHostContext> _pContext;
  ZEMHostContext* _pPreviousContext = nullptr;
  ZEMPLMSession* _pSession = nullptr;  // counted: the open structure, or null
  ZEMVidWidget* _pCountLabel = nullptr;  // borrowed: the panel's "Id_Count", while it lives
  ZEMQtTreeView* _pTree;         // Qt children of this window
  ZEMQtFrontEnd* _pFrontEnd;
  QAction* _pSelectUnder;
  QAction* _pRecord;
  QAction* _pStopRecord;
  QMenu* _pRecentMenu;
  QLabel* _pCount;
  // The browser's pieces around the tree (Qt children of this window).
  ZEMDeskColumnChooser* _pColumns;
  ZEMDeskFilterBox* _pFilter;
  ZEMDeskPropertiesDock* _pProperties;
  ZEMDeskEditActions* _pEdit;
  ZEMDeskViewActions* _pView;
  ZEMDeskHelpMenu* _pHelp;
  ZEMDeskMatchReasons* _pReasons;
  ZEMDeskSearchStatus* _pSearch = nullptr;
  ZEMDeskFileWatcher* _pWatcher = nullptr;
  QAction* _pReload = nullptr;
  QWidget* _pReloadBar = nullptr;  // the info bar over the tree that offers Reload
  QLabel* _pReloadText = nullptr;
  QString _Document;
  QString _Path;  // the file the shown structure was read from (a URI as given: for reopening only)
  QString _Structure;  // the structure's name on a server
  std::unique_ptr<QSocketNotifier> _pNotices;  // the session's change socket, while it has one
  bool _Listens = false;             // the session is told of changes (a server's)
  QTimer* _pListenAgain = nullptr;   // while the server is away, to listen again (owned by Qt)
  QStringList _Warnings;  // of the last file read
  bool _Canceled = false;  // the last read was canceled by the user
  std::unique_ptr<ZEMQtProgressSink> _pProgress;  // the host's progress sink while the window lives
};

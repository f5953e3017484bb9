#pragma once
// The desktop host's progress sink: while a host task runs, a busy (or filling) bar in the
// main window's status bar and a wait cursor, both painted before the work goes on; when the
// work lasts longer than the minimum duration, a window-modal progress dialog with the task's
// text and percentage.
//
// The work runs on the UI thread, so every (throttled) update pumps the event loop with user
// input excluded: the windows repaint, but no click reaches the host in the middle of an
// operation. Work made cancelable (ZEMProgress), such as reading a file into a new session,
// gets a Cancel button: while the dialog shows, its input alone is taken (any other input is
// dropped), and Cancel asks the work to stop (ZEMProgress::RequestCancel). Other work cannot
// be stopped half way safely: its dialog has no button.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>

#include "host/sys/ZEMProgress.h"

class QMainWindow;

class ZEMQtProgressSink : public QObject, public ZEMProgress::Sink {
  Q_OBJECT
 public:
  static constexpr int DefaultMinimumDurationMs = 400;

  // Installs itself as the host's progress sink; the destructor puts back the one before.
  // Destroy it before the window (its widgets are Qt children of the window).
  explicit ZEMQtProgressSink(QMainWindow* window);
  ~ZEMQtProgressSink() override;

  void setMinimumDuration(int ms) { _MinimumDuration = ms; }
  // The status-bar bar (a child of the status bar, shown while a task runs).
  QProgressBar* statusBar() const { return _pBar; }
  // The dialog while it is shown, or null.
  QProgressDialog* dialog() const;

  // Shows the busy state at once (bar painted, wait cursor) for work that reports no steps.
  void OnProgressBegin(const ZEMUnicodeString& text, std::int64_t total) override;
  void OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) override;
  void OnProgressEnd() override;

 protected:
  // While the dialog shows, user input reaches it alone.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setValue(QProgressBar* bar, std::int64_t done, std::int64_t total);

  QMainWindow* _pWindow;           // borrowed
  QPointer<QProgressBar> _pBar;    // a Qt child of the status bar
  QPointer<QProgressDialog> _pDialog;  // owned while a task runs (a Qt child of the window)
  QPointer<QProgressBar> _pDialogBar;  // the dialog's
  ZEMProgress::Sink* _pPrevious;        // borrowed
  QElapsedTimer _Started;
  int _MinimumDuration = DefaultMinimumDurationMs;
  bool _Cursor = false;
  bool _InDialogOnly = false;  // the loop is pumped with the dialog's input only
};

#include "host/qt/ZEMQtProgressSink.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>

#include "host/qt/ZEMQtResources.h"

namespace {
constexpr int kScale = 1000;  // bars count in thousandths of the total

QString Capitalised(const ZEMUnicodeString& text) {
  QString t = text.Qt();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}
}  // namespace

ZEMQtProgressSink::ZEMQtProgressSink(QMainWindow* window)
    : _pWindow(window), _pBar(new QProgressBar(window->statusBar())) {
  _pBar->setObjectName(QStringLiteral("ProgressBar"));
  _pBar->setMaximumWidth(160);
  _pBar->setTextVisible(false);
  _pBar->hide();
  window->statusBar()->addPermanentWidget(_pBar);
  _pPrevious = ZEMProgress::SetSink(this);
  qApp->installEventFilter(this);
}

ZEMQtProgressSink::~ZEMQtProgressSink() {
  if (ZEMProgress::GetSink() == this) ZEMProgress::SetSink(_pPrevious);
  OnProgressEnd();
}

QProgressDialog* ZEMQtProgressSink::dialog() const { return _pDialog && _pDialog->isVisible() ? _pDialog : nullptr; }

void ZEMQtProgressSink::setValue(QProgressBar* bar, std::int64_t done, std::int64_t total) {
  if (total <= 0) {
    bar->setRange(0, 0);  // busy
    return;
  }
  bar->setRange(0, kScale);
  bar->setValue(static_cast<int>(std::min<std::int64_t>(done, total) * kScale / total));
}

void ZEMQtProgressSink::OnProgressBegin(const ZEMUnicodeString& text, std::int64_t total) {
  if (!_pBar) return;
  _Started.start();
  setValue(_pBar, 0, total);
  _pBar->setToolTip(Capitalised(text));
  _pBar->show();
  if (!_Cursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _Cursor = true;
  }
  // Painted now: the work that follows gives the loop no chance to.
  QStatusBar* status = _pWindow->statusBar();
  if (QLayout* layout = status->layout()) layout->activate();
  status->repaint();

  delete _pDialog.data();
  // Made now and shown by the updates once the work outlasts the minimum duration. Its own
  // value setter is not used: it pumps every event, user input included.
  _pDialog = new QProgressDialog(Capitalised(text), QString(), 0, 0, _pWindow);
  _pDialog->setObjectName(QStringLiteral("ProgressDialog"));
  _pDialog->setWindowModality(Qt::WindowModal);
  _pDialog->setMinimumDuration(_MinimumDuration);
  // Only work that checks for it can be canceled.
  if (ZEMProgress::IsCancelable())
    _pDialog->setCancelButtonText(ZEMQtResources::Text("ZEMQtFrontEnd", "Progress.Cancel", "Cancel"));
  else
    _pDialog->setCancelButton(nullptr);
  connect(_pDialog, &QProgressDialog::canceled, this, [] { ZEMProgress::RequestCancel(); });
  _pDialog->setAutoClose(false);
  _pDialog->setAutoReset(false);
  _pDialogBar = new QProgressBar(_pDialog);
  _pDialog->setBar(_pDialogBar);
  setValue(_pDialogBar, 0, total);
  _pDialog->hide();
}

void ZEMQtProgressSink::OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) {
  if (!_pDialog) OnProgressBegin(text, total);
  if (!_pDialog || !_pBar) return;
  setValue(_pBar, done, total);
  setValue(_pDialogBar, done, total);
  _pDialog->setLabelText(Capitalised(text));
  if (!_pDialog->isVisible() && _Started.elapsed() >= _MinimumDuration) _pDialog->show();
  // The dialog's own input (its Cancel) is taken while it shows; input to any other widget is
  // dropped, as nothing may start host work from here.
  if (_pDialog->isVisible()) {
    QCoreApplication::sendPostedEvents();
    _InDialogOnly = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    _InDialogOnly = false;
  } else {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

bool ZEMQtProgressSink::eventFilter(QObject* watched, QEvent* event) {
  if (!_InDialogOnly) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::Close: {
      auto* widget = qobject_cast<QWidget*>(watched);
      const bool dialog = widget && _pDialog && (widget == _pDialog || _pDialog->isAncestorOf(widget));
      if (dialog) return false;
      // A window's own input goes nowhere else while the dialog shows.
      if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
      }
      return widget != nullptr;
    }
    default:
      return false;
  }
}

void ZEMQtProgressSink::OnProgressEnd() {
  if (_pDialog) {
    _pDialog->hide();
    delete _pDialog.data();
  }
  if (_pBar) _pBar->hide();
  if (_Cursor) {
    QApplication::restoreOverrideCursor();
    _Cursor = false;
  }
}

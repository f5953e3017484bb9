#include "host/qt/ZEMQtProgressSink.h"

#include <QApplication>
#include <algorithm>
#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>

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
  _pDialog->setCancelButton(nullptr);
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
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

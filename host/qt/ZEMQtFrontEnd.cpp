/*
 * Creates, places and shows a Qt window when the host reports one of its windows as shown, and
 * lends the host a timer for its delayed calls. The constructor attaches the object as a widget
 * observer and installs the wake-up; the destructor undoes both, then deletes the windows.
 * OnShownHidden sorts the notices: message windows are left out, a calendar takes its own path,
 * and other host windows get one dialog each. Positions go round through _Places: the event filter
 * writes them under the window's name, and the next window of that name reads them.
 */
#include "host/qt/ZEMQtFrontEnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "host/dialog/ZEMDelayedCall.h"
#include "host/qt/ZEMQtCalendarWindow.h"
#include "host/qt/ZEMQtDialogWindow.h"
#include "host/qt/ZEMQtMessageBoxRunner.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "host/ui/ZEMVidFraWindow.h"

namespace {
// The front-end whose timer wakes the host's delayed calls: the newest one.
ZEMQtFrontEnd* g_Waker = nullptr;
}  // namespace

ZEMQtFrontEnd::ZEMQtFrontEnd(QWidget* parent)
    : QObject(parent),
      _pParent(parent),
      _pRunner(std::make_unique<ZEMQtMessageBoxRunner>(parent)),
      _pDelayedCalls(new QTimer(this)) {
  ZEMVidObserver::Attach(this);
  _pDelayedCalls->setSingleShot(true);
  _pDelayedCalls->setTimerType(Qt::PreciseTimer);
  connect(_pDelayedCalls, &QTimer::timeout, this, [] { ZEMDelayedCall::RunDue(); });
  g_Waker = this;
  // A negative delay stops the timer. Starting a running single-shot timer replaces its deadline,
  // so one wake-up at most is pending.
  ZEMDelayedCall::SetWakeUp([timer = _pDelayedCalls](int delayMs) {
    if (delayMs < 0)
      timer->stop();
    else
      timer->start(delayMs);
  });
}

ZEMQtFrontEnd::~ZEMQtFrontEnd() {
  // The wake-up holds this object's timer, so it must go before the timer does. If a newer
  // front-end has taken over, its wake-up stays.
  if (g_Waker == this) {
    ZEMDelayedCall::SetWakeUp({});
    g_Waker = nullptr;
  }
  ZEMVidObserver::Detach(this);
  // The windows follow host objects that may outlive the front-end: they go with it.
  for (const QPointer<ZEMQtDialogWindow>& d : _Dialogs) delete d.data();
  delete _pCalendar.data();
}

ZEMQtDialogWindow* ZEMQtFrontEnd::dialogFor(const ZEMVidFraWindow* window) const {
  for (const QPointer<ZEMQtDialogWindow>& d : _Dialogs)
    if (d && d->hostWindow() == window) return d;
  return nullptr;
}

ZEMQtDialogWindow* ZEMQtFrontEnd::findDialog(const char* name) const {
  const QString n = QString::fromUtf8(name);
  // Windows are appended as they are made, so the walk from the back meets the newest first. A
  // window whose host is gone is passed over even if it is not deleted yet.
  for (auto it = _Dialogs.rbegin(); it != _Dialogs.rend(); ++it)
    if (*it && (*it)->hostWindow() && (*it)->objectName() == n) return *it;
  return nullptr;
}

void ZEMQtFrontEnd::OnShownHidden(ZEMVidWidget* widget, bool visible) {
  if (!visible) return;
  auto* window = dynamic_cast<ZEMVidFraWindow*>(widget);
  // Message windows run modally through the runner, not as windows of their own.
  if (!window || dynamic_cast<ZEMDlgNotify*>(window)) return;
  if (auto* calendar = dynamic_cast<ZEMPLMDlgDate*>(window)) {
    if (_pCalendar && _pCalendar->hostCalendar() == calendar) return;  // it follows by itself
    _pCalendar = new ZEMQtCalendarWindow(calendar, _pParent);
    _pCalendar->placeBeside(_pLastActed);
    _pCalendar->show();
    return;
  }
  // A window shown again already has its Qt window, hidden or not, which follows the host by
  // itself.
  if (dialogFor(window)) return;
  _Dialogs.removeAll(nullptr);
  auto* dialog = new ZEMQtDialogWindow(window, _pParent);
  connect(dialog, &ZEMQtDialogWindow::userActing, this, [this](QWidget* w) { _pLastActed = w; });
  _Dialogs.append(dialog);
  // The size must be settled first: both placements below compute with it.
  dialog->adjustSize();
  placeBesideParent(dialog);
  const QVariant place = _Places.value(dialog->objectName());
  if (place.canConvert<QPoint>() && place.isValid()) {
    QPoint at = place.toPoint();
    if (QScreen* screen = _pParent ? _pParent->screen() : nullptr) {
      // Kept on the screen, which may have changed since.
      const QRect area = screen->availableGeometry();
      const QSize size = dialog->frameGeometry().size();
      // On an area from 0 to 1919, a 400 wide window stored at x 1800 goes to 1519. For a window
      // wider than the area the outer max wins, so its left edge stays in view.
      at.setX(std::max(area.left(), std::min(at.x(), area.right() - size.width())));
      at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - size.height())));
    }
    dialog->move(at);
  }
  dialog->installEventFilter(this);
  dialog->show();
  // The panel is where the user types next.
  dialog->raise();
  dialog->activateWindow();
  emit dialogCreated(dialog);
}

bool ZEMQtFrontEnd::eventFilter(QObject* watched, QEvent* event) {
  auto* dialog = qobject_cast<ZEMQtDialogWindow*>(watched);
  // Moves of a hidden window, such as the placing before the first show, are not remembered. pos()
  // and move() both count the frame, so a stored place comes back unchanged.
  if (dialog && ((event->type() == QEvent::Move && dialog->isVisible()) || event->type() == QEvent::Hide))
    _Places.insert(dialog->objectName(), dialog->pos());
  return QObject::eventFilter(watched, event);
}

void ZEMQtFrontEnd::placeBesideParent(QWidget* window) {
  QWidget* parent = _pParent ? _pParent->window() : nullptr;
  if (!parent || !parent->isVisible()) return;
  const QRect frame = parent->frameGeometry();
  const QSize size = window->frameGeometry().size();
  // The fallback over the parent's right part. With the parent's right edge at 1199, a 400 wide
  // window and the screen ending at 1919, 1199 + 8 + 400 fits, so x becomes 1207 instead.
  QPoint at(frame.right() - size.width() - 16, frame.top() + 60);
  if (QScreen* screen = parent->screen()) {
    const QRect area = screen->availableGeometry();
    // Beside the main window when there is room, right or left, else over its right part; on
    // the screen.
    if (frame.right() + 8 + size.width() <= area.right())
      at.setX(frame.right() + 8);
    else if (frame.left() - 8 - size.width() >= area.left())
      at.setX(frame.left() - 8 - size.width());
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - size.height())));
  }
  window->move(at);
}

ZEMQtCalendarWindow* ZEMQtFrontEnd::calendar() const { return _pCalendar.data(); }

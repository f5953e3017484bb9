/*
 * Passes clicks and keys in the calendar window to the borrowed host calendar, and copies the
 * host's day, title and visibility back into Qt. User input runs through act together with its
 * record entry. The window does not hide itself after OK or Cancel; it waits for OnShownHidden.
 * Both directions share _pHost, which turns null when the host is destroyed, so it is tested
 * before use.
 */
#include "host/qt/ZEMQtCalendarWindow.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "host/qt/ZEMQtUserAction.h"
#include "host/ui/ZEMPLMDlgDate.h"

namespace {
using A = ZEMQtUserAction;
}

ZEMQtCalendarWindow::ZEMQtCalendarWindow(ZEMPLMDlgDate* host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      _pHost(host),
      _pCalendar(new QCalendarWidget(this)) {
  setObjectName(QString::fromUtf8(host->GetName()));
  setWindowTitle(host->GetTitle().Qt());
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  _pCalendar->setGridVisible(true);
  layout->addWidget(_pCalendar);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  _pOK = buttons->button(QDialogButtonBox::Ok);
  _pCancel = buttons->button(QDialogButtonBox::Cancel);
  for (QPushButton* b : {_pOK, _pCancel}) b->setAutoDefault(false);
  layout->addWidget(buttons);

  // clicked reports the user's own clicks, not setSelectedDate, so showing the host's day does not
  // come back as a pick.
  connect(_pCalendar, &QCalendarWidget::clicked, this, [this](QDate day) {
    if (ZEMPLMDlgDate* cal = _pHost)
      act(A::Make("date", {A::Number(day.year()), A::Number(day.month()), A::Number(day.day())}),
          [cal, day] { return cal->UserPickDate(day.year(), day.month(), day.day()); });
  });
  connect(_pOK, &QPushButton::clicked, this, [this] {
    if (ZEMPLMDlgDate* cal = _pHost)
      act(A::Make("calendar", {A::Text("OK")}), [cal] { return cal->UserPressOK(); });
  });
  connect(_pCancel, &QPushButton::clicked, this, [this] {
    if (ZEMPLMDlgDate* cal = _pHost)
      act(A::Make("calendar", {A::Text("Cancel")}), [cal] { return cal->UserPressCancel(); });
  });
  ZEMVidObserver::Attach(this);
  showHostDate();
}

ZEMQtCalendarWindow::~ZEMQtCalendarWindow() { ZEMVidObserver::Detach(this); }

void ZEMQtCalendarWindow::act(const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action) {
  A::Run(entry, action);
}

// The blocked signals keep this copy one-way. When GetDate fails, today is marked but not sent to
// the host.
void ZEMQtCalendarWindow::showHostDate() {
  if (!_pHost) return;
  int y = 0, m = 0, d = 0;
  const QSignalBlocker block(_pCalendar);
  if (SUCCEEDED(_pHost->GetDate(y, m, d)))
    _pCalendar->setSelectedDate(QDate(y, m, d));
  else
    _pCalendar->setSelectedDate(QDate::currentDate());
}

void ZEMQtCalendarWindow::placeBeside(QWidget* anchor) {
  if (!anchor || !anchor->isVisible()) return;
  adjustSize();
  QPoint at = anchor->mapToGlobal(QPoint(anchor->width() + 4, 0));
  if (QScreen* screen = anchor->screen()) {
    const QRect area = screen->availableGeometry();
    // An anchor 100 wide at x 1800 gives 1904. A window 250 wide would pass a screen edge at 1919,
    // so it flips to the other side: 1800 - 250 - 4 = 1546.
    if (at.x() + width() > area.right()) at.setX(anchor->mapToGlobal(QPoint(0, 0)).x() - width() - 4);
    if (at.y() + height() > area.bottom()) at.setY(area.bottom() - height());
    // Clamped last, so the left and top edges win when the window is larger than the screen.
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
  }
  move(at);
}

void ZEMQtCalendarWindow::OnPropertyChanged(ZEMVidWidget* widget, const char* property) {
  if (widget != _pHost || !_pHost) return;
  const QString p = QString::fromUtf8(property);
  if (p == ZEMVidProperty::Date) showHostDate();
  if (p == ZEMVidProperty::Title) setWindowTitle(_pHost->GetTitle().Qt());
}

void ZEMQtCalendarWindow::OnShownHidden(ZEMVidWidget* widget, bool visible) {
  if (widget != _pHost || !_pHost) return;
  if (visible) {
    showHostDate();
    show();
    raise();
  } else {
    hide();
  }
}

// _pHost is cleared first, so events that arrive before the deferred deletion find no host.
// deleteLater is needed because an action started by this window may have destroyed the calendar.
void ZEMQtCalendarWindow::OnDestroyed(ZEMVidWidget* widget) {
  if (widget != _pHost) return;
  _pHost = nullptr;
  ZEMVidObserver::Detach(this);
  hide();
  deleteLater();
}

void ZEMQtCalendarWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (ZEMPLMDlgDate* cal = _pHost)
      act(A::Make("calendar", {A::Text("Cancel")}), [cal] { return cal->UserPressCancel(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

// With a host the event stays ignored, so Qt leaves the window open and the host decides. Without
// one the close goes through.
void ZEMQtCalendarWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (ZEMPLMDlgDate* cal = _pHost)
    act(A::Make("calendar", {A::Text("WindowClose")}), [cal] { return cal->UserClose(); });
  else
    event->accept();
}

#pragma once
// The host's calendar (ZEMPLMDlgDate) as a Qt window with a QCalendarWidget and OK / Cancel
// buttons. It follows the calendar's visibility and day; a day clicked, OK, Cancel and the
// title-bar close go to the calendar's user entry points. The calendar is borrowed: the
// window deletes itself later when it is destroyed.
#include <QDialog>

#include "host/base/ZEMResult.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMVidObserver.h"

#include <functional>

class QCalendarWidget;
class QPushButton;
class ZEMPLMDlgDate;

class ZEMQtCalendarWindow : public QDialog, public ZEMVidObserver {
  Q_OBJECT
 public:
  ZEMQtCalendarWindow(ZEMPLMDlgDate* host, QWidget* parent = nullptr);
  ~ZEMQtCalendarWindow() override;

  ZEMPLMDlgDate* hostCalendar() const { return _pHost; }
  QCalendarWidget* calendar() const { return _pCalendar; }
  QPushButton* okButton() const { return _pOK; }
  QPushButton* cancelButton() const { return _pCancel; }
  // Puts the window beside `anchor` (the widget the user acted on), else leaves it.
  void placeBeside(QWidget* anchor);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

 private:
  void OnPropertyChanged(ZEMVidWidget* widget, const char* property) override;
  void OnLinesChanged(ZEMVidWidget*) override {}
  void OnShownHidden(ZEMVidWidget* widget, bool visible) override;
  void OnDestroyed(ZEMVidWidget* widget) override;

  void showHostDate();
  void act(const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action);

  ZEMPLMDlgDate* _pHost;  // borrowed, null once destroyed
  QCalendarWidget* _pCalendar;
  QPushButton* _pOK;
  QPushButton* _pCancel;
};

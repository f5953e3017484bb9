#pragma once
// The Qt front-end of the host's widget toolkit: while it exists, every host window that is
// shown gets its Qt window (ZEMQtDialogWindow; ZEMQtCalendarWindow for the calendar) and the
// message windows run as Qt message boxes. New windows open over `parent`, beside its right
// edge; the calendar opens beside the widget the user last acted on (the date combo).
#include <QObject>
#include <QPointer>
#include <memory>

#include "host/ui/ZEMVidObserver.h"

class QWidget;
class ZEMQtCalendarWindow;
class ZEMQtDialogWindow;
class ZEMQtMessageBoxRunner;
class ZEMVidFraWindow;

class ZEMQtFrontEnd : public QObject, public ZEMVidObserver {
  Q_OBJECT
 public:
  explicit ZEMQtFrontEnd(QWidget* parent = nullptr);
  ~ZEMQtFrontEnd() override;

  // The Qt window of a host window shown at least once, or null.
  ZEMQtDialogWindow* dialogFor(const ZEMVidFraWindow* window) const;
  // The Qt window of the newest host window of that name, or null.
  ZEMQtDialogWindow* findDialog(const char* name) const;
  // The Qt window of the calendar shown last, or null.
  ZEMQtCalendarWindow* calendar() const;
  ZEMQtMessageBoxRunner* messageBoxRunner() const { return _pRunner.get(); }

 signals:
  // A Qt window was made for a host window.
  void dialogCreated(ZEMQtDialogWindow* dialog);

 private:
  void OnPropertyChanged(ZEMVidWidget*, const char*) override {}
  void OnLinesChanged(ZEMVidWidget*) override {}
  void OnShownHidden(ZEMVidWidget* widget, bool visible) override;
  void OnDestroyed(ZEMVidWidget*) override {}

  void placeBesideParent(QWidget* window);

  QWidget* _pParent;  // borrowed
  std::unique_ptr<ZEMQtMessageBoxRunner> _pRunner;
  QList<QPointer<ZEMQtDialogWindow>> _Dialogs;
  QPointer<ZEMQtCalendarWindow> _pCalendar;
  QPointer<QWidget> _pLastActed;  // the widget the user last acted on
};

#pragma once
// The Qt front-end of the host's widget toolkit: while it exists, every host window that is
// shown gets its Qt window (ZEMQtDialogWindow; ZEMQtCalendarWindow for the calendar) and the
// message windows run as Qt message boxes. A new window opens beside `parent`, right of it
// when the screen has room, else left of it, so the tree stays in view (over its right part
// only when neither side has room), and takes the keyboard focus. A window opens again where
// the last one of its name was (places(), kept by the application across runs). The calendar
// opens beside the widget the user last acted on (the date combo). While it exists, the
// host's delayed calls (ZEMDelayedCall) run from the Qt loop when they are due.
#include <QObject>
#include <QVariantMap>
#include <QPointer>
#include <memory>

#include "host/ui/ZEMVidObserver.h"

class QTimer;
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

  // The places of the windows by name (QPoint values), as last shown.
  QVariantMap places() const { return _Places; }
  void setPlaces(const QVariantMap& places) { _Places = places; }

 signals:
  // A Qt window was made for a host window.
  void dialogCreated(ZEMQtDialogWindow* dialog);

 protected:
  // Keeps a window's place when it moves or hides.
  bool eventFilter(QObject* watched, QEvent* event) override;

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
  QVariantMap _Places;
  QTimer* _pDelayedCalls;  // Qt child: wakes the loop when the next delayed call is due
};

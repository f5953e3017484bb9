#pragma once
// One host window (ZEMVidFraWindow, a dialog with its standard buttons or a plain window)
// rendered as a non-modal Qt tool window. Every widget of its widget tree gets its Qt widget,
// named after the host widget (QObject::objectName):
//   grid -> QGridLayout (cells, spans, sides, column stretch), stack -> QHBoxLayout or
//   QVBoxLayout, simple combo -> ZEMQtComboBox (editable or not, line icons, emphasised
//   lines), check box -> QCheckBox, button -> QPushButton (title, icons, check style), line
//   editor -> QLineEdit (QIntValidator, maximum length, read-only), label -> QLabel.
// The host's standard buttons are a QDialogButtonBox; Escape and the title-bar close button
// go to the host's entry points, and the host decides whether the window hides.
//
// Both ways: the window observes the widget model and follows every change (signals of the
// Qt widgets blocked meanwhile); user input goes through the host's user entry points only
// (ZEMQtUserAction), and a refused input puts the Qt widget back to the host's state. The Qt
// signals used are those raised by the user only, so a change from the host never comes back.
//
// The host window is borrowed: when it is destroyed the Qt window hides and deletes itself
// later (never inside the handler that is running).
#include <QDialog>
#include <QHash>
#include <map>

#include "host/base/ZEMResult.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMVidObserver.h"

#include <functional>

class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;
class ZEMVidFraDialog;
class ZEMVidFraWindow;
class ZEMVidWidget;

class ZEMQtDialogWindow : public QDialog, public ZEMVidObserver {
  Q_OBJECT
 public:
  ZEMQtDialogWindow(ZEMVidFraWindow* host, QWidget* parent = nullptr);
  ~ZEMQtDialogWindow() override;

  // The host window (borrowed), null once it is gone.
  ZEMVidFraWindow* hostWindow() const { return _pHost; }
  // The Qt widget of a host widget of this window, or null.
  QWidget* widgetFor(const ZEMVidWidget* widget) const;
  // The Qt widget of the host widget of that name, or null.
  QWidget* findWidget(const char* name) const;
  QDialogButtonBox* buttonBox() const { return _pButtonBox; }
  // The Qt button of a host standard button (ZEMVidFraDialog::Apply...), or null.
  QPushButton* standardButton(int hostButton) const;

 signals:
  // The user is acting on `widget` (a Qt widget of this window).
  void userActing(QWidget* widget);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void OnPropertyChanged(ZEMVidWidget* widget, const char* property) override;
  void OnLinesChanged(ZEMVidWidget* widget) override;
  void OnShownHidden(ZEMVidWidget* widget, bool visible) override;
  void OnDestroyed(ZEMVidWidget* widget) override;

  QWidget* build(ZEMVidWidget* widget);
  void rebuild();
  void scheduleRebuild();
  void refresh(ZEMVidWidget* widget);  // every property of one widget
  void refreshCombo(ZEMVidWidget* widget, QWidget* qt, bool lines);
  void refreshButtons();
  // Grows the shown window to its contents' size hint (a label's longer text), never
  // shrinking what the user sized, within the screen.
  void growToFit();
  void applyWindowFlags();
  bool alive(const ZEMVidWidget* widget) const;
  // Runs a user action on `target` and puts its Qt widget back to the host's state after it.
  HRESULT act(ZEMVidWidget* target, const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action);

  ZEMVidFraWindow* _pHost;     // borrowed, null once destroyed
  ZEMVidFraDialog* _pDialog;   // the same object when it is a dialog, else null
  QVBoxLayout* _pLayout;       // Qt children of this window
  QWidget* _pContent = nullptr;
  QDialogButtonBox* _pButtonBox;
  QHash<const ZEMVidWidget*, QWidget*> _Widgets;  // host widget -> its Qt widget
  std::map<int, QPushButton*> _Buttons;            // host standard button -> Qt button
  bool _RebuildPending = false;
};

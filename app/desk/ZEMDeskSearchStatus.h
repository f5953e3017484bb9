#pragma once
// What the status bar and the View menu offer about the running search's count: Reveal
// (when matches lie below collapsed nodes, as the panel's "Expand and select" button does:
// the editor's search report expands exactly their branches and the search applies again)
// and Apply Again (when the count is out of date). Each runs as one user action, recorded as
// the panel's own button is. The main window calls update() whenever the count may have
// changed.
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QStatusBar;
class QToolButton;
class ZEMFrmSearchReport;
class ZEMHostContext;

class ZEMDeskSearchStatus : public QObject {
  Q_OBJECT
 public:
  // The buttons go into `bar`, the Reveal action into `viewMenu` (both borrowed, of the same
  // window); `context` gives the host context, null once it is shut down.
  ZEMDeskSearchStatus(QStatusBar* bar, QMenu* viewMenu, std::function<ZEMHostContext*()> context,
                      QObject* parent);

  void update();
  // The two user actions; false when there is nothing to do.
  bool reveal();
  bool applyAgain();

  QAction* revealAction() const { return _pReveal; }
  QToolButton* revealButton() const { return _pRevealButton; }
  QToolButton* applyAgainButton() const { return _pApplyAgainButton; }

 private:
  ZEMFrmSearchReport* report() const;  // borrowed, or null

  std::function<ZEMHostContext*()> _Context;
  QAction* _pReveal;  // Qt children
  QAction* _pApplyAgain;
  QToolButton* _pRevealButton;
  QToolButton* _pApplyAgainButton;
};

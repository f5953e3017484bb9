#pragma once
// The Qt side of the host's modal message windows: each one runs as a modal QMessageBox with
// the window's title, text, icon and answer buttons; the button pressed (or Closed, for the
// title-bar close without an escape button) is the answer given to the window.
#include "host/ui/ZEMDlgModalRunner.h"

class QWidget;

class ZEMQtMessageBoxRunner : public ZEMDlgModalRunner {
 public:
  // `parent` (borrowed, may be null) is the window the boxes open over; the runner installs
  // itself as the host's runner and puts the previous one back when it goes.
  explicit ZEMQtMessageBoxRunner(QWidget* parent = nullptr);
  ~ZEMQtMessageBoxRunner() override;
  ZEMQtMessageBoxRunner(const ZEMQtMessageBoxRunner&) = delete;
  ZEMQtMessageBoxRunner& operator=(const ZEMQtMessageBoxRunner&) = delete;

  void RunModal(ZEMDlgNotify* window) override;
  int GetShownCount() const { return _Shown; }

 private:
  QWidget* _pParent;
  ZEMDlgModalRunner* _pPrevious;
  int _Shown = 0;
};

#pragma once
// The arguments of a dialog's button events: which standard button was clicked.
#include "host/ui/ZEMSYPEventArgs.h"

class ZEMVidFraDialogButtonClickedEventArgs : public ZEMSYPEventArgs {
  ZEM_DECLARE_INTERFACE(ZEMVidFraDialogButtonClickedEventArgs)
 public:
  ZEMVidFraDialogButtonClickedEventArgs(const ZEMSYPEvent* event, int button)
      : ZEMSYPEventArgs(event), _Button(button) {}
  int GetButton() const { return _Button; }

 private:
  int _Button;
};

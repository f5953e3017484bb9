#pragma once
// A check box: a check button with its label beside the box.
#include "host/ui/ZEMVidCtlButton.h"

class ZEMVidCtlCheckBox : public ZEMVidCtlButton {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlCheckBox)
  ZEM_VID_DECLARE_META
 public:
  ZEMVidCtlCheckBox(ZEMCommand* parentCommand, const char* name)
      : ZEMVidCtlButton(parentCommand, name, Check) {}

 protected:
  ~ZEMVidCtlCheckBox() override = default;
};

#pragma once
// A control: a widget the user acts on, with a short help shown as its tooltip.
#include "host/ui/ZEMVidWidget.h"

class ZEMVidCtl : public ZEMVidWidget {
  ZEM_DECLARE_INTERFACE(ZEMVidCtl)
  ZEM_VID_DECLARE_META
 public:
  ZEMVidCtl(ZEMCommand* parentCommand, const char* name) : ZEMVidWidget(parentCommand, name) {}

  void SetTooltipShortHelp(const ZEMUnicodeString& text);
  const ZEMUnicodeString& GetTooltipShortHelp() const { return _Tooltip; }

 protected:
  ~ZEMVidCtl() override = default;

 private:
  ZEMUnicodeString _Tooltip;
};

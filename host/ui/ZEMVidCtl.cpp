/*
 * Stores a control's tooltip and tells the observer when it changes; setting an equal text sends
 * nothing.
 */
#include "host/ui/ZEMVidCtl.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtl)
ZEM_VID_IMPLEMENT_META(ZEMVidCtl, ZEMVidWidget)

void ZEMVidCtl::SetTooltipShortHelp(const ZEMUnicodeString& text) {
  if (text == _Tooltip) return;
  _Tooltip = text;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Tooltip);
}

/*
 * Stores the label's text and tells observers only when a different text is set.
 */
#include "host/ui/ZEMVidGPLabel.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidGPLabel)
ZEM_VID_IMPLEMENT_META(ZEMVidGPLabel, ZEMVidWidget)

void ZEMVidGPLabel::SetText(const ZEMUnicodeString& text) {
  if (text == _Text) return;
  _Text = text;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Text);
}

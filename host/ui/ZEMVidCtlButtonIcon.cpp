/*
 * Stores three texture names, replaced together with one observer notice, and looks them up by
 * index.
 */
#include "host/ui/ZEMVidCtlButtonIcon.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlButtonIcon)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlButtonIcon, ZEMVidCtlButton)

void ZEMVidCtlButtonIcon::SetTextures(const char* off, const char* on, const char* over) {
  _Textures[Off] = ZEMString(off);
  _Textures[On] = ZEMString(on);
  _Textures[Over] = ZEMString(over);
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Icon);
}

const ZEMString& ZEMVidCtlButtonIcon::GetTexture(int which) const {
  // Values other than On and Over fall back to Off, so 7 or -1 cannot index outside the array.
  return _Textures[which == On ? On : which == Over ? Over : Off];
}

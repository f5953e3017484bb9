#pragma once
// A button drawn with icons: one texture when off, one when on (pressed or checked) and one
// while the pointer is over it. Textures are icon file names.
#include "host/ui/ZEMVidCtlButton.h"

class ZEMVidCtlButtonIcon : public ZEMVidCtlButton {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlButtonIcon)
  ZEM_VID_DECLARE_META
 public:
  enum Texture { Off = 0, On = 1, Over = 2 };

  ZEMVidCtlButtonIcon(ZEMCommand* parentCommand, const char* name, int style = Push)
      : ZEMVidCtlButton(parentCommand, name, style) {}

  void SetTextures(const char* off, const char* on, const char* over);
  const ZEMString& GetTexture(int which) const;

 protected:
  ~ZEMVidCtlButtonIcon() override = default;

 private:
  ZEMString _Textures[3];
};

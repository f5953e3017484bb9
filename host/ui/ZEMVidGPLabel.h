/*
 * Holds one string as a widget in the parent's tree; setting it goes through a comparison, so
 * repeating the same text notifies nobody.
 */
#pragma once
// A text label.
#include "host/ui/ZEMVidWidget.h"

class ZEMVidGPLabel : public ZEMVidWidget {
  ZEM_DECLARE_INTERFACE(ZEMVidGPLabel)
  ZEM_VID_DECLARE_META
 public:
  ZEMVidGPLabel(ZEMCommand* parentCommand, const char* name) : ZEMVidWidget(parentCommand, name) {}

  void SetText(const ZEMUnicodeString& text);
  const ZEMUnicodeString& GetText() const { return _Text; }

 protected:
  ~ZEMVidGPLabel() override = default;

 private:
  ZEMUnicodeString _Text;
};

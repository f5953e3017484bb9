#pragma once
// A notification that a command sends to whoever listens to it. Listeners name the
// notifications they want by kind; a sender usually keeps one instance per kind and sends it
// (GetCloseNotification hands that instance out so a listener can name its kind).
#include <string>

#include "host/om/ZEMBaseUnknown.h"

class ZEMNotification : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMNotification)
 public:
  explicit ZEMNotification(const char* kind) : _Kind(kind ? kind : "") {}
  const char* GetKind() const { return _Kind.c_str(); }
  bool IsSameKind(const ZEMNotification* other) const { return other && _Kind == other->_Kind; }

 private:
  std::string _Kind;
};

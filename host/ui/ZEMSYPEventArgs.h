#pragma once
// What a widget passes with an event: the event itself. Events that carry more (the button of
// a dialog) derive from it; a handler casts the arguments to the class it expects.
#include "host/om/ZEMBaseUnknown.h"
#include "host/ui/ZEMSYPEvent.h"

class ZEMSYPEventArgs : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMSYPEventArgs)
 public:
  explicit ZEMSYPEventArgs(const ZEMSYPEvent* event) : _pEvent(event) {}
  const ZEMSYPEvent* GetEvent() const { return _pEvent; }

 private:
  const ZEMSYPEvent* _pEvent;  // process-wide instance
};

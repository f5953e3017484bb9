#pragma once
// An object bound to a widget event with ZEMVidWidget::AddHandler. The widget holds one
// reference on each of its handlers and drops them when it dies.
#include "host/om/ZEMBaseUnknown.h"

class ZEMCommand;
class ZEMSYPEventArgs;

class ZEMSYPEventHandler : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMSYPEventHandler)
 public:
  // Runs the handler for one raise of the event, nested in the raise.
  virtual void Invoke(ZEMCommand* sender, ZEMSYPEventArgs* args) = 0;
  // True once the object the handler would call is gone: its events are dropped.
  virtual bool IsTargetGone() const = 0;
};

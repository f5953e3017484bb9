#pragma once
// The action of a transition, owned by the state command's graph. It runs when its
// transition fires, before the command enters the target state; its result is reported to
// no one (an action that fails still completes the transition).
class ZEMDialogAction {
 public:
  virtual ~ZEMDialogAction() = default;
  virtual bool Run() = 0;
};

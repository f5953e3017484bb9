#pragma once
// An action that calls a member of the command: bool (Derived::*)(void* data).
#include "host/dialog/ZEMDialogAction.h"

template <class Derived>
class ZEMMethodAction : public ZEMDialogAction {
 public:
  using Method = bool (Derived::*)(void* data);
  // `target` is the command that owns the graph (borrowed: the graph dies with it).
  ZEMMethodAction(Derived* target, Method method, void* data)
      : _pTarget(target), _Method(method), _pData(data) {}
  bool Run() override { return _pTarget && _Method && (_pTarget->*_Method)(_pData); }

 private:
  Derived* _pTarget;
  Method _Method;
  void* _pData;
};

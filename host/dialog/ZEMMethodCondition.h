#pragma once
// A condition that calls a member of the command: bool (Derived::*)(void* data). Its result
// is remembered for the pass (see ZEMDialogCondition): two conditions on the same member and
// data share one call per valuation.
#include "host/dialog/ZEMDialogCondition.h"

template <class Derived>
class ZEMMethodCondition : public ZEMDialogCondition {
 public:
  using Method = bool (Derived::*)(void* data);
  // `target` is the command that owns the graph (borrowed: the graph dies with it).
  ZEMMethodCondition(Derived* target, Method method, void* data)
      : _pTarget(target), _Method(method), _pData(data) {}

  bool Evaluate(Pass& pass) override {
    if (const bool* known = pass.Find(*this)) return *known;
    bool value = _pTarget && _Method && (_pTarget->*_Method)(_pData);
    pass.Remember(*this, value);
    return value;
  }
  bool IsSameAs(const ZEMDialogCondition& other) const override {
    auto* o = dynamic_cast<const ZEMMethodCondition*>(&other);
    return o && o->_pTarget == _pTarget && o->_Method == _Method && o->_pData == _pData;
  }

 private:
  Derived* _pTarget;
  Method _Method;
  void* _pData;
};

/*
 * Implements the built-in conditions and the memory of an evaluation pass. IsOutputSet reads the
 * agent afresh each time, while Not and And store no result of their own. They hand the pass down
 * to their operands, so that conditions which do remember results can share them.
 */
#include "host/dialog/ZEMDialogCondition.h"

#include "host/dialog/ZEMDialogAgent.h"

namespace {

class IsOutputSet : public ZEMDialogCondition {
 public:
  explicit IsOutputSet(ZEMDialogAgent* agent) : _Agent(agent) {}
  bool Evaluate(Pass&) override {
    ZEMBaseUnknown_var agent = _Agent.Get();
    auto* a = dynamic_cast<ZEMDialogAgent*>(agent.get());
    return a && a->IsOutputSet();
  }

 private:
  ZEMBaseUnknown_WR _Agent;  // weak
};

class Not : public ZEMDialogCondition {
 public:
  explicit Not(ZEMDialogCondition* c) : _pC(c) {}
  // A null operand gives false, not the negation of false.
  bool Evaluate(Pass& pass) override { return _pC && !_pC->Evaluate(pass); }

 private:
  ZEMDialogCondition* _pC;  // borrowed from the graph
};

class And : public ZEMDialogCondition {
 public:
  And(ZEMDialogCondition* a, ZEMDialogCondition* b) : _pA(a), _pB(b) {}
  bool Evaluate(Pass& pass) override {
    // Both operands are checked for null first, so with `b` null `a` is not evaluated at all.
    return _pA && _pB && _pA->Evaluate(pass) && _pB->Evaluate(pass);
  }

 private:
  ZEMDialogCondition* _pA;  // borrowed from the graph
  ZEMDialogCondition* _pB;  // borrowed from the graph
};

}  // namespace

// The pointer leads into the vector, and a later Remember may move it: copy the value before
// evaluating anything else.
const bool* ZEMDialogCondition::Pass::Find(const ZEMDialogCondition& c) const {
  for (const auto& r : _Results)
    if (c.IsSameAs(*r.first)) return &r.second;
  return nullptr;
}

std::unique_ptr<ZEMDialogCondition> ZEMDialogCondition::MakeIsOutputSet(ZEMDialogAgent* agent) {
  return std::make_unique<IsOutputSet>(agent);
}

std::unique_ptr<ZEMDialogCondition> ZEMDialogCondition::MakeNot(ZEMDialogCondition* condition) {
  return std::make_unique<Not>(condition);
}

std::unique_ptr<ZEMDialogCondition> ZEMDialogCondition::MakeAnd(ZEMDialogCondition* a,
                                                                ZEMDialogCondition* b) {
  return std::make_unique<And>(a, b);
}

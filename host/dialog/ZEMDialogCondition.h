#pragma once
// A condition of a transition, owned by the state command's graph. The engine evaluates the
// conditions of the transitions that leave the current state once per valuation of an agent,
// in one pass: a condition that calls a command method (ZEMMethodCondition) is computed at
// most once per pass, and every later use of the same method with the same data in that pass
// (another transition, a negation) reuses the result.
#include <memory>
#include <utility>
#include <vector>

class ZEMDialogAgent;

class ZEMDialogCondition {
 public:
  // What one pass of evaluation remembers.
  class Pass {
   public:
    // The result remembered for a condition that IsSameAs `c`, or null.
    const bool* Find(const ZEMDialogCondition& c) const;
    void Remember(const ZEMDialogCondition& c, bool value) { _Results.emplace_back(&c, value); }

   private:
    std::vector<std::pair<const ZEMDialogCondition*, bool>> _Results;
  };

  virtual ~ZEMDialogCondition() = default;
  virtual bool Evaluate(Pass& pass) = 0;
  // True when `other` computes the same thing, so that one result serves both.
  virtual bool IsSameAs(const ZEMDialogCondition& other) const { return &other == this; }

  // The conditions the state command builds (ZEMStateCommand::IsOutputSetCondition, ...).
  // The agent is referenced weakly: a condition on a deleted agent is false.
  static std::unique_ptr<ZEMDialogCondition> MakeIsOutputSet(ZEMDialogAgent* agent);
  // Borrow their operands, which the same graph owns; a null operand is false.
  static std::unique_ptr<ZEMDialogCondition> MakeNot(ZEMDialogCondition* condition);
  // Evaluates `a` first and `b` only when `a` holds.
  static std::unique_ptr<ZEMDialogCondition> MakeAnd(ZEMDialogCondition* a, ZEMDialogCondition* b);
};

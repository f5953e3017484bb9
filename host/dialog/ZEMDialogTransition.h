#pragma once
// A transition of a state command's graph: from a state to another (or to itself), or to
// no state, which ends the command. Owned by the command; conditions and actions borrowed
// from the same graph.
class ZEMDialogAction;
class ZEMDialogCondition;
class ZEMDialogState;

class ZEMDialogTransition {
 public:
  ZEMDialogTransition(ZEMDialogState* from, ZEMDialogState* to, ZEMDialogCondition* condition,
                      ZEMDialogAction* action)
      : _pFrom(from), _pTo(to), _pCondition(condition), _pAction(action) {}

  ZEMDialogState* GetSourceState() const { return _pFrom; }
  ZEMDialogState* GetTargetState() const { return _pTo; }           // null: the end
  ZEMDialogCondition* GetCondition() const { return _pCondition; }  // null: always holds
  ZEMDialogAction* GetAction() const { return _pAction; }           // null: none

 private:
  ZEMDialogState* _pFrom;
  ZEMDialogState* _pTo;
  ZEMDialogCondition* _pCondition;
  ZEMDialogAction* _pAction;
};

#pragma once
// A state of a state command: the agents it waits for, in the order added. Made and owned by
// the command (GetInitialState, AddDialogState); the command owns the agents too, the state
// refers to them weakly.
#include <string>
#include <vector>

#include "host/om/ZEMBaseUnknown_WR.h"

class ZEMDialogAgent;
class ZEMStateCommand;

class ZEMDialogState {
 public:
  ZEMDialogState(ZEMStateCommand* command, const char* name);

  const char* GetName() const { return _Name.c_str(); }
  ZEMStateCommand* GetCommand() const { return _pCommand; }
  // Appends an agent (once); the command then hears its valuations. E_INVALIDARG for null.
  HRESULT AddDialogAgent(ZEMDialogAgent* agent);
  int GetAgentCount() const { return static_cast<int>(_Agents.size()); }
  // The agent at `position` counted from 1, borrowed; null outside or once deleted.
  ZEMDialogAgent* GetAgent(int position) const;
  bool Holds(const ZEMDialogAgent* agent) const;

 private:
  ZEMStateCommand* _pCommand;  // back-pointer: the command owns the state
  std::string _Name;
  std::vector<ZEMBaseUnknown_WR> _Agents;  // weak
};

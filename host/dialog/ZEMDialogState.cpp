/*
 * Keeps a state's ordered list of weak agent references and has the command listen to each agent
 * added.
 */
#include "host/dialog/ZEMDialogState.h"

#include "host/dialog/ZEMDialogAgent.h"
#include "host/dialog/ZEMStateCommand.h"

ZEMDialogState::ZEMDialogState(ZEMStateCommand* command, const char* name)
    : _pCommand(command), _Name(name ? name : "") {}

HRESULT ZEMDialogState::AddDialogAgent(ZEMDialogAgent* agent) {
  if (!agent) return E_INVALIDARG;
  if (Holds(agent)) return S_FALSE;
  _Agents.emplace_back(agent);
  if (_pCommand) _pCommand->Listen(agent);
  return S_OK;
}

ZEMDialogAgent* ZEMDialogState::GetAgent(int position) const {
  // Positions start at 1: with three agents, 1 reads index 0, while 0 and 4 give null.
  if (position < 1 || position > GetAgentCount()) return nullptr;
  ZEMBaseUnknown_var agent = _Agents[static_cast<std::size_t>(position - 1)].Get();
  return dynamic_cast<ZEMDialogAgent*>(agent.get());  // the command keeps it alive
}

bool ZEMDialogState::Holds(const ZEMDialogAgent* agent) const {
  if (!agent) return false;
  for (const auto& a : _Agents) {
    ZEMBaseUnknown_var held = a.Get();
    // A deleted agent's entry stays but matches nothing, so the positions of the others do not
    // shift.
    if (held && dynamic_cast<ZEMDialogAgent*>(held.get()) == agent) return true;
  }
  return false;
}

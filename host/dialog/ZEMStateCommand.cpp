/*
 * Runs a command as a state machine. Start builds the graph, enters the initial state and offers
 * it the current selection; later picks reach the agents through OfferPickToCurrentState, and
 * valuations come back through OnAgentValued, which runs passes over the transitions. Conditions,
 * actions and agents can end the command from inside a call, so _Running is tested again after
 * they run. Stop is final: _Ended blocks a second start.
 */
#include "host/dialog/ZEMStateCommand.h"

#include <utility>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMSO.h"

ZEM_IMPLEMENT_INTERFACE(ZEMStateCommand)

ZEMStateCommand::ZEMStateCommand(const char* name, int behaviour, int mode)
    : ZEMDialogAgent(name, behaviour, mode) {}

ZEMStateCommand::~ZEMStateCommand() = default;

ZEMStatusChangeRC ZEMStateCommand::Activate(ZEMCommand*, ZEMNotification*) {
  return ZEMStatusChangeRCCompleted;
}

ZEMStatusChangeRC ZEMStateCommand::Desactivate(ZEMCommand*, ZEMNotification*) {
  return ZEMStatusChangeRCCompleted;
}

ZEMStatusChangeRC ZEMStateCommand::Cancel(ZEMCommand*, ZEMNotification*) {
  return ZEMStatusChangeRCCompleted;
}

const char* ZEMStateCommand::GetResourceFilename(int index) const {
  return index <= 0 ? "ZEMStateCommand" : ZEMDialogAgent::GetResourceFilename(index - 1);
}

void ZEMStateCommand::BuildGraph() {}

ZEMDialogState* ZEMStateCommand::GetInitialState(const char* name) {
  if (!_pInitialState) _pInitialState = AddDialogState(name);
  return _pInitialState;
}

ZEMDialogState* ZEMStateCommand::AddDialogState(const char* name) {
  // Each state is allocated on its own, so the pointer handed out stays valid when the vector
  // grows. Transitions, conditions and actions are kept the same way.
  _States.push_back(std::make_unique<ZEMDialogState>(this, name));
  return _States.back().get();
}

ZEMDialogTransition* ZEMStateCommand::AddTransition(ZEMDialogState* from, ZEMDialogState* to,
                                                    ZEMDialogCondition* condition,
                                                    ZEMDialogAction* action) {
  if (!from) return nullptr;
  _Transitions.push_back(std::make_unique<ZEMDialogTransition>(from, to, condition, action));
  return _Transitions.back().get();
}

ZEMDialogCondition* ZEMStateCommand::Keep(std::unique_ptr<ZEMDialogCondition> condition) {
  _Conditions.push_back(std::move(condition));
  return _Conditions.back().get();
}

ZEMDialogAction* ZEMStateCommand::Keep(std::unique_ptr<ZEMDialogAction> action) {
  _Actions.push_back(std::move(action));
  return _Actions.back().get();
}

ZEMDialogCondition* ZEMStateCommand::IsOutputSetCondition(ZEMDialogAgent* agent) {
  return Keep(ZEMDialogCondition::MakeIsOutputSet(agent));
}

ZEMDialogCondition* ZEMStateCommand::NotCondition(ZEMDialogCondition* condition) {
  return Keep(ZEMDialogCondition::MakeNot(condition));
}

ZEMDialogCondition* ZEMStateCommand::AndCondition(ZEMDialogCondition* a, ZEMDialogCondition* b) {
  return Keep(ZEMDialogCondition::MakeAnd(a, b));
}

void ZEMStateCommand::AddCSOClient(ZEMDialogAgent* agent) {
  if (agent && !IsCSOClient(agent)) _CSOClients.emplace_back(agent);
}

bool ZEMStateCommand::IsCSOClient(const ZEMDialogAgent* agent) const {
  for (const auto& c : _CSOClients) {
    ZEMBaseUnknown_var held = c.Get();
    // The weak reference gives back the base interface, hence the cast before comparing. An agent
    // that is gone gives null and matches nothing.
    if (held && dynamic_cast<ZEMDialogAgent*>(held.get()) == agent) return true;
  }
  return false;
}

void ZEMStateCommand::Listen(ZEMDialogAgent* agent) { agent->_Owner.Set(this); }

HRESULT ZEMStateCommand::Start(ZEMCommandEngine* engine) {
  if (_Running || _Ended) return E_UNEXPECTED;
  ZEMVar<ZEMStateCommand> keep(this);  // the command may end, and be released, while starting
  _pEngine = engine;
  if (!_GraphBuilt) {
    _GraphBuilt = true;
    BuildGraph();
  }
  // Raised before Activate so that a Stop during Activate shows as a cleared flag in the test
  // below; raising it afterwards would revive an ended command.
  _Running = true;
  if (Activate(nullptr, nullptr) != ZEMStatusChangeRCCompleted || !_pInitialState) {
    Stop();
    return S_FALSE;
  }
  if (!_Running) return S_FALSE;
  ZEMDialogState* initial = _pInitialState;
  Enter(initial, false);
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMCSO* cso = editor ? editor->GetCSO() : nullptr;
  if (cso && cso->GetSize() > 0) {
    // Agents are offered a copy, so an action that changes the selection does not alter the set
    // while the loop still uses it.
    ZEMVar<ZEMSO> selection = cso->CopyToSO();
    for (int i = 1; selection && i <= initial->GetAgentCount(); ++i) {
      // A client's valuation may already have fired a transition; the remaining clients of the
      // initial state must then not be offered the selection.
      if (!_Running || _pCurrentState != initial) break;
      ZEMDialogAgent* agent = initial->GetAgent(i);
      if (agent && IsCSOClient(agent)) agent->OfferPick(selection);
    }
  }
  return S_OK;
}

void ZEMStateCommand::Stop() {
  if (_Ended) return;
  // The engine lets go of the command in OnCommandEnded, so this reference keeps the object alive
  // until the method returns.
  ZEMVar<ZEMStateCommand> keep(this);
  // Set before the callbacks, so a Stop called from Desactivate or Cancel returns at once and each
  // of them runs once.
  _Ended = true;
  _Running = false;
  Desactivate(nullptr, nullptr);
  Cancel(nullptr, nullptr);
  _pCurrentState = nullptr;
  if (ZEMCommandEngine* engine = std::exchange(_pEngine, nullptr)) engine->OnCommandEnded(this);
}

HRESULT ZEMStateCommand::OfferPickToCurrentState(ZEMSO* paths) {
  if (!_Running || !_pCurrentState || !paths) return S_FALSE;
  ZEMVar<ZEMStateCommand> keep(this);
  ZEMDialogState* state = _pCurrentState;
  for (int i = 1; i <= state->GetAgentCount(); ++i) {
    ZEMDialogAgent* agent = state->GetAgent(i);
    // The first agent that takes the pick consumes it; later agents of the state do not see it.
    if (agent && agent->OfferPick(paths) == S_OK) return S_OK;
    if (!_Running || _pCurrentState != state) break;
  }
  return S_FALSE;
}

void ZEMStateCommand::OnAgentValued(ZEMDialogAgent* agent) {
  if (!_Running || !_pCurrentState || !_pCurrentState->Holds(agent)) return;
  if (_InPass) {
    _PendingPass = true;  // tested once the running pass is over
    return;
  }
  ZEMVar<ZEMStateCommand> keep(this);  // ending inside a transition releases the engine's reference
  _InPass = true;
  // The pending mark is a flag, not a count: an action that values two agents causes one more
  // pass, not two. That pass starts from the state the previous one entered.
  do {
    _PendingPass = false;
    RunPass();
  } while (_PendingPass && _Running);
  _InPass = false;
}

void ZEMStateCommand::RunPass() {
  ZEMDialogState* state = _pCurrentState;
  ZEMDialogCondition::Pass pass;
  // Index-based: the graph is declared in BuildGraph, but a condition may add to it.
  for (std::size_t i = 0; i < _Transitions.size(); ++i) {
    ZEMDialogTransition* t = _Transitions[i].get();
    if (t->GetSourceState() != state) continue;
    bool holds = !t->GetCondition() || t->GetCondition()->Evaluate(pass);
    if (!_Running || _pCurrentState != state) return;  // a condition interrupted the command
    if (!holds) continue;
    // The result of the action is not read: the transition goes on to its target whatever the
    // action returns.
    if (ZEMDialogAction* action = t->GetAction()) action->Run();
    if (!_Running) return;  // the action interrupted the command
    if (!t->GetTargetState()) {
      Stop();
      return;
    }
    Enter(t->GetTargetState(), t->GetTargetState() == state);
    return;
  }
}

// The state is made current before its agents are re-armed, so a valuation during re-arming is
// checked against the new state. Example: with agents A (Repeat) and B, a transition back to the
// same state re-arms A and leaves B valued.
void ZEMStateCommand::Enter(ZEMDialogState* state, bool sameState) {
  _pCurrentState = state;
  for (int i = 1; i <= state->GetAgentCount(); ++i) {
    ZEMDialogAgent* agent = state->GetAgent(i);
    if (agent && (!sameState || (agent->GetBehaviour() & Repeat))) agent->InitializeAcquisition();
  }
}

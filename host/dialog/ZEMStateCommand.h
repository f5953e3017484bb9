#pragma once
// A command driven by the engine through a graph of states, agents, conditions and actions
// that it declares once, in BuildGraph.
//
// Life of a command run by ZEMCommandEngine::StartCommand:
//  1. BuildGraph, once, before the command runs.
//  2. Activate. A result other than ZEMStatusChangeRCCompleted ends it at once (step 5).
//  3. The initial state is entered: its agents are re-armed; when the current selection is
//     not empty, each CSO client of that state (AddCSOClient) is offered it as a pick.
//  4. Each valuation of an agent of the current state starts one pass: the transitions that
//     leave the state are tested in the order added and the first whose condition holds (a
//     null condition always holds) fires: its action runs, then the command enters the
//     target. Entering another state re-arms all its agents; staying in the same state
//     re-arms those with the Repeat behaviour only, so an action re-arms the agent it wants
//     valued again. Within a pass a method condition runs at most once (see
//     ZEMDialogCondition); a valuation made during a pass starts a new pass after it.
//  5. A null target ends the command: Desactivate, then Cancel, once. Being interrupted
//     (another command started, the host closing) does the same from any state.
//  6. The engine then lets go of the command: when Cancel asked for its delayed destruction,
//     that request holds the engine's reference and the loop deletes it after the dispatch;
//     otherwise the engine releases its reference itself.
// Valuations of agents not in the current state, and of a command not running, are ignored.
#include <memory>
#include <vector>

#include "host/dialog/ZEMDialogAgent.h"
#include "host/dialog/ZEMDialogCondition.h"
#include "host/dialog/ZEMDialogState.h"
#include "host/dialog/ZEMDialogTransition.h"
#include "host/dialog/ZEMMethodAction.h"
#include "host/dialog/ZEMMethodCondition.h"

class ZEMCommandEngine;

enum ZEMStatusChangeRC : int {
  ZEMStatusChangeRCCompleted = 0,
  ZEMStatusChangeRCAborted = 1,
};

class ZEMStateCommand : public ZEMDialogAgent {
  ZEM_DECLARE_INTERFACE(ZEMStateCommand)
 public:
  // The mode is kept; the engine runs one command at a time, whatever the mode.
  explicit ZEMStateCommand(const char* name, int behaviour = 0, int mode = 0);

  // Called by the engine (see above); the base does nothing and completes.
  virtual ZEMStatusChangeRC Activate(ZEMCommand* from, ZEMNotification* notification);
  virtual ZEMStatusChangeRC Desactivate(ZEMCommand* from, ZEMNotification* notification);
  virtual ZEMStatusChangeRC Cancel(ZEMCommand* from, ZEMNotification* notification);
  const char* GetResourceFilename(int index) const override;
  // Declares the graph. The base declares nothing: a command without initial state ends as
  // soon as it starts.
  virtual void BuildGraph();

  // The initial state, made on the first call with `name`; later calls give the same state.
  ZEMDialogState* GetInitialState(const char* name);
  ZEMDialogState* AddDialogState(const char* name);
  // `to` null ends the command. The transition belongs to the graph; null when `from` is null.
  ZEMDialogTransition* AddTransition(ZEMDialogState* from, ZEMDialogState* to,
                                     ZEMDialogCondition* condition,
                                     ZEMDialogAction* action = nullptr);

  // Conditions and actions belong to the graph; the pointers stay valid while the command lives.
  ZEMDialogCondition* IsOutputSetCondition(ZEMDialogAgent* agent);
  template <class Derived>
  ZEMDialogCondition* Condition(bool (Derived::*method)(void*), void* data = nullptr) {
    return Keep(
        std::make_unique<ZEMMethodCondition<Derived>>(static_cast<Derived*>(this), method, data));
  }
  ZEMDialogCondition* NotCondition(ZEMDialogCondition* condition);
  ZEMDialogCondition* AndCondition(ZEMDialogCondition* a, ZEMDialogCondition* b);
  // This host keeps no undo history: `undo` and `redo` are accepted and never run.
  template <class Derived>
  ZEMDialogAction* Action(bool (Derived::*action)(void*), bool (Derived::*undo)(void*) = nullptr,
                          bool (Derived::*redo)(void*) = nullptr, void* data = nullptr) {
    (void)undo;
    (void)redo;
    return Keep(
        std::make_unique<ZEMMethodAction<Derived>>(static_cast<Derived*>(this), action, data));
  }

  // The agent may be valued from the current selection when the command starts.
  void AddCSOClient(ZEMDialogAgent* agent);
  bool IsCSOClient(const ZEMDialogAgent* agent) const;

  ZEMDialogState* GetCurrentState() const { return _pCurrentState; }  // null unless running
  bool IsRunning() const { return _Running; }
  bool HasEnded() const { return _Ended; }

 protected:
  ~ZEMStateCommand() override;

 private:
  friend class ZEMCommandEngine;
  friend class ZEMDialogAgent;
  friend class ZEMDialogState;

  HRESULT Start(ZEMCommandEngine* engine);
  void Stop();
  HRESULT OfferPickToCurrentState(ZEMSO* paths);
  void Listen(ZEMDialogAgent* agent);
  void OnAgentValued(ZEMDialogAgent* agent);
  void RunPass();
  void Enter(ZEMDialogState* state, bool sameState);
  ZEMDialogCondition* Keep(std::unique_ptr<ZEMDialogCondition> condition);
  ZEMDialogAction* Keep(std::unique_ptr<ZEMDialogAction> action);

  ZEMCommandEngine* _pEngine = nullptr;  // back-pointer while an engine runs the command
  std::vector<std::unique_ptr<ZEMDialogState>> _States;
  std::vector<std::unique_ptr<ZEMDialogTransition>> _Transitions;
  std::vector<std::unique_ptr<ZEMDialogCondition>> _Conditions;
  std::vector<std::unique_ptr<ZEMDialogAction>> _Actions;
  std::vector<ZEMBaseUnknown_WR> _CSOClients;  // weak
  ZEMDialogState* _pInitialState = nullptr;
  ZEMDialogState* _pCurrentState = nullptr;
  bool _GraphBuilt = false;
  bool _Running = false;
  bool _Ended = false;
  bool _InPass = false;
  bool _PendingPass = false;
};

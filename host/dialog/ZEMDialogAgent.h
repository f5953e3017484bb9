#pragma once
// An agent of a state command: a value the command waits for. The command lists agents in
// its states; when an agent of the current state is valued, the command tests the
// transitions that leave that state (see ZEMStateCommand).
//
// An agent is armed (waiting) or valued. Accept values an armed agent by program;
// AcceptOnNotify makes a notification of a window value it; the engine offers picks in the
// tree to the agents that take them (ZEMPathElementAgent). A valued agent keeps its value, and
// takes no other, until it is re-armed: by InitializeAcquisition (an action does it to wait
// for the next click), by the engine when the command enters the agent's state from another
// state, or after each transition when the agent has the Repeat behaviour.
#include "host/dialog/ZEMCommand.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMSO;
class ZEMStateCommand;

class ZEMDialogAgent : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMDialogAgent)
 public:
  // Behaviour bits; other bits are kept and have no effect.
  enum Behaviour : int {
    // Re-armed by the engine after every transition that leads to a state holding it.
    Repeat = 0x1,
    // Valued only by Accept and by the notifications it accepts: takes no pick, no selection.
    OnlyByProgram = 0x10,
    // A pick of several nodes values it with every node it accepts (else the first only).
    MultiAcquisition = 0x40000,
  };

  // The mode is kept for the callers that pass one; the engine treats every agent alike.
  explicit ZEMDialogAgent(const char* name, int behaviour = 0, int mode = 0);

  int GetBehaviour() const { return _Behaviour; }
  int GetMode() const { return _Mode; }

  // Values an armed agent (with the notification that caused it, or null) and tells its
  // command, nested in the call. S_FALSE when it was valued already. The int is unused.
  HRESULT Accept(ZEMNotification* notification = nullptr, int unused = 0);
  // From now on a notification of the kind of `notification` sent by `sender` values the
  // agent (when it is armed). The agent listens weakly: either may go first.
  HRESULT AcceptOnNotify(ZEMCommand* sender, ZEMNotification* notification);
  // Forgets the value: the agent waits again.
  virtual void InitializeAcquisition();
  // Non-zero while valued.
  int IsOutputSet() const { return _OutputSet ? 1 : 0; }
  // The notification that valued it (borrowed), or null.
  ZEMNotification* GetValuationNotification() const { return _pValuation.get(); }

  // Resource file names of the class chain, the most derived first: index 0 names this
  // class; a derived class answers its own for 0 and passes index - 1 on. Null beyond.
  virtual const char* GetResourceFilename(int index) const;

  // The engine offers a pick (a set of selection paths) to the agents of the current state
  // in order; S_OK when this agent took it and is valued. The base takes no pick.
  virtual HRESULT OfferPick(ZEMSO* paths);

 protected:
  ~ZEMDialogAgent() override;
  // Marks the agent valued and tells the command; for derived agents that took a value.
  HRESULT SetValued(ZEMNotification* notification);

 private:
  friend class ZEMStateCommand;
  void OnAcceptNotification(ZEMCommand* sender, ZEMNotification* n, ZEMCommandClientData data);

  int _Behaviour;
  int _Mode;
  bool _OutputSet = false;
  ZEMVar<ZEMNotification> _pValuation;  // counted
  ZEMBaseUnknown_WR _Owner;             // the state command told of valuations (weak)
};

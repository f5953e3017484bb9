#pragma once
// Runs state commands, one at a time: starting one interrupts the one running. The host
// context owns one engine; front-ends and automation reach it there.
#include "host/base/ZEMResult.h"

class ZEMSO;
class ZEMStateCommand;

class ZEMCommandEngine {
 public:
  ZEMCommandEngine() = default;
  // The host closing: interrupts the running command.
  ~ZEMCommandEngine();
  ZEMCommandEngine(const ZEMCommandEngine&) = delete;
  ZEMCommandEngine& operator=(const ZEMCommandEngine&) = delete;

  // Takes over the caller's reference on `command` (its creation reference), interrupts the
  // running command, and runs this one (see ZEMStateCommand for the life of a command).
  // S_OK when it is running afterwards, S_FALSE when it ended while starting; E_INVALIDARG
  // for null; E_UNEXPECTED for a command already run (the reference is released).
  HRESULT StartCommand(ZEMStateCommand* command);
  // Ends the running command through Desactivate and Cancel; nothing when none runs.
  void Interrupt();
  ZEMStateCommand* GetCurrentCommand() const { return _pCurrent; }  // borrowed, or null

  // A pick of selection paths by the user: offered to the agents of the running command's
  // current state in order. S_OK when an agent took it, S_FALSE when none did or no command
  // runs.
  HRESULT Pick(ZEMSO* paths);

 private:
  friend class ZEMStateCommand;
  // The command has been cancelled: let go of it (see ZEMStateCommand, step 6).
  void OnCommandEnded(ZEMStateCommand* command);

  ZEMStateCommand* _pCurrent = nullptr;  // counted: the reference StartCommand took over
};

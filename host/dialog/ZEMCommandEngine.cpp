/*
 * Owns one counted reference to the current state command and passes picks to it. StartCommand
 * takes the reference, and OnCommandEnded gives it up unless the delayed-destruction queue has
 * taken it over.
 */
#include "host/dialog/ZEMCommandEngine.h"

#include "host/dialog/ZEMStateCommand.h"

ZEMCommandEngine::~ZEMCommandEngine() { Interrupt(); }

HRESULT ZEMCommandEngine::StartCommand(ZEMStateCommand* command) {
  if (!command) return E_INVALIDARG;
  if (command->IsRunning() || command->HasEnded()) {
    if (command != _pCurrent) command->Release();
    return E_UNEXPECTED;
  }
  Interrupt();
  // Set before Start, so a command that ends while starting is recognised by OnCommandEnded. That
  // clears the pointer, which tells the failure branch below not to release a second time.
  _pCurrent = command;
  HRESULT rc = command->Start(this);
  if (FAILED(rc)) {
    if (_pCurrent == command) {
      _pCurrent = nullptr;
      command->Release();
    }
    return rc;
  }
  return _pCurrent == command && command->IsRunning() ? S_OK : S_FALSE;
}

void ZEMCommandEngine::Interrupt() {
  if (ZEMStateCommand* command = _pCurrent) command->Stop();
}

void ZEMCommandEngine::OnCommandEnded(ZEMStateCommand* command) {
  if (command != _pCurrent) return;
  _pCurrent = nullptr;
  // A delayed-destruction request made in Cancel holds this reference now.
  if (!ZEMDelayedDestruction::IsRequested(command)) command->Release();
}

HRESULT ZEMCommandEngine::Pick(ZEMSO* paths) {
  if (!_pCurrent) return S_FALSE;
  return _pCurrent->OfferPickToCurrentState(paths);
}

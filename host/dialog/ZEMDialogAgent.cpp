/*
 * Turns an accepted value or notification into one valuation of the agent. Accept, called directly
 * or through OnAcceptNotification, goes to SetValued, which records the value and tells the owning
 * command. Further values are refused until InitializeAcquisition clears the flag.
 */
#include "host/dialog/ZEMDialogAgent.h"

#include "host/dialog/ZEMStateCommand.h"

ZEM_IMPLEMENT_INTERFACE(ZEMDialogAgent)

ZEMDialogAgent::ZEMDialogAgent(const char* name, int behaviour, int mode)
    : ZEMCommand(name), _Behaviour(behaviour), _Mode(mode) {}

ZEMDialogAgent::~ZEMDialogAgent() = default;

HRESULT ZEMDialogAgent::Accept(ZEMNotification* notification, int) {
  if (_OutputSet) return S_FALSE;
  return SetValued(notification);
}

HRESULT ZEMDialogAgent::SetValued(ZEMNotification* notification) {
  ZEMVar<ZEMDialogAgent> keep(this);  // the command may end and let go of its agents
  // Set before the command is told, so its conditions see the agent as valued and a nested Accept
  // returns S_FALSE.
  _OutputSet = true;
  _pValuation = notification;
  ZEMBaseUnknown_var owner = _Owner.Get();
  if (auto* command = dynamic_cast<ZEMStateCommand*>(owner.get())) command->OnAgentValued(this);
  return S_OK;
}

HRESULT ZEMDialogAgent::AcceptOnNotify(ZEMCommand* sender, ZEMNotification* notification) {
  if (!sender || !notification) return E_INVALIDARG;
  AddAnalyseNotificationCB(sender, notification, &ZEMDialogAgent::OnAcceptNotification, nullptr);
  return S_OK;
}

// The result is dropped: a notification reaching an agent already valued changes nothing.
void ZEMDialogAgent::OnAcceptNotification(ZEMCommand*, ZEMNotification* n, ZEMCommandClientData) {
  Accept(n, 0);
}

void ZEMDialogAgent::InitializeAcquisition() {
  _OutputSet = false;
  _pValuation = nullptr;
}

const char* ZEMDialogAgent::GetResourceFilename(int index) const {
  return index <= 0 ? "ZEMDialogAgent" : nullptr;
}

HRESULT ZEMDialogAgent::OfferPick(ZEMSO*) { return S_FALSE; }

/*
 * Turns user clicks and Escape on a row of standard buttons into one of three events. Two bit
 * masks hold the state, one for the buttons shown and one for those disabled, and a button counts
 * as enabled only when it is in the first and not in the second. Escape takes the same path as a
 * click, so it meets the same checks.
 */
#include "host/ui/ZEMVidFraDialog.h"

#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidFraDialog)
ZEM_VID_IMPLEMENT_META(ZEMVidFraDialog, ZEMVidFraWindow)

const ZEMSYPEvent* ZEMVidFraDialog::ApplyButtonClicked() {
  // Handlers are matched by the event's address, so the single static object is what identifies
  // the event.
  static const ZEMSYPEvent event("ApplyButtonClicked");
  return &event;
}

const ZEMSYPEvent* ZEMVidFraDialog::RejectButtonClicked() {
  static const ZEMSYPEvent event("RejectButtonClicked");
  return &event;
}

const ZEMSYPEvent* ZEMVidFraDialog::HelpButtonClicked() {
  static const ZEMSYPEvent event("HelpButtonClicked");
  return &event;
}

void ZEMVidFraDialog::SetStandardButtons(int buttons) {
  // Keeps the eight defined button bits: 0x141 becomes 0x41, OK and Help.
  _Buttons = buttons & 0xFF;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Buttons);
}

HRESULT ZEMVidFraDialog::SetButtonEnableFlag(int button, int enabled) {
  if (!IsSingleButton(button)) return E_INVALIDARG;
  const int disabled = enabled ? (_DisabledButtons & ~button) : (_DisabledButtons | button);
  if (disabled == _DisabledButtons) return S_OK;
  _DisabledButtons = disabled;
  // A hidden button's state is stored silently, since nothing visible changes.
  if (_Buttons & button) ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Buttons);
  return S_OK;
}

int ZEMVidFraDialog::GetButtonEnableFlag(int button) const {
  return IsSingleButton(button) && (_Buttons & button) && !(_DisabledButtons & button) ? 1 : 0;
}

void ZEMVidFraDialog::SetEscapeButton(int button) {
  _EscapeButton = IsSingleButton(button) ? button : NoButton;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Buttons);
}

HRESULT ZEMVidFraDialog::UserClickButton(int button) {
  // A combined mask such as OK | Cancel (3) counts as not enabled, so exactly one bit reaches the
  // choice of event below.
  if (FAILED(CheckUserAction()) || !GetButtonEnableFlag(button)) return E_UNEXPECTED;
  const ZEMSYPEvent* event = (button & (OK | Yes | Apply))                ? ApplyButtonClicked()
                             : (button & (Cancel | No | Close | Reject)) ? RejectButtonClicked()
                                                                         : HelpButtonClicked();
  ZEMVar<ZEMVidWidget> self(this);  // a handler may close and release the dialog
  auto args = ZEMVar<ZEMVidFraDialogButtonClickedEventArgs>::Adopt(
      new ZEMVidFraDialogButtonClickedEventArgs(event, button));
  if (!args) return E_OUTOFMEMORY;
  RaiseEvent(event, args);
  // Runs after the handlers, which therefore run before the dialog hides itself.
  AutoClose();
  return S_OK;
}

HRESULT ZEMVidFraDialog::UserPressEscape() {
  if (_EscapeButton == NoButton) return E_UNEXPECTED;
  return UserClickButton(_EscapeButton);
}

/*
 * Holds a button's title, icon and check state, tells the observer of changes and turns user
 * actions into notifications. UserCheck goes through UserClick, so it sends the same notifications
 * as a click, while SetCheckState by itself tells only the observer.
 */
#include "host/ui/ZEMVidCtlButton.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlButton)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlButton, ZEMVidCtl)

void ZEMVidCtlButton::SetTitle(const ZEMUnicodeString& title) {
  if (title == _Title) return;
  _Title = title;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Text);
}

void ZEMVidCtlButton::SetIconName(const char* fileName) {
  // Unlike SetTitle, this makes no comparison: setting the same name again still tells the
  // observer.
  _IconName = ZEMString(fileName);
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Icon);
}

void ZEMVidCtlButton::SetIconDimension(int width, int height) {
  _IconWidth = width < 0 ? 0 : width;
  _IconHeight = height < 0 ? 0 : height;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Icon);
}

void ZEMVidCtlButton::GetIconDimension(int& oWidth, int& oHeight) const {
  oWidth = _IconWidth;
  oHeight = _IconHeight;
}

void ZEMVidCtlButton::SetCheckState(int state) {
  // Folds the value to 0 or 1 before comparing: 5 becomes 1 on a check button and 0 on a push
  // button.
  state = (_Style == Check && state) ? 1 : 0;
  if (state == _CheckState) return;
  _CheckState = state;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::CheckState);
}

HRESULT ZEMVidCtlButton::UserClick() {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  ZEMVar<ZEMVidWidget> self(this);  // a listener may close the window holding the button
  // Toggled before both notifications, so their listeners read the new state.
  if (_Style == Check) SetCheckState(_CheckState ? 0 : 1);
  SendKindNotification(MouseReleaseKind);
  SendKindNotification(ClickKind);
  return S_OK;
}

HRESULT ZEMVidCtlButton::UserReleaseMouse() {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  SendKindNotification(MouseReleaseKind);
  return S_OK;
}

HRESULT ZEMVidCtlButton::UserCheck(int state) {
  if (FAILED(CheckUserAction()) || _Style != Check) return E_UNEXPECTED;
  // The click below toggles, so it may run only when the states differ; otherwise it would undo
  // the state asked for. A state of 7 counts as 1 here.
  if ((state ? 1 : 0) == _CheckState) return S_FALSE;
  return UserClick();
}

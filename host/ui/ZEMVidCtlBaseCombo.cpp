/*
 * Keeps a combo's selection and edit text, tells the observer of changes and raises events to
 * handlers. User selections go through SetSelectedIndex, and typed texts and line texts through
 * ChangeEditText, so a change by user or program follows the same order: state, observer, event.
 * Code that alters _Lines must call LinesChanged afterwards to bring the selection back in range.
 */
#include "host/ui/ZEMVidCtlBaseCombo.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlBaseCombo)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlBaseCombo, ZEMVidCtl)

const ZEMSYPEvent* ZEMVidCtlBaseCombo::ComboSelect() {
  static const ZEMSYPEvent event("ComboSelect");
  return &event;
}

const ZEMSYPEvent* ZEMVidCtlBaseCombo::ComboPreDropDown() {
  static const ZEMSYPEvent event("ComboPreDropDown");
  return &event;
}

const ZEMSYPEvent* ZEMVidCtlBaseCombo::TextChanged() {
  static const ZEMSYPEvent event("TextChanged");
  return &event;
}

ZEMVidCtlBaseCombo::ZEMVidCtlBaseCombo(ZEMCommand* parentCommand, const char* name, int style)
    : ZEMVidCtl(parentCommand, name), _Editable((style & Editable) ? 1 : 0) {}

HRESULT ZEMVidCtlBaseCombo::SetSelectedIndex(int index) {
  // With 3 lines, -1 to 2 are accepted.
  if (index < -1 || index >= GetLineCount()) return E_INVALIDARG;
  // Observers and handlers run inside this call and may let go of the combo; this reference keeps
  // it alive until the return.
  ZEMVar<ZEMVidWidget> self(this);
  if (index != _Selected) {
    _Selected = index;
    ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::SelectedIndex);
  }
  // Done before ComboSelect, so its handlers find the new text and TextChanged comes first.
  // Selecting -1 leaves the edit text as it was.
  if (_Editable && index >= 0) ChangeEditText(_Lines[static_cast<std::size_t>(index)].text);
  RaiseEvent(ComboSelect());
  return S_OK;
}

void ZEMVidCtlBaseCombo::SetMaxVisibleItems(int count) {
  count = count < 0 ? 0 : count;
  if (count == _MaxVisible) return;
  _MaxVisible = count;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::MaxVisibleItems);
}

HRESULT ZEMVidCtlBaseCombo::UserSelectLine(int index) {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  // Narrower than SetSelectedIndex: -1 is refused, so a user cannot select "none".
  if (index < 0 || index >= GetLineCount()) return E_INVALIDARG;
  return SetSelectedIndex(index);
}

HRESULT ZEMVidCtlBaseCombo::UserOpenDropDown() {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  RaiseEvent(ComboPreDropDown());
  return S_OK;
}

HRESULT ZEMVidCtlBaseCombo::UserTypeText(const ZEMUnicodeString& text) {
  if (FAILED(CheckUserAction()) || !_Editable) return E_UNEXPECTED;
  ChangeEditText(text);
  return S_OK;
}

void ZEMVidCtlBaseCombo::ChangeEditText(const ZEMUnicodeString& text) {
  if (!_Editable || text == _EditText) return;
  _EditText = text;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Text);
  RaiseEvent(TextChanged());
}

void ZEMVidCtlBaseCombo::LinesChanged() {
  if (_Selected >= GetLineCount()) {
    _Selected = -1;
    ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::SelectedIndex);
  }
  // Sent after the selection is corrected, so the observer does not meet an index past the end.
  ZEMVidObserver::NotifyLinesChanged(this);
}

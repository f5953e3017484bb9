/*
 * Keeps one line of text within a maximum length and filters what is typed. Program and user texts
 * both pass through Cut and are stored by SetText, which tells the observer; typing is also
 * validated and sends the modify notification.
 */
#include "host/ui/ZEMVidCtlLineEditor.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlLineEditor)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlLineEditor, ZEMVidCtl)

ZEMUnicodeString ZEMVidCtlLineEditor::Cut(const ZEMUnicodeString& text) const {
  // A limit of 0 skips the cut; with 3, a five-character text keeps its first three.
  if (_MaxLength > 0 && text.GetLengthInChar() > _MaxLength) return text.SubString(0, _MaxLength);
  return text;
}

void ZEMVidCtlLineEditor::SetText(const ZEMUnicodeString& text) {
  ZEMUnicodeString cut = Cut(text);
  if (cut == _Text) return;
  _Text = cut;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Text);
}

void ZEMVidCtlLineEditor::SetMaxLength(int length) {
  _MaxLength = length < 0 ? 0 : length;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Flags);
  // Applies the new limit to the current text; one that already fits compares equal and is left
  // alone.
  SetText(_Text);
}

void ZEMVidCtlLineEditor::SetReadOnlyFlag(int readOnly) {
  _ReadOnly = readOnly ? 1 : 0;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Flags);
}

void ZEMVidCtlLineEditor::SetValidator(ZEMVidIntValidator* validator) {
  _pValidator = validator;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Validator);
}

HRESULT ZEMVidCtlLineEditor::UserTypeText(const ZEMUnicodeString& text) {
  if (FAILED(CheckUserAction()) || _ReadOnly) return E_UNEXPECTED;
  ZEMUnicodeString cut = Cut(text);
  // The validator judges the cut text, the one that would be stored. Only Invalid is refused here,
  // so a text still short of Acceptable can be typed.
  if (_pValidator && _pValidator->Validate(cut) == ZEMVidIntValidator::Invalid) return E_INVALIDARG;
  if (cut == _Text) return S_OK;
  SetText(cut);
  SendKindNotification(ModifyKind);
  return S_OK;
}

HRESULT ZEMVidCtlLineEditor::UserPressReturn() {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  // Stricter than typing: the text must be Acceptable. This also covers text set by program, which
  // did not pass the validator.
  if (_pValidator && _pValidator->Validate(_Text) != ZEMVidIntValidator::Acceptable) return S_FALSE;
  SendKindNotification(ReturnPressedKind);
  return S_OK;
}

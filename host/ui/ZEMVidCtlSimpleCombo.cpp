/*
 * Keeps a combo's lines, each a text with an image name and a flag, in the line list that the base
 * combo also uses. Methods that edit lines change the list first and then call LinesChanged, while
 * the read methods check the index and return an empty value, zero or an error for a line that
 * does not exist. Text goes through the edit text or the selected line, depending on whether the
 * combo is editable.
 */
#include "host/ui/ZEMVidCtlSimpleCombo.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlSimpleCombo)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlSimpleCombo, ZEMVidCtlBaseCombo)

void ZEMVidCtlSimpleCombo::Clear() {
  // Holds a reference so that the combo outlives both notifying calls below, even if a listener
  // releases it.
  ZEMVar<ZEMVidWidget> self(this);
  _Lines.clear();
  LinesChanged();
  ChangeEditText(ZEMUnicodeString());
}

HRESULT ZEMVidCtlSimpleCombo::SetLine(const ZEMUnicodeString& text, const char* image, int index,
                                      int flag) {
  if (index < -1) return E_INVALIDARG;
  Line line{text, ZEMString(image), flag};
  if (index == -1 || index >= GetLineCount()) {
    // Pads up to the index so that the push lands on it: with 2 lines and index 5, the list grows
    // to 5 and the new line becomes number 5.
    if (index > GetLineCount()) _Lines.resize(static_cast<std::size_t>(index));
    _Lines.push_back(line);
  } else {
    _Lines[static_cast<std::size_t>(index)] = line;
  }
  LinesChanged();
  return S_OK;
}

void ZEMVidCtlSimpleCombo::AddItems(const ZEMListValZEMUnicodeString& texts) {
  for (const ZEMUnicodeString& t : texts) _Lines.push_back(Line{t, ZEMString(), 0});
  // One notification covers the whole batch.
  LinesChanged();
}

HRESULT ZEMVidCtlSimpleCombo::GetLine(int index, ZEMUnicodeString& oText) const {
  if (index < 0 || index >= GetLineCount()) return E_INVALIDARG;
  oText = _Lines[static_cast<std::size_t>(index)].text;
  return S_OK;
}

int ZEMVidCtlSimpleCombo::GetLineFlag(int index) const {
  if (index < 0 || index >= GetLineCount()) return 0;
  return _Lines[static_cast<std::size_t>(index)].flag;
}

ZEMString ZEMVidCtlSimpleCombo::GetLineImage(int index) const {
  if (index < 0 || index >= GetLineCount()) return ZEMString();
  return _Lines[static_cast<std::size_t>(index)].image;
}

ZEMUnicodeString ZEMVidCtlSimpleCombo::GetText() const {
  if (IsEditable()) return _EditText;
  int i = GetSelectedIndex();
  return i >= 0 ? _Lines[static_cast<std::size_t>(i)].text : ZEMUnicodeString();
}

HRESULT ZEMVidCtlSimpleCombo::SetText(const ZEMUnicodeString& text) {
  if (IsEditable()) {
    ChangeEditText(text);
    return S_OK;
  }
  for (int i = 0; i < GetLineCount(); ++i)
    if (_Lines[static_cast<std::size_t>(i)].text == text) return SetSelectedIndex(i);
  return E_FAIL;
}

void ZEMVidCtlSimpleCombo::SetImageDimension(int width, int height) {
  _ImageWidth = width < 0 ? 0 : width;
  _ImageHeight = height < 0 ? 0 : height;
  ZEMVidObserver::NotifyLinesChanged(this);
}

void ZEMVidCtlSimpleCombo::GetImageDimension(int& oWidth, int& oHeight) const {
  oWidth = _ImageWidth;
  oHeight = _ImageHeight;
}

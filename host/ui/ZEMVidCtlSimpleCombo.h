#pragma once
// The toolkit's combo of text lines, editable or not (see ZEMVidCtlBaseCombo).
#include "host/base/ZEMList.h"
#include "host/ui/ZEMVidCtlBaseCombo.h"

class ZEMVidCtlSimpleCombo : public ZEMVidCtlBaseCombo {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlSimpleCombo)
  ZEM_VID_DECLARE_META
 public:
  // `style`: ZEMVidCtlBaseCombo::Editable or 0.
  ZEMVidCtlSimpleCombo(ZEMCommand* parentCommand, const char* name, int style = 0)
      : ZEMVidCtlBaseCombo(parentCommand, name, style) {}

  // Removes every line and the selection, and empties the text of an editable combo.
  void Clear();
  // Sets line `index` (0-based); -1, or an index at or beyond the end, appends (lines in
  // between are added empty). `image` is an icon file name or null; a `flag` of 1 shows the
  // line emphasised. Raises no event; the selection stays on its index.
  HRESULT SetLine(const ZEMUnicodeString& text, const char* image = nullptr, int index = -1,
                  int flag = 0);
  // Appends the texts as lines.
  void AddItems(const ZEMListValZEMUnicodeString& texts);
  // The text of line `index`; E_INVALIDARG and an unchanged oText for no such line.
  HRESULT GetLine(int index, ZEMUnicodeString& oText) const;
  int GetLineFlag(int index) const;
  ZEMString GetLineImage(int index) const;

  // The shown text: an editable combo's own text, else the selected line's (empty for none).
  ZEMUnicodeString GetText() const;
  // Editable: replaces the text (TextChanged when it changes). Not editable: selects the first
  // line with that text (ComboSelect), or fails with E_FAIL when no line has it.
  HRESULT SetText(const ZEMUnicodeString& text);

  void SetAutoCompletionEnabledFlag(int enabled) { _AutoCompletion = enabled ? 1 : 0; }
  int GetAutoCompletionEnabledFlag() const { return _AutoCompletion; }
  // Size of the line icons, in pixels.
  void SetImageDimension(int width, int height);
  void GetImageDimension(int& oWidth, int& oHeight) const;

 protected:
  ~ZEMVidCtlSimpleCombo() override = default;

 private:
  int _AutoCompletion = 1;
  int _ImageWidth = 0;
  int _ImageHeight = 0;
};

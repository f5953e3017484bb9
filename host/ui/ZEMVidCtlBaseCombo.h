#pragma once
// A combo box: lines counted from 0, a selected line (-1 for none) and, when editable, a text
// of its own. Events:
// - ComboSelect: a line was selected, by the user or by SetSelectedIndex. SetSelectedIndex
//   raises it at once, nested in the call, on every call, also when the index does not change.
// - ComboPreDropDown: the user is opening the list of lines.
// - TextChanged: the text of an editable combo changed (typed, set, or taken from a line).
#include <vector>

#include "host/base/ZEMString.h"
#include "host/ui/ZEMVidCtl.h"

class ZEMVidCtlBaseCombo : public ZEMVidCtl {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlBaseCombo)
  ZEM_VID_DECLARE_META
 public:
  enum Style { Editable = 0x1 };

  static const ZEMSYPEvent* ComboSelect();
  static const ZEMSYPEvent* ComboPreDropDown();
  static const ZEMSYPEvent* TextChanged();

  ZEMVidCtlBaseCombo(ZEMCommand* parentCommand, const char* name, int style);

  int IsEditable() const { return _Editable; }
  int GetLineCount() const { return static_cast<int>(_Lines.size()); }
  int GetSelectedIndex() const { return _Selected; }
  // Selects a line (-1: none) and raises ComboSelect; an editable combo takes the line's text
  // first. E_INVALIDARG, and no event, for an index that is not a line.
  HRESULT SetSelectedIndex(int index);
  // How many lines the open list shows at a time (0: the front-end decides).
  void SetMaxVisibleItems(int count);
  int GetMaxVisibleItems() const { return _MaxVisible; }

  // User entry points.
  HRESULT UserSelectLine(int index);  // the index must be a line
  HRESULT UserOpenDropDown();
  HRESULT UserTypeText(const ZEMUnicodeString& text);  // editable combos only

 protected:
  struct Line {
    ZEMUnicodeString text;
    ZEMString image;  // icon file name, may be empty
    int flag = 0;     // 1 shows the line emphasised
  };

  ~ZEMVidCtlBaseCombo() override = default;
  // Sets the text of an editable combo, raising TextChanged when it changes.
  void ChangeEditText(const ZEMUnicodeString& text);
  void LinesChanged();

  std::vector<Line> _Lines;
  ZEMUnicodeString _EditText;

 private:
  int _Editable;
  int _Selected = -1;
  int _MaxVisible = 0;
};

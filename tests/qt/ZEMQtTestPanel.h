#pragma once
// A panel built with the host's widget toolkit as a command builds its own, for the Qt
// front-end's tests. It owns the dialog (one reference), logs the events it hears and, like
// the command, hides and releases the dialog when the rejecting button, Escape or the
// title-bar close end it.
//
//   grid:  Lbl_Title (0,0)      Id_Types (0,1)
//          Chkbx_Invert (1,0)   Edt_Number (1,1)  [validator 1..99, at most 2 characters]
//          Cmb_Value (2,0..1, editable)
//          SelectUnder_LayStack (3,0..1): Btn_Add (icon button), Btn_Remove (disabled)
#include <string>
#include <vector>

#include "host/dialog/ZEMCommand.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidCtlButtonIcon.h"
#include "host/ui/ZEMVidCtlCheckBox.h"
#include "host/ui/ZEMVidCtlLineEditor.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "host/ui/ZEMVidLayStack.h"

class ZEMQtTestPanel : public ZEMCommand {
 public:
  ZEMQtTestPanel() : ZEMCommand("owner") {
    _pDialog = new ZEMVidFraDialog(this, "Test_Panel");
    _pDialog->SetTitle("Test panel");
    _pDialog->SetStandardButtons(ZEMVidFraDialog::Apply | ZEMVidFraDialog::Reject);
    _pDialog->SetEscapeButton(ZEMVidFraDialog::Reject);
    auto grid = Make<ZEMVidLayGrid>("SelectUnder_Grid01");
    _pDialog->SetApplicativeWidget(grid);
    auto title = Place(grid, 0, 0, 1, Make<ZEMVidGPLabel>("Lbl_Title"), 1, 0);
    title->SetText("Type");
    _pTypes = Place(grid, 0, 1, 1, Make<ZEMVidCtlSimpleCombo>("Id_Types"));
    for (const char* t : {"Part", "Assembly", "Tool"}) _pTypes->SetLine(ZEMUnicodeString(t));
    _pTypes->SetLine("Assembly", "I_SUPlus.png", 1, 1);
    _pTypes->SetTooltipShortHelp("Object type");
    _pInvert = Place(grid, 1, 0, 1, Make<ZEMVidCtlCheckBox>("Chkbx_Invert"), 1, 0);
    _pInvert->SetTitle("Invert");
    _pNumber = Place(grid, 1, 1, 1, Make<ZEMVidCtlLineEditor>("Edt_Number"));
    _pNumber->SetValidator(ZEMVar<ZEMVidIntValidator>::Adopt(new ZEMVidIntValidator(1, 99)));
    _pNumber->SetMaxLength(2);
    _pValue = Place(grid, 2, 0, 2, Make<ZEMVidCtlSimpleCombo>("Cmb_Value", ZEMVidCtlBaseCombo::Editable));
    _pValue->SetLine("steel");
    auto stack = Place(grid, 3, 0, 2, Make<ZEMVidLayStack>("SelectUnder_LayStack"));
    stack->SetOrientation(ZEMVidLayStack::Horizontal);
    auto add = Make<ZEMVidCtlButtonIcon>("Btn_Add");
    stack->Append(add);
    _pAdd = add.get();
    _pAdd->SetTextures("I_SUPlus.png", "I_SUPlus.png", "I_SUPlus.png");
    _pAdd->SetTooltipShortHelp("Add the value");
    auto remove = Make<ZEMVidCtlButton>("Btn_Remove");
    stack->Append(remove);
    _pRemove = remove.get();
    _pRemove->SetIconName("I_SUMinus.png");
    _pRemove->SetEnableFlag(0);
    grid->SetColumnWeight(0, 0.0);

    using Combo = ZEMSYPWRefMethEventHandler<ZEMQtTestPanel>;
    Combo::Bind(_pTypes, ZEMVidCtlBaseCombo::ComboSelect(), this, &ZEMQtTestPanel::OnTypeSelected);
    Combo::Bind(_pTypes, ZEMVidCtlBaseCombo::ComboPreDropDown(), this, &ZEMQtTestPanel::OnDropDown);
    using Button = ZEMSYPWRefMethEventHandler<ZEMQtTestPanel, ZEMVidFraDialogButtonClickedEventArgs>;
    Button::Bind(_pDialog, ZEMVidFraDialog::ApplyButtonClicked(), this, &ZEMQtTestPanel::OnApply);
    Button::Bind(_pDialog, ZEMVidFraDialog::RejectButtonClicked(), this, &ZEMQtTestPanel::OnReject);
    AddAnalyseNotificationCB(_pDialog, _pDialog->GetCloseNotification(), &ZEMQtTestPanel::OnClose, nullptr);
    AddAnalyseNotificationCB(_pAdd, _pAdd->GetClickNotification(), &ZEMQtTestPanel::OnNotified, nullptr);
    AddAnalyseNotificationCB(_pInvert, _pInvert->GetClickNotification(), &ZEMQtTestPanel::OnNotified, nullptr);
    AddAnalyseNotificationCB(_pNumber, _pNumber->GetReturnPressedNotification(), &ZEMQtTestPanel::OnNotified, nullptr);
  }
  ~ZEMQtTestPanel() override { End(); }

  void Show() { _pDialog->SetVisibleFlag(1); }
  // Hides and releases the dialog, as a command's Cancel does.
  void End() {
    if (!_pDialog) return;
    _pDialog->SetVisibleFlag(0);
    _pDialog->Release();
    _pDialog = nullptr;
  }

  void OnTypeSelected(ZEMCommand*, ZEMSYPEventArgs*) { _Log.push_back("type " + std::to_string(_pTypes->GetSelectedIndex())); }
  void OnDropDown(ZEMCommand*, ZEMSYPEventArgs*) {
    _Log.push_back("dropdown");
    _pTypes->SetLine("Drawing");  // the lines may change while the list opens
  }
  void OnApply(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs* a) { _Log.push_back("apply " + std::to_string(a->GetButton())); }
  void OnReject(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs* a) {
    _Log.push_back("reject " + std::to_string(a->GetButton()));
    End();
  }
  void OnClose(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
    _Log.push_back("close");
    End();
  }
  void OnNotified(ZEMCommand* sender, ZEMNotification* n, ZEMCommandClientData) {
    _Log.push_back(std::string(sender->GetName()) + " " + n->GetKind());
  }

  ZEMVidFraDialog* _pDialog;  // counted: the one reference on the dialog
  // Borrowed: the dialog's widget tree holds them.
  ZEMVidCtlSimpleCombo* _pTypes;
  ZEMVidCtlCheckBox* _pInvert;
  ZEMVidCtlLineEditor* _pNumber;
  ZEMVidCtlSimpleCombo* _pValue;
  ZEMVidCtlButtonIcon* _pAdd;
  ZEMVidCtlButton* _pRemove;
  std::vector<std::string> _Log;

 private:
  // A widget made for the tree: the creation reference goes once it is placed.
  template <class W, class... Args>
  ZEMVar<W> Make(const char* name, Args... args) {
    return ZEMVar<W>::Adopt(new W(_pDialog, name, args...));
  }
  // Places a widget in a grid cell (the grid holds it) and gives it back, borrowed.
  template <class W>
  static W* Place(ZEMVidLayGrid* grid, int row, int column, int columns, const ZEMVar<W>& w, int left = 1,
                  int right = 1) {
    grid->Attach(w, ZEMVidLayGridConstraints(row, column, 1, columns, left, right, 0, 0));
    return w.get();
  }
};

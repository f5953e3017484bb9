#pragma once
// A small command with a panel built on the toolkit, for the driver's tests: a tree pick
// shows the panel; "Cmb_Kind" fills "Cmb_Item" and selects its first line (a nested chain)
// whose choice shows in "Lbl_Choice"; "Btn_Check" opens a message window when "Cmb_Filter"
// is empty; "Btn_Date" opens the calendar and its OK shows the day in "Lbl_Date"; Apply
// selects the children of the picked nodes whose label matches the filter; the rejecting
// button, Escape or the title-bar close end the command.
#include <vector>

#include "host/base/ZEMList.h"
#include "host/dialog/ZEMPathElementAgent.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMINavigateObject.h"

class ZEMPLMDlgDate;
class ZEMVidCtlSimpleCombo;
class ZEMVidFraDialog;
class ZEMVidFraDialogButtonClickedEventArgs;
class ZEMVidGPLabel;
class ZEMSYPEventArgs;

// A node of a test tree: a label and children (counted).
class ZEMAutoTestNode : public ZEMINavigateObject {
  ZEM_DECLARE_INTERFACE(ZEMAutoTestNode)
 public:
  explicit ZEMAutoTestNode(const char* label) : _Label(label) {}
  ZEMAutoTestNode* Add(const char* label);  // the new child, borrowed
  ZEMListValZEMUnicodeString* ListNodeTexts() override;
  ZEMListValZEMBaseUnknown_var* ListChildren() override;

 protected:
  ~ZEMAutoTestNode() override = default;

 private:
  ZEMUnicodeString _Label;
  std::vector<ZEMVar<ZEMAutoTestNode>> _Children;  // counted
};

class ZEMAutoTestCmd : public ZEMStateCommand {
 public:
  static constexpr const char* ClassName = "ZEMAutoTestCmd";
  static constexpr const char* PanelName = "Test_Panel";
  // Registers the class name with the dictionary (once per process).
  static void Register();
  // The level read back at BuildGraph (-1 when none was).
  static int _LevelSeen;

  ZEMAutoTestCmd();
  void BuildGraph() override;
  ZEMStatusChangeRC Cancel(ZEMCommand* from, ZEMNotification* notification) override;

 protected:
  ~ZEMAutoTestCmd() override;

 private:
  bool ShowPanel(void*);
  bool ApplyAction(void*);
  bool CancelAction(void*) { return true; }
  void OnApply(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs*);
  void OnKind(ZEMCommand*, ZEMSYPEventArgs*);
  void OnItem(ZEMCommand*, ZEMSYPEventArgs*);
  void OnCheck(ZEMCommand*, ZEMNotification*, ZEMCommandClientData);
  void OnDate(ZEMCommand*, ZEMNotification*, ZEMCommandClientData);
  void OnCalendarOK(ZEMCommand*, ZEMNotification*, ZEMCommandClientData);
  void OnCalendarCancel(ZEMCommand*, ZEMNotification*, ZEMCommandClientData);
  void CloseCalendar();

  ZEMPathElementAgent* _pNodeAgent = nullptr;  // owned: the three agents go in the destructor
  ZEMDialogAgent* _pApplyAgent = nullptr;
  ZEMDialogAgent* _pCancelAgent = nullptr;
  ZEMVidFraDialog* _pPanel = nullptr;          // counted
  ZEMVidCtlSimpleCombo* _pItemCombo = nullptr; // borrowed: the panel's tree holds it
  ZEMVidCtlSimpleCombo* _pFilterCombo = nullptr;
  ZEMVidGPLabel* _pChoice = nullptr;
  ZEMVidGPLabel* _pAnswer = nullptr;
  ZEMVidGPLabel* _pDate = nullptr;
  ZEMPLMDlgDate* _pCalendar = nullptr;          // counted until its delayed destruction
  std::vector<ZEMCallback> _CalendarCallbacks;
};

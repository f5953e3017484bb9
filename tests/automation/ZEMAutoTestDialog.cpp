/*
 * Builds a two-state command whose panel gives a known, readable result for each kind of user
 * action. A node pick fills the node agent and the move to the second state shows the panel. The
 * widget handlers then write their results into labels, while Apply and the ways of closing go
 * through an agent each, so that the state graph does the work. BuildGraph creates the agents and
 * the panel; Cancel gives up the calendar and the panel, and the destructor deletes the agents.
 */
#include "tests/automation/ZEMAutoTestDialog.h"

#include <memory>

#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidCtlButton.h"
#include "host/ui/ZEMVidCtlCheckBox.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "host/ui/ZEMVidLayGrid.h"

ZEM_IMPLEMENT_INTERFACE(ZEMAutoTestNode)

ZEMAutoTestNode* ZEMAutoTestNode::Add(const char* label) {
  _Children.push_back(ZEMVar<ZEMAutoTestNode>::Adopt(new ZEMAutoTestNode(label)));
  // The pointer stays good when later calls grow the vector, since that moves the references and
  // not the nodes.
  return _Children.back();
}

// The caller owns the list and deletes it. Its single text is read at index 1, as these lists
// count from 1.
ZEMListValZEMUnicodeString* ZEMAutoTestNode::ListNodeTexts() {
  return new ZEMListValZEMUnicodeString{_Label};
}

// The caller owns this list too. A node without children gives an empty list, not null.
ZEMListValZEMBaseUnknown_var* ZEMAutoTestNode::ListChildren() {
  auto* list = new ZEMListValZEMBaseUnknown_var;
  for (auto& c : _Children) list->Append(ZEMBaseUnknown_var(c.get()));
  return list;
}

// Shared by all commands of the process, so it keeps the last one's value until the next
// BuildGraph resets it.
int ZEMAutoTestCmd::_LevelSeen = -1;

namespace {
// The cast comes before the conversion to void*, which loses the type: whoever gets the pointer
// can only turn it back into the base it was made from.
void* Factory(void*) { return static_cast<ZEMBaseUnknown*>(new ZEMAutoTestCmd); }

// Places a new widget of the panel in the grid; the grid keeps the only reference.
template <class W>
W* Place(ZEMVidLayGrid* grid, W* widget, int row, int column) {
  if (!widget) return nullptr;
  grid->Attach(widget, ZEMVidLayGridConstraints(row, column, 1, 1, 1, 1, 1, 1));
  // Only after Attach, when the grid has its own reference; earlier it would drop the last one.
  // The returned pointer is therefore borrowed.
  widget->Release();
  return widget;
}
}  // namespace

void ZEMAutoTestCmd::Register() { ZEMFillDictionary::Register(ClassName, &Factory); }

ZEMAutoTestCmd::ZEMAutoTestCmd() : ZEMStateCommand(ClassName) {}

ZEMAutoTestCmd::~ZEMAutoTestCmd() {
  // The cast gives the braced list one element type. The pointers are still null if BuildGraph did
  // not run.
  for (ZEMDialogAgent* a : {_pApplyAgent, _pCancelAgent, static_cast<ZEMDialogAgent*>(_pNodeAgent)})
    if (a) ZEMCommandDeletion(a);
}

// The order matters: agents come first because the handlers and transitions take their pointers,
// and the panel is filled and wired while it is still hidden.
void ZEMAutoTestCmd::BuildGraph() {
  _pNodeAgent = new ZEMPathElementAgent("Node", ZEMINavigateObject::ClassName(),
                                        ZEMDialogAgent::MultiAcquisition);
  // No pick in the tree fills these two. They get their value from Accept calls or, for the cancel
  // agent, also from the panel's close notification.
  _pApplyAgent = new ZEMDialogAgent("Apply", ZEMDialogAgent::OnlyByProgram);
  _pCancelAgent = new ZEMDialogAgent("Cancel", ZEMDialogAgent::OnlyByProgram);

  _pPanel = new ZEMVidFraDialog(ZEMApplicationFrame::GetFrame()->GetMainWindow(), PanelName);
  _pPanel->SetTitle("Test panel");
  _pPanel->SetStandardButtons(ZEMVidFraDialog::Apply | ZEMVidFraDialog::Reject);
  // Escape acts as the reject button, so both end in the one handler added below.
  _pPanel->SetEscapeButton(ZEMVidFraDialog::Reject);
  auto* grid = new ZEMVidLayGrid(_pPanel, "Test_Grid");
  // Kept in a local only: OnKind gets this combo back as its sender.
  auto* kind = Place(grid, new ZEMVidCtlSimpleCombo(_pPanel, "Cmb_Kind"), 0, 0);
  _pItemCombo = Place(grid, new ZEMVidCtlSimpleCombo(_pPanel, "Cmb_Item"), 0, 1);
  _pChoice = Place(grid, new ZEMVidGPLabel(_pPanel, "Lbl_Choice"), 0, 2);
  _pFilterCombo = Place(grid, new ZEMVidCtlSimpleCombo(_pPanel, "Cmb_Filter", ZEMVidCtlBaseCombo::Editable), 1, 0);
  auto* check = Place(grid, new ZEMVidCtlButton(_pPanel, "Btn_Check"), 1, 1);
  _pAnswer = Place(grid, new ZEMVidGPLabel(_pPanel, "Lbl_Answer"), 1, 2);
  auto* date = Place(grid, new ZEMVidCtlButton(_pPanel, "Btn_Date"), 2, 0);
  _pDate = Place(grid, new ZEMVidGPLabel(_pPanel, "Lbl_Date"), 2, 1);
  Place(grid, new ZEMVidCtlCheckBox(_pPanel, "Chkbx_Keep"), 2, 2);
  _pPanel->SetApplicativeWidget(grid);
  // The panel holds the grid from the line above on, so the reference from new can go.
  grid->Release();
  // Filled before OnKind is bound, so adding the items cannot run the handler.
  kind->AddItems({"Part", "Assembly"});

  using H = ZEMSYPWRefMethEventHandler<ZEMAutoTestCmd>;
  H::Bind(kind, ZEMVidCtlBaseCombo::ComboSelect(), this, &ZEMAutoTestCmd::OnKind);
  H::Bind(_pItemCombo, ZEMVidCtlBaseCombo::ComboSelect(), this, &ZEMAutoTestCmd::OnItem);
  ZEMSYPWRefMethEventHandler<ZEMAutoTestCmd, ZEMVidFraDialogButtonClickedEventArgs>::Bind(
      _pPanel, ZEMVidFraDialog::ApplyButtonClicked(), this, &ZEMAutoTestCmd::OnApply);
  // The two buttons listen to different notifications, mouse release here and click below, so a
  // driver's click must bring about both kinds.
  AddAnalyseNotificationCB(check, check->GetMouseReleaseNotification(), &ZEMAutoTestCmd::OnCheck, nullptr);
  AddAnalyseNotificationCB(date, date->GetClickNotification(), &ZEMAutoTestCmd::OnDate, nullptr);
  _pCancelAgent->AcceptOnNotify(_pPanel, _pPanel->GetCloseNotification());

  // The rejecting button (and Escape) end the command through the cancel agent.
  class Reject : public ZEMSYPEventHandler {
   public:
    explicit Reject(ZEMDialogAgent* agent) : _Agent(agent) {}
    // Holds the agent for the length of the call. If it is already gone the cast gives null and
    // the click does nothing.
    void Invoke(ZEMCommand*, ZEMSYPEventArgs*) override {
      ZEMBaseUnknown_var agent = _Agent.Get();
      if (auto* a = dynamic_cast<ZEMDialogAgent*>(agent.get())) a->Accept();
    }
    bool IsTargetGone() const override { return _Agent.IsGone(); }

   private:
    // Does not keep the agent alive: the command's destructor deletes it, whatever handlers still
    // exist.
    ZEMBaseUnknown_WR _Agent;
  };
  auto reject = ZEMVar<Reject>::Adopt(new Reject(_pCancelAgent));
  _pPanel->AddHandler(ZEMVidFraDialog::RejectButtonClicked(), reject, 0);

  ZEMDialogState* first = GetInitialState("First");
  ZEMDialogState* second = AddDialogState("Second");
  first->AddDialogAgent(_pNodeAgent);
  second->AddDialogAgent(_pCancelAgent);
  second->AddDialogAgent(_pApplyAgent);
  // ShowPanel is a condition with a side effect. It stands second so that it runs once a node is
  // picked; a command that is merely started shows no panel.
  AddTransition(first, second, AndCondition(IsOutputSetCondition(_pNodeAgent), Condition(&ZEMAutoTestCmd::ShowPanel)));
  // Leads back to the same state, so the panel stays up and Apply can be pressed again.
  AddTransition(second, second, IsOutputSetCondition(_pApplyAgent), Action(&ZEMAutoTestCmd::ApplyAction));
  AddTransition(second, nullptr, IsOutputSetCondition(_pCancelAgent), Action(&ZEMAutoTestCmd::CancelAction));

  // A level that makes a replay build the same graph.
  _LevelSeen = -1;
  if (ZEMRecord* record = ZEMRecord::GetMain()) {
    if (record->IsCapture()) record->SetSoftwareRecordLevel("Test_Level", 1);
    else record->GetSoftwareRecordLevel("Test_Level", _LevelSeen);
  }
}

// Must return true, or the transition it is part of would not be taken.
bool ZEMAutoTestCmd::ShowPanel(void*) {
  _pPanel->SetVisibleFlag(1);
  return true;
}

// The calendar goes first, with its callbacks into this command. The null test lets a second call
// pass. The combos and labels belong to the panel's tree, so their pointers must not be used after
// the Release.
ZEMStatusChangeRC ZEMAutoTestCmd::Cancel(ZEMCommand*, ZEMNotification*) {
  CloseCalendar();
  if (_pPanel) {
    _pPanel->SetVisibleFlag(0);
    _pPanel->Release();
    _pPanel = nullptr;
  }
  RequestDelayedDestruction();
  return ZEMStatusChangeRCCompleted;
}

// Only marks the agent; the selection is made in ApplyAction when the transition fires.
void ZEMAutoTestCmd::OnApply(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs*) { _pApplyAgent->Accept(); }

bool ZEMAutoTestCmd::ApplyAction(void*) {
  // Takes back the agent's value. Left set, it would keep the condition of this looping transition
  // true.
  _pApplyAgent->InitializeAcquisition();
  const ZEMUnicodeString filter = _pFilterCombo->GetText();
  auto result = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  ZEMSO* picked = _pNodeAgent->GetListOfValues();
  // Picked elements count from 0, the children below from 1. With nothing picked the result stays
  // empty.
  for (int i = 0; picked && i < picked->GetSize(); ++i) {
    ZEMPathElement* root = picked->GetPathElement(i);
    // A missing path or a leaf without the interface gives null, which leaves the child list null
    // and skips the inner loop.
    auto nav = ZEMQueryVar<ZEMINavigateObject>(root ? root->GetLeaf() : nullptr);
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(nav ? nav->ListChildren() : nullptr);
    for (int c = 1; children && c <= children->Size(); ++c) {
      auto child = ZEMQueryVar<ZEMINavigateObject>((*children)[c]);
      std::unique_ptr<ZEMListValZEMUnicodeString> texts(child->ListNodeTexts());
      // With "Wheel*", "Wheel front" passes and "Saddle" does not. An empty filter becomes "*" and
      // lets every child through.
      if (!(*texts)[1].WildMatch(filter.IsEmpty() ? ZEMUnicodeString("*") : filter)) continue;
      // Each match extends its own copy: [Bike] becomes [Bike / Wheel front]. Adding to the picked
      // path itself would pile the children up on it.
      ZEMVar<ZEMPathElement> path = root->Clone();
      path->AddChildElement((*children)[c]);
      result->AddElement(path, 1);
    }
  }
  ZEMFrmEditor::GetCurrentEditor()->GetCSO()->AddSO(result, 1);
  return true;
}

void ZEMAutoTestCmd::OnKind(ZEMCommand* sender, ZEMSYPEventArgs*) {
  auto* kind = dynamic_cast<ZEMVidCtlSimpleCombo*>(sender);
  _pItemCombo->Clear();
  // Any text other than "Part" gets the assembly's list.
  if (kind->GetText() == ZEMUnicodeString("Part"))
    _pItemCombo->AddItems({"Bolt", "Nut"});
  else
    _pItemCombo->AddItems({"Frame", "Wheel", "Saddle"});
  _pItemCombo->SetSelectedIndex(0);  // runs OnItem before this handler goes on
  _pChoice->SetText(_pChoice->GetText() + ZEMUnicodeString(" <") + kind->GetText());
}

// Replaces the whole label, including the " <" part that OnKind added: "Frame <Assembly" becomes
// "Wheel".
void ZEMAutoTestCmd::OnItem(ZEMCommand*, ZEMSYPEventArgs*) {
  _pChoice->SetText(_pItemCombo->GetText());
}

void ZEMAutoTestCmd::OnCheck(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  if (!_pFilterCombo->GetText().IsEmpty()) return;
  auto message = ZEMVar<ZEMDlgNotify>::Adopt(
      new ZEMDlgNotify(_pPanel, "Test_Empty", ZEMDlgNotify::InformationIcon | ZEMDlgNotify::OKCancelButtons));
  // Returns once the window is answered, so the label is already set when the click that led here
  // is over.
  const int answer = message->DisplayBlocked("Type a filter first", "Empty filter");
  _pAnswer->SetText(answer == ZEMDlgNotify::OK ? "OK" : answer == ZEMDlgNotify::Cancel ? "Cancel" : "Closed");
  message->RequestDelayedDestruction();
  // The delayed destruction takes over the reference. Without Detach the variable would release it
  // a second time.
  message.Detach();
}

void ZEMAutoTestCmd::OnDate(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  // One calendar at a time: a further click changes nothing while one is open.
  if (_pCalendar) return;
  _pCalendar = new ZEMPLMDlgDate(ZEMApplicationFrame::GetFrame()->GetMainWindow(), "Calendar", 0x40e00, 7);
  _pCalendar->SetFather(this);
  using M = void (ZEMAutoTestCmd::*)(ZEMCommand*, ZEMNotification*, ZEMCommandClientData);
  // One notification takes the date; the other four count as cancelling.
  const std::pair<ZEMNotification*, M> bindings[] = {
      {_pCalendar->GetDiaOKNotification(), &ZEMAutoTestCmd::OnCalendarOK},
      {_pCalendar->GetDiaCANCELNotification(), &ZEMAutoTestCmd::OnCalendarCancel},
      {_pCalendar->GetDiaCLOSENotification(), &ZEMAutoTestCmd::OnCalendarCancel},
      {_pCalendar->GetWindCloseNotification(), &ZEMAutoTestCmd::OnCalendarCancel},
      {_pCalendar->GetMDICloseNotification(), &ZEMAutoTestCmd::OnCalendarCancel}};
  // The handles are kept because CloseCalendar needs them to remove the callbacks.
  for (const auto& [n, m] : bindings)
    _CalendarCallbacks.push_back(AddAnalyseNotificationCB(_pCalendar, n, m, nullptr));
  // Shown last, with its callbacks in place. Unlike the message window it does not block: the date
  // arrives later through OnCalendarOK.
  _pCalendar->SetVisibility(ZEMPLMDlgDate::Shown);
}

void ZEMAutoTestCmd::OnCalendarOK(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  ZEMTime day;
  // If the date cannot be read the label keeps its old text, and the calendar closes all the same.
  if (_pCalendar && SUCCEEDED(_pCalendar->GetDate(day))) _pDate->SetText(day.ConvertToString("%Y-%m-%d"));
  CloseCalendar();
}

void ZEMAutoTestCmd::OnCalendarCancel(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  _pDate->SetText("cancelled");
  CloseCalendar();
}

// Reached from the calendar's own handlers and from Cancel, so it may find nothing open.
void ZEMAutoTestCmd::CloseCalendar() {
  if (!_pCalendar) return;
  _pCalendar->SetVisibility(ZEMPLMDlgDate::Hidden);
  // Removed before the calendar is given up, so that no late notification from it reaches this
  // command.
  for (ZEMCallback cb : _CalendarCallbacks) RemoveAnalyseNotificationCB(cb);
  _CalendarCallbacks.clear();
  // Delayed, because the calendar may be the one sending the notification being handled. Setting
  // the pointer to null then lets OnDate open a new one.
  _pCalendar->RequestDelayedDestruction();
  _pCalendar = nullptr;
}

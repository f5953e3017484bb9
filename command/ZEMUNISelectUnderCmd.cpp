/*
 * Selects the nodes below picked tree nodes that meet the criteria set in a panel. CheckRootNodes
 * turns the pick into root nodes and offers the types found under them. ApplyAction then reads the
 * criteria, completes the session, and walks the expanded part of the tree into _pResultSet, which
 * goes to the current selection. Collapsed nodes met on the way gather in _Collapsed, and
 * CountHidden reports the matches below them. DryRun takes the same walk on a scratch set for a
 * preview. The criteria members, _Collapsed and _pReasons are shared by these steps, so criteria
 * must be read before a walk and hidden matches counted after it.
 */
#include "command/ZEMUNISelectUnderCmd.h"

#include <cstdint>
#include <memory>
#include <string>

#include "host/base/ZEMEnvironment.h"
#include "host/base/ZEMTime.h"
#include "host/dialog/ZEMDialogAgent.h"
#include "host/dialog/ZEMPathElementAgent.h"
#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmLayout.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMIWindowWithGraph.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "host/plm/ARQUniSceneQueryServices.h"
#include "host/plm/ZEMAttributeInfos.h"
#include "host/plm/ZEMCkePLMNavPublicServices.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMAttribute.h"
#include "host/plm/ZEMPLMCoreTypes.h"
#include "host/plm/ZEMPLMRepositoryName.h"
#include "host/plm/ZEMPLMTypeDescriptor.h"
#include "host/plm/ZEMPLMTypeH.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMPLMFinderCloudProbesServices.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "panel/ZEMUNISelectUnderDlg.h"

namespace {

constexpr const char* kCatalog = "ZEMUNISelectUnderCmd";
// Name of the record level that decides in BuildGraph whether a refused pick ends the command.
constexpr const char* kExitLevel = "SelectUnder_ExitOnNotExpandedNode";
// Stands in _TypeName when the panel gives no type: MatchesCriteria then compares the node's
// label, and session completion is skipped.
constexpr const char* kTreeNodeType = "TreeNode";
// Texts the matcher compares with on every node, made once.
const ZEMUnicodeString kAnyValue("*");
// Joins several values in one attribute text. An exact comparison looks for the criterion with a
// separator on both sides, so "alu" is found in ";steel;alu;" but not in ";steel;alumina;".
const ZEMUnicodeString kValueSeparator(";");
// This attribute and the discipline below rule out navigation representations: a node that met the
// criteria is dropped when its identifier contains the marker or its discipline is one of the two
// listed.
const ZEMUnicodeString kExternalIdAttribute("PLM_ExternalID");
const ZEMUnicodeString kNavRepReference("_NavRepRef");
const ZEMUnicodeString kDisciplineAttribute("V_discipline");
const ZEMUnicodeString kNavRepDiscipline("NavRep");
const ZEMUnicodeString kInstNavRepDiscipline("InstNavRep");
constexpr int kNotifyStyle = 0x4004000;  // information icon, OK button

// The node agent takes several nodes at once: 0x40000 is the engine's MultiAcquisition; the
// other bits are kept by the engine and have no effect. No Repeat bit: the check re-arms the
// agent itself after a refusal.
constexpr int kNodeAgentBehaviour = 0x840800;
// The button agents are valued only by Accept and by the panel's close: the engine's
// OnlyByProgram. The mode 3 is kept and has no effect.
constexpr int kButtonAgentBehaviour = 0x10;
constexpr int kButtonAgentMode = 3;

ZEMUnicodeString Message(const char* key, const ZEMUnicodeString* params = nullptr, int count = 0,
                         const ZEMUnicodeString& fallback = ZEMUnicodeString()) {
  return ZEMMsgCatalog::BuildMessage(kCatalog, key, params, count, fallback);
}

// The PLM component behind `object`, one reference, or null; the host's result in oRc.
ZEMVar<ZEMIPLMComponent> QueryComponent(ZEMBaseUnknown* object, HRESULT* oRc = nullptr) {
  // QueryInterface hands out a counted reference, which Adopt takes over without adding another,
  // so callers have nothing to release. A null object gives the same result as one without the
  // interface.
  void* p = nullptr;
  HRESULT rc = object ? object->QueryInterface(IID_ZEMIPLMComponent, &p) : E_NOINTERFACE;
  if (oRc) *oRc = rc;
  return ZEMVar<ZEMIPLMComponent>::Adopt(SUCCEEDED(rc) ? static_cast<ZEMIPLMComponent*>(p) : nullptr);
}

// The first text of a navigable node (its label); false when it has none.
bool FirstText(ZEMBaseUnknown* node, ZEMUnicodeString& oText) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!navigate) return false;
  // The caller owns the list, hence the unique_ptr. Host lists count from 1, so position 1 is the
  // first text.
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate->ListNodeTexts());
  if (!texts || texts->IsEmpty()) return false;
  oText = (*texts)[1];
  return true;
}

// These lists hold bare pointers that each carry one reference. RemoveAll drops only the pointers,
// so the references have to be given back first.
void ReleaseTypes(ZEMListPtrZEMPLMType& types) {
  for (ZEMPLMType* type : types)
    if (type) type->Release();
  types.RemoveAll();
}

// A boolean value as the panel offers it (the host's texts for true and false).
ZEMUnicodeString BooleanText(const ZEMUnicodeString& stored) {
  // Only a lower-cased copy is compared, so "True" and "TRUE" both find the catalogue text, while
  // a value that is neither true nor false comes back exactly as stored.
  ZEMUnicodeString lower = stored;
  lower.ToLower();
  const char* key = lower == ZEMUnicodeString("true") ? "TRUE" : lower == ZEMUnicodeString("false") ? "FALSE" : nullptr;
  if (!key) return stored;
  return ZEMMsgCatalog::BuildMessage("ZEMImmAttributeBasicFrame", key, nullptr, 0, ZEMUnicodeString(key));
}

std::int64_t ToNumber(const ZEMUnicodeString& text) {
  // Starts at 0, which is the result when the conversion writes nothing. Dates pass through here
  // as 64-bit counts.
  std::int64_t value = 0;
  text.ConvertToNum(&value, "%I64d");
  return value;
}

}  // namespace

// The root list and the result set live as long as the command. The agents and the panel are made
// later, in BuildGraph, so the other methods test them for null.
ZEMUNISelectUnderCmd::ZEMUNISelectUnderCmd() : ZEMStateCommand("ZEMUNISelectUnderCmd", 0, 0) {
  _pRootNodes = new ZEMListValZEMBaseUnknown_var;
  _pResultSet = new ZEMSO(0);
  ZEMPLMFinderCloudProbesServices::AddUsageProbe(ZEMPLMFinderCloudProbesServices::_appIdPF, "usage", "command",
                                                 "ARQPRFI_PF_SelectUnder",
                                                 ZEMPLMFinderCloudProbesServices::_lblPF_Commands);
}

ZEMUNISelectUnderCmd::~ZEMUNISelectUnderCmd() {
  // Repeats the unsubscribing of Cancel for a command destroyed without it. Cancel leaves the
  // members at zero or null, so after it these steps find nothing to do. The tree must let go of
  // this observer before the object is gone.
  WatchTree(nullptr);
  if (_RevealCallback) RemoveAnalyseNotificationCB(_RevealCallback);
  if (_PreviewCallback) RemoveAnalyseNotificationCB(_PreviewCallback);
  _RevealCallback = _PreviewCallback = 0;
  _pCSO = nullptr;
  if (_pResultSet) {
    _pResultSet->Release();
    _pResultSet = nullptr;
  }
  if (_pApplyAgent) ZEMCommandDeletion(_pApplyAgent);
  if (_pCancelAgent) ZEMCommandDeletion(_pCancelAgent);
  if (_pNodeAgent) ZEMCommandDeletion(_pNodeAgent);
  _pApplyAgent = nullptr;
  _pCancelAgent = nullptr;
  _pNodeAgent = nullptr;
  if (_pRootNodes) {
    _pRootNodes->RemoveAll();
    delete _pRootNodes;
    _pRootNodes = nullptr;
  }
  // Cancel released the panel.
  _pPanel = nullptr;
}

// Activation and deactivation need no work of their own: the transitions made in BuildGraph drive
// the command.
ZEMStatusChangeRC ZEMUNISelectUnderCmd::Activate(ZEMCommand*, ZEMNotification*) {
  return ZEMStatusChangeRCCompleted;
}

ZEMStatusChangeRC ZEMUNISelectUnderCmd::Desactivate(ZEMCommand*, ZEMNotification*) {
  return ZEMStatusChangeRCCompleted;
}

ZEMStatusChangeRC ZEMUNISelectUnderCmd::Cancel(ZEMCommand*, ZEMNotification*) {
  // The search ends: its report no longer describes a search that can run again.
  WatchTree(nullptr);
  if (_RevealCallback) RemoveAnalyseNotificationCB(_RevealCallback);
  if (_PreviewCallback) RemoveAnalyseNotificationCB(_PreviewCallback);
  _RevealCallback = _PreviewCallback = 0;
  // The entries hold references to nodes and paths of the tree, which should not outlive the
  // search.
  _Collapsed.clear();
  if (ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor()) {
    if (ZEMFrmSearchReport* report = editor->GetSearchReport()) report->Clear();
    if (ZEMFrmMatchReasons* reasons = editor->GetMatchReasons()) reasons->Clear();
  }
  // Gives back the creation reference of the panel. The null pointer then tells the late callers,
  // such as TreeChanged, that there is no panel.
  if (_pPanel) {
    _pPanel->SetVisibleFlag(0);
    _pPanel->Release();
    _pPanel = nullptr;
  }
  // Delayed because Cancel is itself running on this object and still has to return through it.
  RequestDelayedDestruction();
  return ZEMStatusChangeRCCompleted;
}

const char* ZEMUNISelectUnderCmd::GetResourceFilename(int index) const {
  // Index 0 and below name this command's own resources; higher ones continue with the agent's,
  // shifted by one, so index 1 asks ZEMDialogAgent for its index 0.
  if (index <= 0) return "ZEMUNISelectUnderCmd";
  return ZEMDialogAgent::GetResourceFilename(index - 1);
}

void ZEMUNISelectUnderCmd::BuildGraph() {
  // Two states are built: First waits for the picked nodes, Second for Apply or cancel. The agent
  // accepts navigation occurrences and, by the added type, nodes of the immersive tree.
  _pNodeAgent = new ZEMPathElementAgent("ImmersiveObject", ZEMIPLMNavOccurrence::ClassName(), kNodeAgentBehaviour);
  if (_pNodeAgent) {
    _pNodeAgent->AddElementType(ZEMIImmUITreeNode::ClassId());
    AddCSOClient(_pNodeAgent);
  }

  ZEMApplicationFrame* frame = ZEMApplicationFrame::GetFrame();
  // Created once for the whole command; Cancel releases it. It is filled only when CheckRootNodes
  // accepts a pick.
  _pPanel = new ZEMUNISelectUnderDlg(frame ? frame->GetMainWindow() : nullptr, "Select Under");

  _pApplyAgent = new ZEMDialogAgent("ApplyAgent", kButtonAgentBehaviour, kButtonAgentMode);
  _pCancelAgent = new ZEMDialogAgent("CancelAgent", kButtonAgentBehaviour, kButtonAgentMode);
  // Closing the panel's window values the same agent as its reject button, so both leave through
  // the one cancel transition.
  if (_pCancelAgent && _pPanel) _pCancelAgent->AcceptOnNotify(_pPanel, _pPanel->GetCloseNotification());

  ZEMDialogState* first = GetInitialState("First");
  ZEMDialogState* second = AddDialogState("Second");
  if (first) first->AddDialogAgent(_pNodeAgent);
  if (second) {
    second->AddDialogAgent(_pCancelAgent);
    second->AddDialogAgent(_pApplyAgent);
  }

  int level = 1;
  // A capture writes level 1 and a replay takes the level from its record, so the record decides
  // whether the exit transition below is made. Outside both, the level stays 1.
  if (ZEMRecord* record = ZEMRecord::GetMain()) {
    if (record->IsCapture())
      record->SetSoftwareRecordLevel(kExitLevel, 1);
    else if (record->IsReplay())
      record->GetSoftwareRecordLevel(kExitLevel, level);
  }

  // A null target state ends the command. With a level other than 0 a refused pick therefore
  // closes it; with 0 that transition is missing and the command stays in First, where
  // CheckRootNodes has armed the agent for another pick.
  ZEMDialogCondition* picked = IsOutputSetCondition(_pNodeAgent);
  if (level != 0)
    AddTransition(first, nullptr, AndCondition(picked, NotCondition(Condition(&ZEMUNISelectUnderCmd::CheckRootNodes))));
  AddTransition(first, second, AndCondition(picked, Condition(&ZEMUNISelectUnderCmd::CheckRootNodes)));
  // Second leads back to itself, so Apply can be run again with other criteria on the same roots
  // until the command is cancelled.
  AddTransition(second, second, IsOutputSetCondition(_pApplyAgent), Action(&ZEMUNISelectUnderCmd::ApplyAction));
  AddTransition(second, nullptr, IsOutputSetCondition(_pCancelAgent), Action(&ZEMUNISelectUnderCmd::CancelAction));

  if (ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor())
    if (ZEMFrmSearchReport* report = editor->GetSearchReport()) {
      // The identifiers are kept because Cancel and the destructor need them to end the
      // subscriptions; 0 means there is none.
      _RevealCallback = AddAnalyseNotificationCB(report, report->GetRevealNotification(),
                                                 &ZEMUNISelectUnderCmd::OnReveal, nullptr);
      _PreviewCallback = AddAnalyseNotificationCB(report, report->GetPreviewNotification(),
                                                  &ZEMUNISelectUnderCmd::OnPreview, nullptr);
    }

  // The handlers find their target as a state command, by the base's meta-class.
  using Handler = ZEMSYPWRefMethEventHandler<ZEMStateCommand, ZEMVidFraDialogButtonClickedEventArgs>;
  Handler::Bind(_pPanel, ZEMVidFraDialog::ApplyButtonClicked(), this,
                static_cast<Handler::Method>(&ZEMUNISelectUnderCmd::OnApplyButton));
  Handler::Bind(_pPanel, ZEMVidFraDialog::RejectButtonClicked(), this,
                static_cast<Handler::Method>(&ZEMUNISelectUnderCmd::OnRejectButton));
}

void ZEMUNISelectUnderCmd::OnApplyButton(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs*) {
  // The agent is valued instead of calling ApplyAction directly: the transition out of Second then
  // runs the action, so a click does nothing to the search while the command is in another state.
  if (_pApplyAgent) _pApplyAgent->Accept(nullptr, 0);
}

void ZEMUNISelectUnderCmd::OnRejectButton(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs*) {
  if (_pCancelAgent) _pCancelAgent->Accept(nullptr, 0);
}

void ZEMUNISelectUnderCmd::OnReveal(ZEMCommand*, ZEMNotification*, void*) {
  // A reveal ends in the same Apply as the button, so nodes expanded by then are walked and
  // selected like the others.
  if (_pApplyAgent) _pApplyAgent->Accept(nullptr, 0);
}

// Nothing to do here: the transition's null target ends the command, and the clearing up is done
// in Cancel.
bool ZEMUNISelectUnderCmd::CancelAction(void*) { return true; }

void ZEMUNISelectUnderCmd::OnPreview(ZEMCommand* sender, ZEMNotification*, void*) {
  auto* report = dynamic_cast<ZEMFrmSearchReport*>(sender);
  if (!report) return;
  // Asked from a loop nested in Apply (a message window it shows): counted after it.
  if (_Applying) {
    report->AskPreview();
    return;
  }
  // Holds a reference on the command until this method returns, in case something the dry run
  // calls releases it.
  ZEMVar<ZEMUNISelectUnderCmd> keep(this);
  ZEMFrmSearchReport::Preview preview;
  std::vector<ZEMFrmSearchReport::Branch> branches;
  // When nothing can be counted, for instance without criteria, the earlier preview is cleared so
  // that its numbers do not stay on show.
  if (DryRun(report->PreviewMayComplete(), preview, branches))
    report->SetPreview(preview, std::move(branches));
  else
    report->ClearPreview();
}

ZEMNavigBox* ZEMUNISelectUnderCmd::CurrentNavigBox() {
  // Each step may be missing: no layout, no current window, or a window without a graph. All of
  // these give null, which WatchTree takes as nothing to watch.
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  auto withGraph =
      ZEMQueryVar<ZEMIWindowWithGraph>(static_cast<ZEMCommand*>(layout ? layout->GetCurrentWindow() : nullptr));
  return withGraph ? withGraph->GetNavigBox() : nullptr;
}

void ZEMUNISelectUnderCmd::WatchTree(ZEMNavigBox* box) {
  // The address alone does not prove it is the same box, since a new one can take the place of a
  // destroyed one. The reference tells whether the watched box still exists, and an unchanged box
  // is not observed twice.
  if (box == _pWatchedBox && _WatchedBoxRef.Get()) return;
  // Only a box that still exists may be called to remove the observer.
  if (_pWatchedBox && _WatchedBoxRef.Get()) _pWatchedBox->RemoveObserver(this);
  _pWatchedBox = box;
  _WatchedBoxRef.Set(box);
  if (box) box->AddObserver(this);
}

void ZEMUNISelectUnderCmd::TreeChanged() {
  // Apply's own selection, completion and Reveal's expansions are what the report counts;
  // the panel's navigation steps give the selection back as it was.
  if (_Applying || (_pPanel && _pPanel->IsNavigating())) return;
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  if (!report || report->IsRevealing()) return;
  // The report is marked at once, but the recount is only asked for here. It runs in OnPreview
  // when the report sends its notification, so a burst of tree changes does not start a walk for
  // each.
  report->MarkStale();
  // What Apply would select may have changed with it: counted again once the changes pause.
  if (report->HasPreview() || report->HasReport()) report->AskPreview();
}

void ZEMUNISelectUnderCmd::ShowMessage(const char* windowName, const char* titleKey, const char* textKey) {
  ZEMDlgNotify* window = new ZEMDlgNotify(ZEMFrmLayout::applicationWindow(), windowName, kNotifyStyle);
  if (!window) return;
  ZEMUnicodeString title = Message(titleKey);
  ZEMUnicodeString text = Message(textKey);
  // Returns only once the user has closed the window. Its nested event loop can deliver other
  // notifications meanwhile, which is why OnPreview tests _Applying.
  window->DisplayBlocked(text, title);
  window->RequestDelayedDestruction();  // takes over the creation reference
}

// ---------------------------------------------------------------------------------------------
// Root-node check

bool ZEMUNISelectUnderCmd::CheckRootNodes(void*) {
  // Serves as the condition of both transitions out of First. It returns true only once the panel
  // has types to offer for the roots kept in _pRootNodes; a refusal empties that list.
  if (!_pRootNodes) return false;

  if (_pNodeAgent) {
    // A single pick comes as one element, several as a set of paths. From a path only the leaf
    // counts, and in both cases only navigation occurrences become roots.
    if (ZEMBaseUnknown* picked = _pNodeAgent->GetElementValue()) {
      if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(picked)) _pRootNodes->Append(ZEMBaseUnknown_var(picked));
    } else if (ZEMSO* paths = _pNodeAgent->GetListOfValues()) {
      for (int i = 0; i < paths->GetSize(); ++i) {
        ZEMPathElement* path = paths->GetPathElement(i);
        if (!path) continue;
        // A path is read through a cursor of its own: after this reset the first NextFatherElement
        // gives the leaf itself.
        path->InitToLeafElement();
        ZEMBaseUnknown* leaf = path->NextFatherElement();
        if (leaf && ZEMQueryVar<ZEMIPLMNavOccurrence>(leaf)) _pRootNodes->Append(ZEMBaseUnknown_var(leaf));
      }
    }
  }
  // A pick with no occurrence in it leaves nothing to search below.
  if (!_pRootNodes->IsEmpty()) {
    // Must be null when passed in, or the lookup refuses it. If no controller is found it stays
    // null, every expansion test fails and the pick is refused.
    ZEMNavigController* controller = nullptr;
    FindNavigController(controller);
    // Goes from the last to the first because a removal moves the later positions down: with three
    // roots, removing position 2 moves the third to 2, and that one has already been tested.
    for (int i = _pRootNodes->Size(); i >= 1; --i)
      if (FAILED(IsExpandedInTree(controller, (*_pRootNodes)[i]))) _pRootNodes->RemovePosition(i);
  }

  ZEMListPtrZEMPLMType types;
  // Only 0 accepts: S_FALSE from the walk means the last root listed no children.
  HRESULT rc = _pRootNodes->IsEmpty() ? E_FAIL : CollectChildTypes(&types);
  // Without a type to offer the panel would stay hidden, and the command would wait with no
  // window to apply or close: such a pick is refused too.
  bool accepted = false;
  if (rc == S_OK && !types.IsEmpty() && _pPanel) {
    _pPanel->SetTypes(&types);
    ZEMUnicodeString title = Message("TitleCmd");
    // One root puts its label in the title; several keep the general title, as no single label
    // would describe them.
    if (_pRootNodes->Size() == 1) {
      ZEMUnicodeString label;
      FirstText((*_pRootNodes)[1], label);
      title = Message("PanelTitle", &label, 1, "Select Under");
    }
    _pPanel->SetTitle(title);
    accepted = true;
    // From now on the tree's changes bear on what Apply would select.
    WatchTree(CurrentNavigBox());
  } else {
    // The roots must go, or the next pick would be added to refused ones. The agent is armed again
    // after the message has been closed.
    _pRootNodes->RemoveAll();
    ShowMessage("SelectUnder_Info", "NoChildren.Title", "NoChildren.Text");
    if (_pNodeAgent) _pNodeAgent->InitializeAcquisition();
  }
  // The references gathered by CollectChildTypes are given back here whether the pick was accepted
  // or not.
  ReleaseTypes(types);
  return accepted;
}

HRESULT ZEMUNISelectUnderCmd::CollectChildTypes(ZEMListPtrZEMPLMType* oTypes) {
  // Besides the types, this prepares the selection: the picked paths replace the current one and
  // also enter _pResultSet. An Apply that keeps the selection therefore starts from the picked
  // nodes.
  if (!_pRootNodes || !_pResultSet || _pRootNodes->IsEmpty()) return E_FAIL;

  if (ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor()) {
    _pCSO = editor->GetCSO();
    if (_pCSO) {
      _pCSO->Empty(1);
      if (ZEMSO* paths = _pNodeAgent ? _pNodeAgent->GetListOfValues() : nullptr) {
        for (int i = 0; i < paths->GetSize(); ++i) {
          ZEMBaseUnknown* path = (*paths)[i];
          if (!path) continue;
          _pCSO->AddElement(path, 1);
          // Flag 0: a path picked again is held once, so the count never counts it twice.
          _pResultSet->AddElement(path, 0);
        }
      }
    }
  }

  // Kept apart during the walk so that the supertypes come before the types met directly in the
  // list offered.
  ZEMListPtrZEMPLMType superTypes, types;
  HRESULT rc = E_FAIL;
  // Each root overwrites the result, so what remains is that of the last root. It matters only
  // when no type was found at all.
  for (int i = 1; i <= _pRootNodes->Size(); ++i) rc = CollectTypesUnder((*_pRootNodes)[i], &superTypes, &types, true);
  if (oTypes) {
    // A type met below the roots can also be the supertype of another one met there: it is
    // offered once, at its first place.
    for (ZEMListPtrZEMPLMType* list : {&superTypes, &types}) {
      for (ZEMPLMType* type : *list) {
        // Each pointer in the two lists carries a reference: it either moves to oTypes with the
        // pointer or, for a type already there, is released. That is why emptying the list
        // afterwards releases nothing.
        if (oTypes->Locate(type))
          type->Release();
        else
          oTypes->Append(type);
      }
      list->RemoveAll();
    }
  } else {
    ReleaseTypes(superTypes);
    ReleaseTypes(types);
  }
  // One type is enough for S_OK, even if the walk below the last root ended in a failure code.
  return oTypes && !oTypes->IsEmpty() ? S_OK : rc;
}

// Walks the subtree depth first, children before their parent, and adds the types of each node
// below the root. The root's own type is left out because the search looks only below it. Unlike
// WalkNode it makes no expansion test.
HRESULT ZEMUNISelectUnderCmd::CollectTypesUnder(ZEMBaseUnknown_var& node, ZEMListPtrZEMPLMType* ioSuperTypes,
                                                ZEMListPtrZEMPLMType* ioTypes, bool isRoot) {
  HRESULT rc = E_UNEXPECTED;
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!navigate || !ioSuperTypes || !ioTypes) return rc;

  // The list belongs to the caller: it is emptied and deleted here. A null list means no children
  // and gives S_FALSE, which CheckRootNodes does not accept as success.
  if (ZEMListValZEMBaseUnknown_var* children = navigate->ListChildren()) {
    for (int i = 1; i <= children->Size(); ++i) rc = CollectTypesUnder((*children)[i], ioSuperTypes, ioTypes, false);
    children->RemoveAll();
    delete children;
  } else {
    rc = S_FALSE;
  }
  if (isRoot) return rc;

  ZEMListValZEMBaseUnknown_var components;
  // Keeps the component behind a related object, if it has one, and drops the related object. The
  // query's result goes into rc, so a later return can carry it.
  auto takeComponent = [&](ZEMBaseUnknown_var& related) {
    if (!related) return;
    auto component = QueryComponent(related, &rc);
    if (component) components.Append(ZEMBaseUnknown_var(component.get()));
    related = nullptr;
  };
  // An occurrence can lead to two components, and the second related object is taken first, which
  // fixes the order of their types. A representation occurrence leads to one.
  if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node)) {
    ZEMBaseUnknown_var second, first;
    occurrence->GetSecondRelatedObject(second);
    takeComponent(second);
    occurrence->GetFirstRelatedObject(first);
    takeComponent(first);
  } else if (auto repOccurrence = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(node)) {
    ZEMBaseUnknown_var related;
    repOccurrence->GetRelatedObject(related);
    takeComponent(related);
  }

  for (ZEMBaseUnknown_var& object : components) {
    auto component = ZEMQueryVar<ZEMIPLMComponent>(object);
    ZEMPLMTypeH handle(component.get(), ZEMPLMRepositoryName_Null);
    ZEMPLMType* rawType = nullptr;
    // The type arrives with a reference, which Adopt takes over, so each continue below releases
    // it.
    rc = handle.GetPLMType(rawType);
    auto type = ZEMVar<ZEMPLMType>::Adopt(rawType);
    if (!type) continue;
    ZEMPLMTypeId id;
    rc = type->GetTypeId(id);
    if (FAILED(rc)) continue;

    ZEMPLMTypeDescriptor descriptor(id, ZEMPLMRepositoryName_Null);
    ZEMUnicodeString typeName;
    if (descriptor.IsValid()) descriptor.GetTypeName(typeName);
    ZEMString name(typeName.ToUtf8());
    ZEMString coreName;
    GetCoreTypeName(id, coreName);
    ZEMString modeler;
    ZEMPLMTypeDescriptor(ZEMPLMTypeH(id, ZEMPLMRepositoryName_Null)).GetModelerName(modeler);

    // Besides the excluded names and folder instances, a type already listed is skipped. Its chain
    // of supertypes was followed when it was first added, so nothing is lost.
    bool filtered = name == "Subtask" || name == "Data Vaults" ||
                    (coreName == "PLMCoreInstance" && modeler == "ARQFLD_FOLDER_REF") || ioTypes->Locate(type.get()) != 0;
    if (filtered) continue;
    // The local variable gives up its reference at the end of the turn, so the list needs one of
    // its own.
    type->AddRef();
    ioTypes->Append(type.get());
    ZEMPLMType* from = type.get();
    // Climbs from the type to its supertypes and stops at the first that is missing, abstract or
    // already listed. For a type whose parent is concrete and whose grandparent is abstract, only
    // the parent is added.
    for (;;) {
      ZEMPLMType* super = nullptr;
      from->GetSuperType(super);
      if (!super) break;
      if (super->IsAbstract() == S_OK || ioSuperTypes->Locate(super) != 0) {
        super->Release();
        break;
      }
      ioSuperTypes->Append(super);  // keeps the reference GetSuperType gave
      // A borrowed pointer: the reference now held by the list keeps the supertype valid for the
      // next step up.
      from = super;
    }
  }
  return rc;
}

void ZEMUNISelectUnderCmd::GetCoreTypeName(const ZEMPLMTypeId& id, ZEMString& name) {
  // The two arrays are read by the same index: entry i of the names belongs to entry i of the
  // types. A new kind has to be added to both, and to the loop's count of 6.
  static constexpr const char* kCoreNames[] = {"PLMCoreReference", "PLMCoreInstance", "PLMCoreRepReference",
                                               "PLMCoreRepInstance", "PLMPort", "PLMConnection"};
  static constexpr const char* kCoreTypes[] = {PLMType_CoreReference,    PLMType_CoreInstance,
                                               PLMType_CoreRepReference, PLMType_CoreRepInstance,
                                               PLMType_CorePort,         PLMType_CoreConnection};
  ZEMPLMTypeDescriptor descriptor(id, ZEMPLMRepositoryName_Null);
  for (int i = 0; i < 6; ++i) {
    // The first kind that fits wins. When none does, the name is left untouched, so the caller
    // passes in an empty one.
    if (descriptor.IsKindOf(ZEMPLMTypeH(kCoreTypes[i], ZEMPLMRepositoryName_Null)) == S_OK) {
      name = kCoreNames[i];
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Apply

void ZEMUNISelectUnderCmd::ReadCriteria(bool remember) {
  // The order matters: PrepareMatching derives its data from the attribute and values that the
  // panel has just given. Callers that only count pass false for remember.
  ReadPanelCriteria(remember);
  PrepareMatching();
}

void ZEMUNISelectUnderCmd::PrepareMatching() {
  // Permanent, as the identifiers of the value lists are: the one that matches is then found
  // by its characters' address.
  _AttributeIdText = ZEMUnicodeString::Permanent(_AttributeId);
  // Runs parallel to _CriteriaValues, one number at each position, so that a date criterion is
  // converted once and not again for each node. For other kinds the numbers are not used.
  _CriteriaNumbers.RemoveAll();
  _CriteriaNumbers.Reserve(_CriteriaValues.Size());
  for (const ZEMUnicodeString& value : _CriteriaValues) _CriteriaNumbers.Append(ToNumber(value));
}

void ZEMUNISelectUnderCmd::ReadPanelCriteria(bool remember) {
  // Emptied first, so that an early return leaves no type, attribute or value from the previous
  // search.
  _TypeName = ZEMString();
  _AttributeId = ZEMString();
  _AttributeKind = 0;
  _Invert = 0;
  _ExactValues = 0;
  _CriteriaValues.RemoveAll();
  _CriteriaDateModes.RemoveAll();
  if (!_pPanel) return;

  ZEMPLMType* rawType = nullptr;
  ZEMPLMAttribute* rawAttribute = nullptr;
  _pPanel->GetCriteria(rawType, rawAttribute, _CriteriaValues, _CriteriaDateModes, _KeepSelection, _Invert,
                       _ExactValues, remember);
  auto type = ZEMVar<ZEMPLMType>::Adopt(rawType);
  auto attribute = ZEMVar<ZEMPLMAttribute>::Adopt(rawAttribute);
  // An empty value list is how ApplyAction and DryRun learn that there is nothing to search for.
  if (_CriteriaValues.IsEmpty()) return;
  // MatchesCriteria lower-cases the node's text as well, which makes the comparisons independent
  // of case.
  for (ZEMUnicodeString& value : _CriteriaValues) value.ToLower();
  if (!type) {
    _TypeName = kTreeNodeType;
    return;
  }

  _UseSecondRelatedObject = 0;
  _UseFirstRelatedObject = 0;
  // The type's meta type decides which related object of an occurrence is tested. It starts at -1,
  // which sets neither flag; an occurrence then yields no component and does not match.
  int meta = -1;
  type->GetMetaType(meta);
  if (meta == 0 || meta == 2 || meta == 3) _UseSecondRelatedObject = 1;
  if (meta == 1) _UseFirstRelatedObject = 1;

  ZEMPLMTypeId id;
  if (SUCCEEDED(type->GetTypeId(id))) {
    ZEMPLMTypeDescriptor descriptor(id, ZEMPLMRepositoryName_Null);
    ZEMUnicodeString name;
    if (descriptor.IsValid()) descriptor.GetTypeName(name);
    _TypeName = ZEMString(name.ToUtf8());
  }

  if (attribute) {
    // GetId hands over an allocated string, which is copied and then deleted; deleting null is
    // harmless when it gave none.
    ZEMString* attributeId = nullptr;
    if (SUCCEEDED(attribute->GetId(attributeId)) && attributeId) _AttributeId = *attributeId;
    delete attributeId;
    AttrTypes kind = AttrTypes(0);
    attribute->GetAttributeType(kind);
    _AttributeKind = kind;
  }
}

bool ZEMUNISelectUnderCmd::ApplyAction(void*) {
  // Armed again before anything can return early, so the next click on Apply can value the agent
  // anew.
  if (_pApplyAgent) _pApplyAgent->InitializeAcquisition();
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  if (!editor) return true;
  // The selection, completion and expansions below are the search's own.
  struct Applying {
    // A guard object resets the flag on every return path. If it stayed set, TreeChanged would
    // ignore later changes and OnPreview would put off its count again and again.
    explicit Applying(bool& flag) : _Flag(flag) { _Flag = true; }
    ~Applying() { _Flag = false; }
    bool& _Flag;
  } applying(_Applying);

  ReadCriteria();
  // Without a value the search stops before anything is touched, so the selection and the last
  // report stay as they were.
  if (_CriteriaValues.IsEmpty()) {
    ShowMessage("SelectUnder_NoAttrValue", "TitleCmd", "InvalidCriteria.Text");
    return true;
  }

  ZEMNavigController* controller = nullptr;
  _Collapsed.clear();
  if (_pRootNodes && !_pRootNodes->IsEmpty() && SUCCEEDED(FindNavigController(controller))) {
    // When the selection is kept, the finds of earlier runs stay in the set, and the walk adds to
    // them without duplicates.
    if (!_KeepSelection && _pResultSet) _pResultSet->Empty();
    // Why each node matched is recorded as the walk selects it, under the criteria the panel
    // states; the hidden-match count below records nothing.
    _pReasons = editor->GetMatchReasons();
    if (_pReasons) {
      if (_pPanel) _pPanel->PublishCriteria();
      _pReasons->Begin(_KeepSelection != 0);
    }

    // Completion comes before the walk, because what it brings into the session must be there to
    // be matched.
    CompleteSession();
    WalkRoots(controller);
    if (_pReasons) _pReasons->End();
    // Null outside this walk: DryRun goes through the same WalkNode and so records no reasons.
    _pReasons = nullptr;
  }

  if (_pCSO) {
    _pCSO->AddSO(_pResultSet, 1);
    // Counted on the current selection after the results were added, so the panel tells what is
    // selected, not just what this walk found.
    int size = _pCSO->GetSize();
    if (_pPanel) _pPanel->ShowSelectedCount(size);

    // What the walk could not see is told after the selection, and changes nothing of it.
    std::vector<ZEMFrmSearchReport::Branch> hidden = CountHidden(controller);
    if (ZEMFrmSearchReport* report = editor->GetSearchReport()) {
      // The branches are moved into the report, so the counts for the panel are read back from it
      // and not from the emptied vector.
      report->SetReport(size, std::move(hidden));
      if (_pPanel) _pPanel->ShowHiddenCount(report->GetHiddenCount(), report->GetBranchCount());
      // The preview counted what this Apply selected; it is counted again for what comes next.
      report->ClearPreview();
    }
  }
  _Collapsed.clear();
  // The current window may show another tree by now. For the same box this call changes nothing.
  WatchTree(CurrentNavigBox());
  return true;
}

void ZEMUNISelectUnderCmd::CompleteSession() {
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  // Completes the session for the chosen type with the attributes the panel lists. It is skipped
  // for a label search, for a type already handled, without a window, and when the environment
  // variable is set.
  if (!ZEMGetEnv("IPD_SelectUnder_CompleteSession") && _pPanel && !(_TypeName == kTreeNodeType) &&
      _EnrichedTypeNames.Locate(_TypeName) == 0 && window) {
    ZEMListValZEMString attributeIds;
    _pPanel->ListAttributeIds(attributeIds);
    ZEMListValZEMString typeNames{_TypeName};
    // Noted before the call and whatever comes of it, so a later Apply with the same type does not
    // ask for the completion again.
    _EnrichedTypeNames.Append(_TypeName);
    if (auto service = ZEMVar<ARQUniSceneQueryServices>::Adopt(ARQUniSceneQueryServices::Factory()))
      service->EnrichSession(static_cast<ZEMCommand*>(window), attributeIds, typeNames, nullptr, nullptr);
  }
}

bool ZEMUNISelectUnderCmd::CompletionPending() {
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  // The same conditions as in CompleteSession, which this method must follow: it tells whether
  // that call would still have work to do, without doing it.
  if (ZEMGetEnv("IPD_SelectUnder_CompleteSession") || !_pPanel || _TypeName == kTreeNodeType ||
      _EnrichedTypeNames.Locate(_TypeName) != 0 || !window)
    return false;
  auto service = ZEMVar<ARQUniSceneQueryServices>::Adopt(ARQUniSceneQueryServices::Factory());
  ZEMListValZEMString typeNames{_TypeName};
  // Only S_FALSE counts as incomplete. Without a service, or with any other result, nothing is
  // reported as pending.
  return service && service->IsSessionComplete(static_cast<ZEMCommand*>(window), typeNames) == S_FALSE;
}

void ZEMUNISelectUnderCmd::WalkRoots(ZEMNavigController* controller) {
  // The roots themselves are not matched; the walk starts with their children.
  const int count = _pRootNodes ? _pRootNodes->Size() : 0;
  for (int i = 1; i <= count; ++i) {
    ZEMBaseUnknown_var node = (*_pRootNodes)[i];
    if (!node) continue;
    ZEMVar<ZEMPathElement> path = ZEMImmNavTreeServices::GetPathUI(node);
    if (!path) continue;
    if (!ResolveFakeIdentifier(controller, path)) continue;
    // Tested again because the user can collapse a root between the pick and Apply. Such a root is
    // passed over and does not enter _Collapsed.
    if (FAILED(IsExpandedInTree(controller, node))) continue;
    WalkChildren(controller, node, path);
  }
}

bool ZEMUNISelectUnderCmd::DryRun(bool mayComplete, ZEMFrmSearchReport::Preview& oPreview,
                                  std::vector<ZEMFrmSearchReport::Branch>& oBranches) {
  // The results are reset first, so a caller that gets false does not see the numbers of an
  // earlier run.
  oPreview = ZEMFrmSearchReport::Preview();
  oBranches.clear();
  ZEMDialogState* state = GetCurrentState();
  // Only in Second are there accepted roots and a filled panel to read criteria from.
  if (!state || std::string(state->GetName()) != "Second" || !_pPanel || !_pResultSet) return false;
  ZEMNavigController* controller = nullptr;
  if (!_pRootNodes || _pRootNodes->IsEmpty() || FAILED(FindNavigController(controller))) return false;
  ReadCriteria(false);
  if (_CriteriaValues.IsEmpty()) return false;
  // The walk runs on a set of its own: the kept selection as Apply would start from it.
  auto scratch = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  if (!scratch) return false;
  // Copied into the scratch set, so the walk can add to the kept selection without changing the
  // real one.
  if (_KeepSelection)
    for (int i = 0; i < _pResultSet->GetSize(); ++i) scratch->AddElement((*_pResultSet)[i], 0);
  // Puts the scratch set in the place of _pResultSet, where the walk and CountHidden find it
  // without knowing of the preview. It is declared after scratch and so destroyed first: the real
  // set is back before the scratch one is released.
  struct Swap {
    Swap(ZEMSO*& a, ZEMSO* b) : _A(a), _Kept(a) { _A = b; }
    ~Swap() { _A = _Kept; }
    ZEMSO*& _A;
    ZEMSO* _Kept;
  } swap(_pResultSet, scratch.get());
  _Collapsed.clear();
  if (mayComplete) {
    _Applying = true;  // the completion's new nodes are the search's own
    CompleteSession();
    _Applying = false;
  } else {
    // When the completion is not allowed, the preview says whether Apply would still run one, in
    // which case its counts may differ.
    oPreview.Complete = !CompletionPending();
  }
  WalkRoots(controller);
  oPreview.Selected = scratch->GetSize();
  // Must run while the scratch set is swapped in, since a match counts as hidden only if it is not
  // in the set.
  oBranches = CountHidden(controller);
  _Collapsed.clear();
  oPreview.Branches = static_cast<int>(oBranches.size());
  // Sums up the branches: two of them hiding 3 and 2 matches give Branches 2 and Hidden 5.
  for (const ZEMFrmSearchReport::Branch& branch : oBranches) oPreview.Hidden += branch.Hidden;
  return true;
}

HRESULT ZEMUNISelectUnderCmd::FindNavigController(ZEMNavigController*& oController) {
  // Refuses a pointer that is already set, so callers have to start from null.
  if (oController) return E_INVALIDARG;
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  if (!window) return E_FAIL;
  auto withGraph = ZEMQueryVar<ZEMIWindowWithGraph>(static_cast<ZEMCommand*>(window));
  if (!withGraph) return E_FAIL;
  ZEMNavigBox* box = withGraph->GetNavigBox();
  if (!box) return E_FAIL;
  // The controller is passed on untested. IsExpandedInTree and WalkNode check it for null.
  oController = box->GetController();
  return S_OK;
}

HRESULT ZEMUNISelectUnderCmd::IsExpandedInTree(ZEMNavigController* controller, ZEMBaseUnknown_var node) {
  // S_OK means shown and expanded. Everything else gives E_FAIL: no controller, a node the tree
  // does not show, a collapsed node or a leaf.
  if (!controller) return E_FAIL;
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(controller->GetAssociatedElements(node));
  if (!shown) return E_FAIL;
  int expanded = 0;
  // Only the first graph element of the node is asked, even if the tree shows it in several
  // places.
  if (!shown->IsEmpty())
    if (auto graphNode = ZEMQueryVar<ZEMIGraphNode>((*shown)[1])) expanded = graphNode->IsExpanded();
  return expanded ? S_OK : E_FAIL;
}

bool ZEMUNISelectUnderCmd::ResolveFakeIdentifier(ZEMNavigController* controller, ZEMPathElement* path) {
  // Some leaves merely stand for another object. If that object is expanded in the tree it is put
  // in the path just above the leaf, so root/leaf becomes root/object/leaf. If it is not, false
  // tells the caller to skip the node.
  path->InitToLeafElement();
  ZEMBaseUnknown* leaf = path->NextFatherElement();
  bool usable = true;
  if (auto fake = ZEMQueryVar<ZEMIImmFakeIdentifier>(leaf)) {
    ZEMBaseUnknown_var identified;
    fake->GetIdentifiedObject(identified);
    if (identified) {
      if (SUCCEEDED(IsExpandedInTree(controller, identified)))
        path->AddFatherElement(identified, leaf);
      else
        usable = false;
    }
  }
  // Leaves the path's cursor at the leaf, whatever was read or inserted above.
  path->InitToLeafElement();
  return usable;
}

void ZEMUNISelectUnderCmd::WalkChildren(ZEMNavigController* controller, ZEMBaseUnknown* node, ZEMPathElement* path) {
  // A node that passed the expanded test but offers no navigation has no children.
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!navigate) return;
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
  if (!children) return;
  for (int i = 1; i <= children->Size(); ++i) {
    ZEMBaseUnknown* child = (*children)[i];
    // Each child gets its own copy, because WalkNode can insert an element into the path and
    // _Collapsed may keep it. A shared path would carry one child's elements over to the next.
    ZEMVar<ZEMPathElement> childPath = path->Clone();
    if (!childPath) continue;
    childPath->AddChildElement(child, nullptr);
    WalkNode(controller, child, childPath);
  }
}

void ZEMUNISelectUnderCmd::WalkNode(ZEMNavigController* controller, ZEMBaseUnknown_var node, ZEMPathElement* path) {
  if (!controller || !node || !path) return;
  // Skips the node with everything below it; it is not recorded as collapsed either.
  if (!ResolveFakeIdentifier(controller, path)) return;

  // The matcher fills the reason for a match only: no reason is made for the other nodes.
  if (MatchesCriteria(node, _pReasons ? &_Decided : nullptr)) {
    // The selected path is a copy with the document on top; the walk goes on from the tree
    // path, so a match below this one gets the document once too.
    ZEMVar<ZEMPathElement> selected = path->Clone();
    // The edited document is the top element of each selected path. IsInResult has to build its
    // paths in the same way to find them again.
    ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
    ZEMBaseUnknown_var contents = editor ? editor->GetEditedContents() : nullptr;
    if (selected) {
      if (contents) selected->AddFatherElement(contents, nullptr);
      // Flag 0 keeps a path that is already there from being added twice, as happens with a kept
      // selection or overlapping roots.
      if (_pResultSet) _pResultSet->AddElement(selected, 0);
      if (_pReasons) {
        _Decided.Path = selected;
        _pReasons->Add(std::move(_Decided));
        // The reason was moved away, so a fresh one is put in its place; nothing of this match can
        // then appear in the next.
        _Decided = ZEMFrmMatchReasons::Reason();
      }
    }
  }

  // Matching and entering are separate: a matching node is still walked below, and a collapsed one
  // is matched itself before its inner nodes are left for the count.
  if (FAILED(IsExpandedInTree(controller, node))) {
    // Tested but not entered: what lies below is counted after the walk. The path is kept as
    // it is: nothing changes it once its node is walked.
    _Collapsed.push_back({node, ZEMVar<ZEMPathElement>(path)});
    return;
  }
  // Recursion through WalkChildren, which hands each child back to WalkNode.
  WalkChildren(controller, node, path);
}

// ---------------------------------------------------------------------------------------------
// Hidden matches

std::vector<ZEMFrmSearchReport::Branch> ZEMUNISelectUnderCmd::CountHidden(ZEMNavigController* controller) {
  std::vector<ZEMFrmSearchReport::Branch> branches;
  if (!controller || _Collapsed.empty()) return branches;
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  // Held for the length of the count, so that IsInResult can put the same document on top of its
  // paths as WalkNode did.
  _CountDocument = editor ? editor->GetEditedContents() : nullptr;
  // The result set has changed since the last count, so the leaves gathered from it then are
  // dropped. They are collected again when first needed.
  _ResultLeaves.clear();
  _ResultLeavesMade = false;
  // A node met twice (below two picked nodes, one above the other) is counted once, and so
  // is a collapsed node met below another one (a picked node shown inside a collapsed
  // branch): what it hides is counted in the outer branch, the one the tree shows.
  // Both need several picked nodes: below one, the walk meets each node once.
  const bool several = _pRootNodes && _pRootNodes->Size() > 1;
  std::unordered_set<ZEMBaseUnknown*> collapsedNodes, seen;
  if (several)
    for (const Collapsed& collapsed : _Collapsed) collapsedNodes.insert(collapsed.Node.get());
  std::vector<ZEMBaseUnknown*> chain;
  ZEMFrmSearchReport::Branch work;
  for (const Collapsed& collapsed : _Collapsed) {
    if (several) {
      if (!seen.insert(collapsed.Node.get()).second) continue;
      bool nested = false;
      // The bound leaves out the last element, which is the collapsed node itself: for a path
      // a/b/c only a and b are looked up.
      for (int i = 0; i + 1 < collapsed.Path->GetSize() && !nested; ++i)
        nested = collapsedNodes.contains((*collapsed.Path)[i]);
      if (nested) continue;
    }
    // Most collapsed nodes hide nothing (leaves among them): the branch is made only for
    // those that do, from a working one that keeps its room.
    work.Expand.clear();
    // The list of nodes to expand starts with the collapsed node at depth 0; those below follow
    // with their depth, parents before children.
    work.Expand.emplace_back(0, collapsed.Node);
    chain.clear();
    for (int i = 0; i < collapsed.Path->GetSize(); ++i) chain.push_back((*collapsed.Path)[i]);
    // The chain holds bare pointers from the root to the node. The collapsed entry's path keeps
    // them valid during the count.
    const int hidden = CountHiddenBelow(controller, collapsed.Node, chain, 0, work);
    if (hidden <= 0) continue;
    ZEMFrmSearchReport::Branch& branch = branches.emplace_back();
    branch.Path = collapsed.Path;
    branch.Hidden = hidden;
    branch.Expand = work.Expand;
  }
  _ResultLeaves.clear();
  _CountDocument = nullptr;
  return branches;
}

int ZEMUNISelectUnderCmd::CountHiddenBelow(ZEMNavigController* controller, ZEMBaseUnknown* node,
                                           std::vector<ZEMBaseUnknown*>& chain, int depth,
                                           ZEMFrmSearchReport::Branch& ioBranch) {
  // As in the walk: a node that offers no navigation has no children.
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!navigate) return 0;
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
  if (!children) return 0;
  int hidden = 0;
  // Each child adds one element to the chain, or two with an identified object. Cutting it back to
  // this height restores it for the next child in either case.
  const std::size_t height = chain.size();
  for (int i = 1; i <= children->Size(); ++i) {
    ZEMBaseUnknown* child = (*children)[i];
    if (!child) continue;
    // The fake-identifier step of the walk, on the tree as it stands.
    if (auto fake = ZEMQueryVar<ZEMIImmFakeIdentifier>(child)) {
      ZEMBaseUnknown_var identified;
      fake->GetIdentifiedObject(identified);
      if (identified) {
        if (FAILED(IsExpandedInTree(controller, identified))) continue;
        // Placed as the path places it: never directly above or below itself.
        if (identified.get() != chain.back() && identified.get() != child)
          chain.push_back(identified.get());  // the tree holds it while it is shown
      }
    }
    chain.push_back(child);
    // A match that is already selected, for example from a kept selection, is not hidden and is
    // not counted.
    if (MatchesCriteria(ZEMBaseUnknown_var(child)) && !IsInResult(chain)) ++hidden;
    // The child is entered before its subtree is counted so that it stands ahead of its
    // descendants, and is taken out if nothing is hidden below. If X contains the match Y, X stays
    // at depth 1, Y is removed again, and the count is 1.
    const std::size_t at = ioBranch.Expand.size();
    ioBranch.Expand.emplace_back(depth + 1, ZEMBaseUnknown_var(child));
    const int below = CountHiddenBelow(controller, child, chain, depth + 1, ioBranch);
    // Only the nodes with hidden matches below them are expanded by a reveal.
    if (below == 0) ioBranch.Expand.erase(ioBranch.Expand.begin() + static_cast<std::ptrdiff_t>(at));
    hidden += below;
    chain.resize(height);
  }
  return hidden;
}

bool ZEMUNISelectUnderCmd::IsInResult(const std::vector<ZEMBaseUnknown*>& chain) {
  if (!_pResultSet || _pResultSet->GetSize() == 0 || chain.empty()) return false;
  if (!_ResultLeavesMade) {
    // Built at the first match of a count, so a count without matches costs nothing here. Most
    // paths can then be ruled out by their leaf alone.
    _ResultLeavesMade = true;
    for (int i = 0; i < _pResultSet->GetSize(); ++i)
      if (ZEMPathElement* path = _pResultSet->GetPathElement(i)) _ResultLeaves.insert(path->GetLeaf());
  }
  // A path is only looked up when its leaf ends some selected path.
  if (!_ResultLeaves.contains(chain.back())) return false;
  // The path is new, so the set has to find it by its elements: the chain with the document on
  // top, as WalkNode stored it.
  auto path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement(chain));
  if (!path) return false;
  if (_CountDocument) path->AddFatherElement(_CountDocument, nullptr);
  return _pResultSet->Contains(path);
}

// ---------------------------------------------------------------------------------------------
// Matching

bool ZEMUNISelectUnderCmd::MatchesCriteria(ZEMBaseUnknown_var node, ZEMFrmMatchReasons::Reason* oReason) {
  // Used by the walk and by the hidden count alike, so both apply the same rules. Only the walk
  // passes oReason, which is filled for a match and left alone otherwise.
  if (!node) return false;

  // A label search looks at nothing but the node's first text. A node without one does not match,
  // not even when the search is inverted.
  if (_pPanel && _TypeName == kTreeNodeType) {
    ZEMUnicodeString label;
    if (!FirstText(node, label)) return false;
    label.ToLower();
    bool match = false;
    int matched = 0;
    for (const ZEMUnicodeString& value : _CriteriaValues) {
      // Counts along to the position of the value that matched. With the values "a*" and "b*", the
      // label "Bolt" stops at 2.
      ++matched;
      if ((match = label.WildMatch(value) != 0)) break;
    }
    // Inverted, the node matches when no value does. No single position decided that, hence 0.
    if (_Invert == 1) {
      match = !match;
      matched = 0;
    }
    // The label as the tree shows it: read again only for a match, the decision is made.
    if (match && oReason) {
      oReason->Value = ZEMUnicodeString();
      FirstText(node, oReason->Value);
      oReason->Date = 0;
      oReason->HasValue = true;
      oReason->Matched = matched;
    }
    return match;
  }

  // Finds the component whose type and attributes are tested: for an occurrence the related object
  // chosen by the flags, for a representation occurrence its only one, for other nodes the node
  // itself.
  ZEMVar<ZEMIPLMComponent> component;
  if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node)) {
    ZEMBaseUnknown_var related;
    if (_UseSecondRelatedObject)
      occurrence->GetSecondRelatedObject(related);
    else if (_UseFirstRelatedObject)
      occurrence->GetFirstRelatedObject(related);
    if (related) component = QueryComponent(related);
  } else if (auto repOccurrence = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(node)) {
    ZEMBaseUnknown_var related;
    repOccurrence->GetRelatedObject(related);
    if (related) component = QueryComponent(related);
  } else {
    component = QueryComponent(node);
  }
  // No component means no match. This return and the type test come before any inversion, so an
  // inverted search does not bring in nodes of other types.
  if (!component) return false;

  ZEMPLMTypeH componentType(component.get(), ZEMPLMRepositoryName_Null);
  ZEMPLMTypeId typeId;
  componentType.GetPLMTypeId(typeId);
  if (ZEMPLMTypeDescriptor(typeId, ZEMPLMRepositoryName_Null).IsKindOf(ZEMPLMTypeH(_TypeName, ZEMPLMRepositoryName_Null)) !=
      S_OK)
    return false;

  // Without an attribute the type alone decides, so a node that came this far matches.
  bool match = true;
  ZEMListValZEMUnicodeString names, texts;
  if (auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(component)) entity->ListAttributeValues(names, texts);
  // What decided a match: the value as shown, and the position of the value it met.
  const ZEMUnicodeString* shown = nullptr;
  int matched = 0;
  ZEMUnicodeString translated;  // the display text found for the value, when it has one

  if (!_AttributeId.IsEmpty() && !_CriteriaValues.IsEmpty()) {
    match = false;
    ZEMUnicodeString value;
    // Locate gives 0 when the name is missing. The value then stays empty and still goes through
    // the tests below.
    if (int at = names.Locate(_AttributeIdText)) {
      value = texts[at];
      shown = &texts[at];
    }

    ZEMICkeType* rawCkeType = nullptr;
    componentType.GetIType(rawCkeType);
    auto ckeType = ZEMVar<ZEMICkeType>::Adopt(rawCkeType);
    ZEMListValZEMAttributeInfos descriptions;
    if (auto object = ZEMQueryVar<ZEMICkeObject>(component))
      ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, descriptions, 0);
    for (const ZEMAttributeInfos& description : descriptions) {
      if (!(description.Name() == _AttributeId)) continue;
      int required = 0;
      ZEMListValZEMUnicodeString stored;
      // Some attributes are stored in one form and shown in another. Where a translation is
      // required, the stored value's position gives the display text at the same position, and the
      // criteria are compared with that.
      ZEMAttributeInfos::RequireTranslationForValues(ckeType, description, required, stored);
      if (required) {
        ZEMListValZEMUnicodeString display;
        ZEMAttributeInfos::TranslateValues(ckeType, description, stored, display);
        int at = stored.Locate(value);
        // The display list may be shorter than the stored one, so a position beyond its end leaves
        // the value untranslated.
        if (at && at <= display.Size()) {
          value = display[at];
          translated = display[at];
          shown = &translated;
        }
      }
      break;
    }

    if (_AttributeKind == AttrType_Date && !value.IsEmpty()) {
      // Cuts the date to the start of its day, so values from 10:30 and 17:00 on the same day give
      // the same number and can equal one wanted date.
      ZEMTime day(ToNumber(value));
      if (day.SetTime(0, 0, 0, 0)) value.BuildFromNum(day.Gettime_t(), "%I64d");
    }
    value.ToLower();

    const bool dateRule = _AttributeKind == AttrType_Date;
    const std::int64_t objectDate = dateRule ? ToNumber(value) : 0;
    bool allInverted = true;  // conjunction of the inverted date tests
    const int count = _CriteriaValues.Size();
    // Stops at the first value that matches, so one is enough. Inverted dates differ: there match
    // is set only in the last turn, after each value has been tested.
    for (int i = 1; i <= count && !match; ++i) {
      matched = i;
      const ZEMUnicodeString& criterion = _CriteriaValues[i];
      if (criterion == kAnyValue) {
        match = true;
        ZEMString reservedBy;
        ZEMCkePLMNavPublicServices::GetReservedByAttributeName(ckeType, reservedBy);
        // For other attributes "*" accepts an empty value too. For the reserved-by attribute it
        // asks for some holder, so its inversion finds the nodes nobody has reserved.
        if (_AttributeId == reservedBy) match = !value.IsEmpty();
      } else if (_ExactValues == 1) {
        // A value without a separator has to equal the criterion. One with separators is a list,
        // searched for the criterion as a whole element.
        if (value.SearchSubString(kValueSeparator, 0, 1) < 0)
          match = value == criterion;
        else
          match = value.SearchSubString(kValueSeparator + criterion + kValueSeparator, 0, 1) >= 0;
      } else if (dateRule) {
        // A missing mode counts as 0, equality. Mode 1 asks for a date before the wanted one, mode
        // 2 for one after it.
        const int mode = i <= _CriteriaDateModes.Size() ? _CriteriaDateModes[i] : 0;
        const std::int64_t wanted = i <= _CriteriaNumbers.Size() ? _CriteriaNumbers[i] : ToNumber(criterion);
        if (_Invert == 0) {
          if (!value.IsEmpty())
            match = mode == 1 ? objectDate < wanted : mode == 2 ? objectDate > wanted : objectDate == wanted;
        } else {
          // Every inverted test must hold. With two equality criteria 100 and 200, a date of 150
          // differs from both and matches, while 200 fails the second. An empty date fails as
          // well.
          bool result = !value.IsEmpty() &&
                        (mode == 1 ? objectDate > wanted : mode == 2 ? objectDate < wanted : objectDate != wanted);
          allInverted = allInverted && result;
          if (i == count) match = allInverted;
        }
      } else {
        match = value.WildMatch(criterion) != 0;
      }
    }
    // Dates were inverted inside the loop already. For the other kinds the result is turned once
    // here, so the node matches when none of the values did.
    if (_AttributeKind != AttrType_Date && _Invert == 1) match = !match;
    if (_Invert == 1) matched = 0;  // every value decided
  }

  // Comes after the inversion on purpose in the order of steps: an inverted search must not bring
  // these representations back in.
  if (match) {
    if (int at = names.Locate(kExternalIdAttribute))
      if (texts[at].SearchSubString(kNavRepReference, 0, 1) >= 0) match = false;
    if (int at = names.Locate(kDisciplineAttribute))
      if (texts[at] == kNavRepDiscipline || texts[at] == kInstNavRepDiscipline) match = false;
  }
  if (match && oReason) {
    // Position 0 stands for a match that no single value decided: an inverted search, or one by
    // type alone.
    oReason->Matched = matched;
    oReason->HasValue = shown && !shown->IsEmpty();
    oReason->Value = !oReason->HasValue                 ? ZEMUnicodeString()
                     : _AttributeKind == AttrType_Boolean ? BooleanText(*shown)
                                                          : *shown;
    // Taken from the text as stored, so the reason keeps the time of day that was cut off for the
    // comparison.
    oReason->Date = oReason->HasValue && _AttributeKind == AttrType_Date ? ToNumber(*shown) : 0;
  }
  return match;
}

#pragma once
// The "Select Under" command. In its state "First" it waits for a pick in the navigation
// tree; an accepted pick fills and shows the panel and leads to "Second", where each click on
// the panel's apply button selects, below the picked nodes, the nodes that meet the panel's
// criteria. The reject button, Escape or closing the panel end it.
//
// Created by the module's factory (fctCreateZEMUNISelectUnderCmd) and run by the host's
// engine; it asks for its own delayed destruction in Cancel.
//
// In "Second" it also answers the editor's search report: a preview asked for is a dry run of
// Apply (the same walk and matcher, nothing selected, marked or loaded), and once applied it
// watches the tree it searched: a selection, expansion or root it did not make itself puts
// the report out of date and asks for a fresh preview.
#include <unordered_set>
#include <vector>

#include "host/base/ZEMList.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMUnicodeString.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMNavigTreeObserver.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMType.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMCSO;
class ZEMDialogAgent;
class ZEMNavigBox;
class ZEMNavigController;
class ZEMPathElement;
class ZEMPathElementAgent;
class ZEMSO;
class ZEMUNISelectUnderDlg;
class ZEMVidFraDialogButtonClickedEventArgs;

class ZEMUNISelectUnderCmd : public ZEMStateCommand, private ZEMNavigTreeObserver {
 public:
  ZEMUNISelectUnderCmd();

  ZEMStatusChangeRC Activate(ZEMCommand* from, ZEMNotification* notification) override;
  ZEMStatusChangeRC Desactivate(ZEMCommand* from, ZEMNotification* notification) override;
  // Hides and releases the panel, then asks for the command's delayed destruction.
  ZEMStatusChangeRC Cancel(ZEMCommand* from, ZEMNotification* notification) override;
  // 0 and below: the command's own file; n >= 1: the base's file n - 1.
  const char* GetResourceFilename(int index) const override;
  void BuildGraph() override;

  // Handlers of the panel's apply and reject buttons: they value the matching agent.
  void OnApplyButton(ZEMCommand* sender, ZEMVidFraDialogButtonClickedEventArgs* args);
  void OnRejectButton(ZEMCommand* sender, ZEMVidFraDialogButtonClickedEventArgs* args);
  // Handler of the editor's search report asking for the search again after a reveal: Apply
  // runs as on a click of the apply button.
  void OnReveal(ZEMCommand* sender, ZEMNotification* notification, void* data);
  // Handler of the report's preview notification: a dry run in "Second", reported with
  // SetPreview (ClearPreview when the panel gives nothing to match).
  void OnPreview(ZEMCommand* sender, ZEMNotification* notification, void* data);

 protected:
  ~ZEMUNISelectUnderCmd() override;

  // Condition of the transitions that leave "First": true accepts the pick (roots kept,
  // selection seeded, panel filled and titled); false refuses it with a message and
  // re-arms the node agent. Only a pick that leaves an expanded root with a type below it
  // is accepted.
  bool CheckRootNodes(void* data);
  // Seeds the current selection and the result set with the picked paths and appends the
  // types found below the roots (supertypes first) to *oTypes, one reference each.
  HRESULT CollectChildTypes(ZEMListPtrZEMPLMType* oTypes);
  // Walks below `node` depth first (every descendant, expanded or not) and gathers the types
  // of its descendants' components and their supertype chains.
  HRESULT CollectTypesUnder(ZEMBaseUnknown_var& node, ZEMListPtrZEMPLMType* ioSuperTypes,
                            ZEMListPtrZEMPLMType* ioTypes, bool isRoot);
  // The name of the core type that `id` derives from; `name` is unchanged for none.
  void GetCoreTypeName(const ZEMPLMTypeId& id, ZEMString& name);

  // Action of the loop on "Second": reads the criteria, completes the session for the chosen
  // type once, walks the expanded tree below the roots and hands the matches to the current
  // selection. Always true.
  bool ApplyAction(void* data);
  bool CancelAction(void* data);
  // What Apply would select now, without selecting, marking or completing anything (unless
  // `mayComplete`, as the tool asks: it completes as Apply would). False when there are no
  // criteria or nothing to search.
  bool DryRun(bool mayComplete, ZEMFrmSearchReport::Preview& oPreview,
              std::vector<ZEMFrmSearchReport::Branch>& oBranches);
  // Completes the session for the chosen type once, as Apply does.
  void CompleteSession();
  // True when Apply would complete the session for the chosen type and that would load more.
  bool CompletionPending();
  // Walks the expanded tree below the roots into the result set.
  void WalkRoots(ZEMNavigController* controller);
  // Rebuilds the selection criteria from the panel; `remember` writes the value history and
  // the choices to the preferences, as Apply does (a dry run does not).
  void ReadCriteria(bool remember = true);
  // Makes from the criteria what the matcher compares with at every node: the attribute
  // identifier as text and each value read as a number (0 when it is none).
  void PrepareMatching();
  // The controller of the current window's tree into oController, which must be null.
  HRESULT FindNavigController(ZEMNavigController*& oController);
  // S_OK when `node` is shown expanded in the tree of `controller`, else E_FAIL.
  HRESULT IsExpandedInTree(ZEMNavigController* controller, ZEMBaseUnknown_var node);
  // Tests `node` (whose path is `path`, owned by the caller) and walks below it.
  void WalkNode(ZEMNavigController* controller, ZEMBaseUnknown_var node, ZEMPathElement* path);
  // True when `node` meets the selection criteria. With `oReason`, a match also says there
  // what decided it: the value found (as shown) and the position of the value it met; the
  // caller sets the path.
  bool MatchesCriteria(ZEMBaseUnknown_var node, ZEMFrmMatchReasons::Reason* oReason = nullptr);

  // The matches Apply could not see: below each collapsed node the walk tested but did not
  // enter, the navigation children the session holds are walked as Apply would walk them if
  // they were all expanded (same fake-identifier step, same matcher, no tree node made), and
  // each match that is not in the result set is counted. One branch per collapsed node with
  // hidden matches, in tree order; a collapsed node met inside another one's branch counts
  // with that one.
  std::vector<ZEMFrmSearchReport::Branch> CountHidden(ZEMNavigController* controller);
  // The hidden matches below `node`, whose path from the tree's root is `chain` (objects
  // borrowed); records in ioBranch the nodes to expand to show them.
  int CountHiddenBelow(ZEMNavigController* controller, ZEMBaseUnknown* node, std::vector<ZEMBaseUnknown*>& chain,
                       int depth, ZEMFrmSearchReport::Branch& ioBranch);
  // True when the path `chain` (the document on top added) is in the result set.
  bool IsInResult(const std::vector<ZEMBaseUnknown*>& chain);

  // The collapsed nodes the last walk met, with their paths (counted), in walk order.
  struct Collapsed {
    ZEMBaseUnknown_var Node;
    ZEMVar<ZEMPathElement> Path;
  };
  std::vector<Collapsed> _Collapsed;
  // Leaves of the result set's paths, made on the first hidden match of a count (borrowed:
  // the result set holds them).
  std::unordered_set<ZEMBaseUnknown*> _ResultLeaves;
  bool _ResultLeavesMade = false;
  ZEMBaseUnknown_var _CountDocument;  // the edited contents during a count
  ZEMCallback _RevealCallback = 0;  // on the editor's search report
  ZEMCallback _PreviewCallback = 0;  // on the editor's search report
  bool _Applying = false;  // the tree changes Apply makes itself
  ZEMNavigBox* _pWatchedBox = nullptr;  // borrowed: the tree observed (weakly, see below)
  ZEMBaseUnknown_WR _WatchedBoxRef;     // the same, to know it is still there

  ZEMListValZEMBaseUnknown_var* _pRootNodes = nullptr;  // owned
  ZEMUNISelectUnderDlg* _pPanel = nullptr;              // counted
  ZEMPathElementAgent* _pNodeAgent = nullptr;           // owned
  ZEMDialogAgent* _pApplyAgent = nullptr;               // owned
  ZEMDialogAgent* _pCancelAgent = nullptr;              // owned
  ZEMCSO* _pCSO = nullptr;                              // borrowed: the editor's selection
  ZEMFrmMatchReasons* _pReasons = nullptr;  // borrowed: the editor's, during Apply's walk
  ZEMFrmMatchReasons::Reason _Decided;      // what the matcher decided on its last match
  ZEMSO* _pResultSet = nullptr;                         // counted
  unsigned char _UseSecondRelatedObject = 0;
  unsigned char _UseFirstRelatedObject = 0;
  ZEMString _TypeName;
  ZEMListValZEMString _EnrichedTypeNames;  // types whose completion was asked already
  ZEMString _AttributeId;
  ZEMUnicodeString _AttributeIdText;  // made by PrepareMatching
  int _AttributeKind = 0;
  ZEMListValZEMUnicodeString _CriteriaValues;  // lower case
  ZEMRawCollint _CriteriaDateModes;
  ZEMRawCollint64 _CriteriaNumbers;  // made by PrepareMatching
  unsigned char _Invert = 0;
  unsigned char _KeepSelection = 0;
  unsigned char _ExactValues = 0;

 private:
  // The criteria as the panel gives them.
  void ReadPanelCriteria(bool remember);
  // Puts the identified object of a fake-identifier leaf above it when that object is
  // expanded in the tree; false when the leaf is such a node and its object is not.
  bool ResolveFakeIdentifier(ZEMNavigController* controller, ZEMPathElement* path);
  // Walks the children of `node`, each with a clone of `path` ending in the child.
  void WalkChildren(ZEMNavigController* controller, ZEMBaseUnknown* node, ZEMPathElement* path);
  // The tree's changes that the command did not make put the report out of date.
  void OnSelectionChanged(ZEMNavigBox*) override { TreeChanged(); }
  void OnExpanded(ZEMNavigBox*, ZEMIGraphNode*) override { TreeChanged(); }
  void OnCollapsed(ZEMNavigBox*, ZEMIGraphNode*) override { TreeChanged(); }
  void OnRootChanged(ZEMNavigBox*) override { TreeChanged(); }
  void TreeChanged();
  // Observes `box` (null: none) in place of the tree observed so far.
  void WatchTree(ZEMNavigBox* box);
  static ZEMNavigBox* CurrentNavigBox();  // of the current window, borrowed, or null
  // Modal message of the command's catalogue, parented to the application window.
  static void ShowMessage(const char* windowName, const char* titleKey, const char* textKey);
};

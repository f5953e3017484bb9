#pragma once
// The "Select Under" panel: the dialog in which the user chooses an object type (or the
// tree-node line), an extension, an attribute and the values to match, presses Apply, reads
// the number of selected objects and steps through them.
//
// The command creates one panel, holds its one reference (counted), hands it the types found
// under the picked nodes (SetTypes), reads the criteria at each Apply (GetCriteria,
// ListAttributeIds) and gives back the number of objects selected (ShowSelectedCount). The
// dialog's widget tree owns every widget; the widget pointers below are borrowed and stay
// null for a control the toolkit failed to create.
//
// Everything runs on the UI thread. Selecting a combo line by program raises the combo's
// selection event at once; the refresh chain (type -> extension -> attribute -> value editor)
// and _Ready rely on that.
#include <cstdint>

#include "host/base/ZEMList.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/plm/ZEMPLMAttribute.h"
#include "host/plm/ZEMPLMType.h"
#include "host/ui/ZEMVidFraDialog.h"

class ZEMCSO;
class ZEMCommand;
class ZEMNotification;
class ZEMSYPEventArgs;
class ZEMSysPreferenceRepository;
class ZEMUNIDateCombo;
class ZEMVidCtlButton;
class ZEMVidCtlButtonIcon;
class ZEMVidCtlCheckBox;
class ZEMVidCtlLineEditor;
class ZEMVidCtlSimpleCombo;
class ZEMVidGPLabel;
class ZEMVidLayGrid;

class ZEMUNISelectUnderDlg : public ZEMVidFraDialog {
 public:
  // `parent` is the father command (the host's main window); `name` is not used: the dialog
  // is always named "SelectUnder_MainPanel". The panel is built hidden.
  ZEMUNISelectUnderDlg(ZEMCommand* parent, const ZEMString& name);

  // Creates the widget tree and returns the main grid with its creation reference, which
  // the caller hands to the dialog as its content; null when the grid cannot be made.
  // Called once, by the constructor.
  ZEMVidLayGrid* Build();

  // Type and extension choosers.
  // Offers the types of `types` (may be null: nothing changes) in their order, then the
  // tree-node line; restores the last chosen type, refreshes the panel for it and shows it.
  // The caller keeps its references; the panel takes one on each type it keeps.
  void SetTypes(ZEMListPtrZEMPLMType* types);
  void RestoreTypeChoice();
  void RefreshForType();
  void RefreshForExtension();
  // The host's sort order of two display names: negative, zero or positive.
  static int CompareNames(const ZEMUnicodeString* a, const ZEMUnicodeString* b);

  // Attribute chooser.
  // The attributes of `type` offered by the panel, one reference each in oAttributes (the
  // caller releases them), with their display names at the same positions. Appends.
  void CollectAttributes(ZEMPLMType* type, ZEMListPtrZEMPLMAttribute& oAttributes,
                         ZEMListValZEMUnicodeString& oNames);
  void FillAttributeCombo();
  void RestoreAttributeChoice();

  // Value editors.
  void AddCurrentValue();
  void ShowValues();
  void UpdateButtonStates();

  // Criteria capture: the chosen type (the extension when one is chosen) and attribute, one
  // reference each for the caller (null when none); the values (emptied first); the date
  // modes (appended); the two check boxes and whether the values are exact (enumeration).
  // Writes the value history and the last choices to the preferences for text and date
  // values.
  // `remember` false (a count before Apply) writes nothing.
  void GetCriteria(ZEMPLMType*& oType, ZEMPLMAttribute*& oAttribute,
                   ZEMListValZEMUnicodeString& oValues, ZEMRawCollint& oDateModes,
                   unsigned char& oKeepSelection, unsigned char& oInvert,
                   unsigned char& oExactValues, bool remember = true);
  // Tells the editor's match reasons what the panel's choice compares (type, attribute as
  // shown, the values as GetCriteria gives them, booleans as shown, days with their modes).
  // Called at each change of the choice and by the command before each Apply.
  void PublishCriteria();
  // Refills "AttrValue_Types" from a history text, keeping its current text.
  void ShowValueHistory(const ZEMUnicodeString& history);
  // Appends the identifiers of the offered attributes, in the lookup order.
  void ListAttributeIds(ZEMListValZEMString& oIds);

  // Result count and navigation. From the first count on, the panel follows the current
  // selection it counted: every later change of it (a pick in the tree, another Apply) shows
  // the new size and starts the navigation again at 1, so the count and the steps always
  // agree with what is selected.
  void ShowSelectedCount(int count);
  // Appends to the count line the matches the last Apply did not see, below how many
  // collapsed nodes ("· 22 more under 4 collapsed nodes"), and shows the button "Btn_Reveal"
  // that asks the editor's search report to reveal them (which applies again); nothing when
  // `hidden` is 0. The next count shows the line without it and hides the button.
  void ShowHiddenCount(int hidden, int collapsedNodes);
  // True while a navigation step changes the selection (and gives it back).
  bool IsNavigating() const { return _Navigating; }

  // Counts before Apply and out-of-date results, read from the editor's search report: the
  // line "Id_Preview" says what Apply would select now (asked for at each change of the
  // criteria, counted once the changes pause); when the report is out of date the count line
  // says so and the button "Btn_ApplyAgain" applies again.
  void OnReportChanged(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnApplyAgain(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnKeepSelectionClicked(ZEMCommand* sender, ZEMNotification* notification, void* data);

  // Widget event handlers (bound with ZEMSYPWRefMethEventHandler).
  void OnTypeSelected(ZEMCommand* sender, ZEMSYPEventArgs* args);
  void OnExtensionSelected(ZEMCommand* sender, ZEMSYPEventArgs* args);
  void OnAttributeSelected(ZEMCommand* sender, ZEMSYPEventArgs* args);
  void OnValueChanged(ZEMCommand* sender, ZEMSYPEventArgs* args);
  // Notification callbacks (bound with AddAnalyseNotificationCB).
  void OnAddValue(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnRemoveValue(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnInvertClicked(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnNavigate(ZEMCommand* sender, ZEMNotification* notification, void* data);
  void OnReveal(ZEMCommand* sender, ZEMNotification* notification, void* data);
  // The followed selection changed; the panel's own navigation steps are not followed.
  void OnSelectionChanged(ZEMCommand* sender, ZEMNotification* notification, void* data);

 protected:
  ~ZEMUNISelectUnderDlg() override;

 private:
  // The text of the selected line of a combo; empty without combo or selection.
  static ZEMUnicodeString SelectedLineText(ZEMVidCtlSimpleCombo* combo);
  // The extension part of the preference keys: the selected extension line, or
  // _NoExtensionName when there is no extension combo or its line 0 is chosen.
  ZEMUnicodeString ExtensionKeyPart() const;
  ZEMSysPreferenceRepository* Repository() const;  // borrowed, may be null
  // The values the value editor shown holds, as GetCriteria gives them before wrapping, with
  // whether they are remembered and wrapped in '*'.
  void CurrentValues(ZEMListValZEMUnicodeString& oValues, ZEMRawCollint& oDateModes,
                     unsigned char& oExactValues, bool& oRemembered, bool& oWrapped);
  static void Wrap(ZEMListValZEMUnicodeString& ioValues);
  // Asks the editor's search report for a count of what Apply would select now.
  void AskPreview();
  // The count line from its parts: the selected count, the hidden matches, out of date.
  void ShowCountLine();
  void ShowPreview();
  // Follows the changes of `cso` (null: none) in place of those of the one followed so far.
  void FollowSelection(ZEMCSO* cso);
  static void ReleaseAll(ZEMListPtrZEMPLMType& types);
  static void ReleaseAll(ZEMListPtrZEMPLMAttribute& attributes);

  ZEMString _RepositoryName;
  ZEMString _CatalogName;
  int _ExtensionMode = 0;
  ZEMUnicodeString _NoExtensionName;
  ZEMUnicodeString _LastExtensionName;
  ZEMVidCtlSimpleCombo* _pExtensionCombo = nullptr;
  ZEMPLMType* _pCurrentExtension = nullptr;  // counted
  ZEMListPtrZEMPLMType _ExtensionTypes;      // each counted
  ZEMListValZEMUnicodeString _ExtensionNames;
  ZEMListValZEMUnicodeString _ExtensionAttributeNames;
  ZEMVidCtlSimpleCombo* _pTypeCombo = nullptr;
  ZEMVidCtlSimpleCombo* _pAttributeCombo = nullptr;
  ZEMVidCtlSimpleCombo* _pValueCombo = nullptr;
  ZEMVidCtlSimpleCombo* _pEnumCombo = nullptr;
  ZEMVidGPLabel* _pCountLabel = nullptr;
  ZEMVidGPLabel* _pPreviewLabel = nullptr;
  ZEMVidCtlButton* _pApplyAgainButton = nullptr;
  ZEMUnicodeString _CountText;   // "Objects selected: N"
  ZEMUnicodeString _HiddenText;  // " · N more under M collapsed nodes", or empty
  ZEMBaseUnknown_WR _FollowedReport;  // the editor's search report
  ZEMCallback _ReportCallback = 0;
  ZEMVidCtlLineEditor* _pFilterEditor = nullptr;
  ZEMVidCtlCheckBox* _pInvertCheck = nullptr;
  ZEMVidCtlCheckBox* _pKeepSelectionCheck = nullptr;
  ZEMUNIDateCombo* _pDateCombo = nullptr;
  ZEMVidCtlButton* _pAddButton = nullptr;
  ZEMVidCtlButton* _pRevealButton = nullptr;
  ZEMVidCtlButton* _pRemoveButton = nullptr;
  ZEMVidCtlButtonIcon* _pFirstButton = nullptr;
  ZEMVidCtlButtonIcon* _pPreviousButton = nullptr;
  ZEMVidCtlButtonIcon* _pNextButton = nullptr;
  ZEMVidCtlButtonIcon* _pLastButton = nullptr;
  ZEMVidCtlLineEditor* _pNumberEditor = nullptr;
  int _Ready = 0;
  ZEMListValZEMUnicodeString _TypeNames;
  ZEMPLMType* _pCurrentType = nullptr;  // counted
  ZEMListPtrZEMPLMType _Types;          // each counted
  ZEMListValZEMUnicodeString _TypeAttributeNames;
  ZEMListPtrZEMPLMAttribute _TypeAttributes;      // each counted
  ZEMPLMAttribute* _pCurrentAttribute = nullptr;  // counted
  ZEMListPtrZEMPLMAttribute _Attributes;          // each counted
  ZEMListValZEMUnicodeString _AttributeNames;
  ZEMListValZEMUnicodeString _Values;
  ZEMRawCollint _EnumValuePositions;
  ZEMRawCollint _DateModes;
  ZEMRawCollint64 _Dates;
  bool _HasHelpValues = false;
  bool _HasAuthorizedValues = false;
  ZEMListValZEMUnicodeString _HelpValues;
  int _SelectedCount = 0;
  int _CurrentPosition = 1;
  ZEMBaseUnknown_WR _FollowedSelection;  // the current selection the count follows
  ZEMCallback _FollowCallback = 0;
  bool _Navigating = false;  // true while a navigation step changes the selection
  bool _Capturing = false;   // true while GetCriteria reads (and refills the history)
};

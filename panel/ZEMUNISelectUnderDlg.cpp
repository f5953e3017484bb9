/*
 * Lets the user build a search condition from a type, an optional extension, an attribute and
 * values, then step through the objects selected. Choices flow downwards through combo events: the
 * type fills the extensions, the extension fills the attributes, and the attribute decides which
 * of three value editors is visible. That visible editor is the shared state from which values are
 * added, buttons enabled and criteria read. GetCriteria hands the condition out with counted
 * references and can save the history, while PublishCriteria shows the host the same values as
 * they change. Selection and report notifications keep the count line, preview and navigation row
 * up to date.
 */
#include "panel/ZEMUNISelectUnderDlg.h"

#include <climits>
#include <memory>
#include <utility>

#include "host/base/ZEMEnvironment.h"
#include "host/base/ZEMTime.h"
#include "host/base/ZEMToken.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmLayout.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMIWindowWithGraph.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMQazCenterGraph.h"
#include "host/frame/ZEMSO.h"
#include "host/plm/ZEMAdpProtectedDictionaryServices.h"
#include "host/plm/ZEMIImmSelectClause.h"
#include "host/plm/ZEMImmSelectClause.h"
#include "host/plm/ZEMKoltExpandServices.h"
#include "host/plm/ZEMNPXNavMetadataServices.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPreferenceRepository.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidCtlButton.h"
#include "host/ui/ZEMVidCtlButtonIcon.h"
#include "host/ui/ZEMVidCtlCheckBox.h"
#include "host/ui/ZEMVidCtlLineEditor.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "host/ui/ZEMVidIntValidator.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "host/ui/ZEMVidLayStack.h"
#include "widgets/ZEMUNIDateCombo.h"

namespace {

constexpr const char* kCatalog = "ZEMUNISelectUnderDlg";
constexpr const char* kBasicFrameCatalog = "ZEMImmAttributeBasicFrame";
constexpr const char* kSeparatorLine = "--------------";
// Limits the entries UpdateHistory keeps and also the lines the value combo shows at once, so a
// change here touches both the stored preferences and the drop-down.
constexpr int kHistoryLimit = 8;
constexpr int kNavigationMarkColor = 246;

using Handler = ZEMSYPWRefMethEventHandler<ZEMUNISelectUnderDlg>;

ZEMUnicodeString Message(const char* catalog, const char* key) {
  return ZEMMsgCatalog::BuildMessage(catalog, key, nullptr, 0, ZEMUnicodeString());
}

// Texts that every panel of the process shares, built from the catalogue on first use.
struct SharedTexts {
  ZEMUnicodeString TreeNodeItem;
  ZEMUnicodeString NoExtensionItem;
  ZEMUnicodeString Separator;
  ZEMUnicodeString EmptyValue;
  ZEMUnicodeString LineBreak;
};

// The local static is built on the first call and then reused by all panels, so the catalogue is
// read once and the returned reference stays valid until the process ends.
const SharedTexts& Shared() {
  // The initialisers are matched to the fields of SharedTexts by position. Adding or moving a
  // field means moving its message too, or texts would silently trade places.
  static const SharedTexts texts{Message(kCatalog, "TreeNodeItem"),
                                 Message(kCatalog, "NoExtensionItem"),
                                 Message(kCatalog, "Sep.Title"),
                                 Message(kCatalog, "EmptyString.Title"), ZEMUnicodeString("\r\n")};
  return texts;
}

// The tooltips of the navigation row, built once, the first time a panel is built.
enum Tooltip { TipFirst, TipPrevious, TipValue, TipNext, TipLast, TipCount };

const ZEMUnicodeString& NavigationTooltip(Tooltip which) {
  // The messages must follow the order of the Tooltip enumerators, because the enumerator is the
  // array index. TipCount only sizes the array and is not a valid argument.
  static const ZEMUnicodeString tips[TipCount] = {
      Message(kCatalog, "CenterOnFirst.ShortHelp"), Message(kCatalog, "CenterOnPrevious.ShortHelp"),
      Message(kCatalog, "CenterOnValue.ShortHelp"), Message(kCatalog, "CenterOnNext.ShortHelp"),
      Message(kCatalog, "CenterOnLast.ShortHelp")};
  return tips[which];
}

// Index 0 holds the false text and index 1 the true text. The enum combo and PublishCriteria both
// take their boolean wording from here, so the host compares with exactly what the panel offers.
const ZEMUnicodeString& BooleanText(bool value) {
  static const ZEMUnicodeString texts[2] = {
      ZEMMsgCatalog::BuildMessage(kBasicFrameCatalog, "FALSE", nullptr, 0,
                                  ZEMUnicodeString("FALSE")),
      ZEMMsgCatalog::BuildMessage(kBasicFrameCatalog, "TRUE", nullptr, 0,
                                  ZEMUnicodeString("TRUE"))};
  return texts[value ? 1 : 0];
}

ZEMString ToKey(const ZEMUnicodeString& text) { return ZEMString(text.ConvertToChar()); }

// Creates a widget and places it in a grid cell (column, row; spans of one) with the four
// attachment flags. The grid keeps the only reference; null when the creation failed or
// there is no grid to place it in.
template <class W, class... Args>
W* CreateInGrid(ZEMVidLayGrid* grid, int column, int row, int left, int right, int top, int bottom,
                Args&&... args) {
  if (!grid) return nullptr;
  W* widget = new W(std::forward<Args>(args)...);
  if (!widget) return nullptr;
  // The constraints take the row before the column, the reverse of this function's own parameters:
  // a call with column 1 and row 0 becomes ZEMVidLayGridConstraints(0, 1, ...).
  HRESULT rc =
      grid->Attach(widget, ZEMVidLayGridConstraints(row, column, 1, 1, left, right, top, bottom));
  // Drops the creation reference whether or not the widget was placed. After a success the grid's
  // reference keeps it alive; after a failure nobody here holds it any more, which is why null is
  // returned instead of the pointer.
  widget->Release();
  return SUCCEEDED(rc) ? widget : nullptr;
}

// Same ownership as CreateInGrid, but the stack has no cell to name: a widget's place follows from
// the order of the calls.
template <class W, class... Args>
W* CreateInStack(ZEMVidLayStack* stack, Args&&... args) {
  if (!stack) return nullptr;
  W* widget = new W(std::forward<Args>(args)...);
  if (!widget) return nullptr;
  HRESULT rc = stack->Append(widget);
  widget->Release();
  return SUCCEEDED(rc) ? widget : nullptr;
}

// The entries of a ";"-separated history, up to the first empty one.
ZEMListValZEMUnicodeString HistoryEntries(const ZEMUnicodeString& history) {
  ZEMListValZEMUnicodeString entries;
  ZEMToken token(history);
  for (;;) {
    ZEMUnicodeString entry = token.GetNextToken(";");
    // An empty token ends the walk, whether it comes from the end of the text or from a gap:
    // "a;b;;c" yields a and b, and c is never reached.
    if (entry.IsEmpty()) break;
    entries.Append(entry);
  }
  return entries;
}

// Puts `value` at the front of the history; an equal entry is moved there, and the history
// keeps at most kHistoryLimit entries.
ZEMUnicodeString UpdateHistory(const ZEMUnicodeString& history, const ZEMUnicodeString& value) {
  // The first value stands alone, without a separator, so that no empty entry follows it.
  if (history.IsEmpty()) return value;
  ZEMListValZEMUnicodeString entries = HistoryEntries(history);
  int equal = entries.Locate(value);
  // An equal entry gives its position, otherwise the number of entries is taken; this figure
  // decides below whether trimming is needed. Eight entries and a new value give 8, so the ninth
  // entry is cut off; three entries give 3 and nothing is cut.
  int counted = equal ? equal : entries.Size();
  ZEMUnicodeString rest = history;
  if (equal) {
    // Entries before the first empty one are contiguous from the start of the text.
    int offset = 0;
    // Finds the character where the equal entry starts, counting one separator per entry before
    // it. For "a;b;c" and the value b, offset is 2 and length 1; removing two characters from
    // position 1 takes out ";b" and leaves "a;c", so the result is "b;a;c".
    for (int i = 1; i < equal; ++i) offset += entries[i].GetLengthInChar() + 1;
    const int length = entries[equal].GetLengthInChar();
    const QString& text = history.Qt();
    QString cut = text;
    if (equal > 1)
      cut.remove(offset - 1, length + 1);
    else
      cut.remove(0, length + (text.size() > length && text[length] == QChar(';') ? 1 : 0));
    rest = ZEMUnicodeString(cut);
  }
  ZEMUnicodeString updated = value;
  updated.Append(";").Append(rest);
  if (counted >= kHistoryLimit) {
    // Splits the joined text again and rebuilds it from the front, so the oldest entries are the
    // ones that fall off.
    ZEMListValZEMUnicodeString kept = HistoryEntries(updated);
    updated = ZEMUnicodeString();
    for (int i = 1; i <= kept.Size() && i <= kHistoryLimit; ++i) {
      if (i > 1) updated.Append(";");
      updated.Append(kept[i]);
    }
  }
  return updated;
}

}  // namespace

// Sets the names that Build and the preference lookups rely on before calling Build, because the
// catalogue name is already used there for the labels. The panel stays without types until
// SetTypes fills and shows it.
ZEMUNISelectUnderDlg::ZEMUNISelectUnderDlg(ZEMCommand* parent, const ZEMString& /*name*/)
    : ZEMVidFraDialog(parent, "SelectUnder_MainPanel") {
  // The extension chooser: asked for by the environment, and kept in step with a recorded
  // session so that a replay builds the same panel.
  _ExtensionMode = ZEMGetEnv("UWP_SelectUnderOnExtension") ? 1 : 0;
  if (ZEMRecord* record = ZEMRecord::GetMain()) {
    if (record->IsCapture()) {
      record->SetSoftwareRecordLevel("SelectUnder_Extension", 1);
    } else if (record->IsReplay()) {
      // The level starts at 0, so a replay keeps the extension chooser only if the record supplies
      // another value. A replay can only switch the chooser off: a nonzero level leaves the choice
      // made from the environment.
      int level = 0;
      record->GetSoftwareRecordLevel("SelectUnder_Extension", level);
      if (level == 0) _ExtensionMode = 0;
    }
  }
  _RepositoryName = "UNISelectUnder";
  _CatalogName = kCatalog;
  _NoExtensionName = "NoExtension";

  // Build returns the grid with its creation reference. Once the dialog has it as its content that
  // reference is given back, so the grid then lives as long as the dialog holds it.
  if (ZEMVidLayGrid* grid = Build()) {
    SetApplicativeWidget(grid);
    grid->Release();
  }

  SetTitle("My title");
  SetCloseButtonFlag(1);
  SetStandardButtons(Apply | Reject);
  SetEscapeButton(Reject);
  SetAutoCloseFlag(0);
  SetCompactFlag(0);
  SetResizableFlag(1);
  SetMinimizeFlag(1);
}

ZEMUNISelectUnderDlg::~ZEMUNISelectUnderDlg() {
  // The callback is removed only while the followed report can still be reached; without the
  // report there is no object left to name.
  if (_ReportCallback && _FollowedReport.Get()) RemoveAnalyseNotificationCB(_ReportCallback);
  _ReportCallback = 0;
  // The widget pointers are borrowed: CreateInGrid and CreateInStack gave up the creation
  // references, and the layouts hold the widgets. They are therefore cleared here and must not be
  // released.
  _pPreviewLabel = nullptr;
  _pApplyAgainButton = nullptr;
  _pExtensionCombo = nullptr;
  _pTypeCombo = nullptr;
  _pAttributeCombo = nullptr;
  _pValueCombo = nullptr;
  _pEnumCombo = nullptr;
  _pCountLabel = nullptr;
  _pFilterEditor = nullptr;
  _pInvertCheck = nullptr;
  _pKeepSelectionCheck = nullptr;
  _pDateCombo = nullptr;
  _pAddButton = nullptr;
  _pRevealButton = nullptr;
  _pRemoveButton = nullptr;
  _pFirstButton = nullptr;
  _pPreviousButton = nullptr;
  _pNextButton = nullptr;
  _pLastButton = nullptr;
  _pNumberEditor = nullptr;
  _SelectedCount = 0;
  _Values.RemoveAll();
  _EnumValuePositions.RemoveAll();
  _Dates.RemoveAll();
  _HelpValues.RemoveAll();
  _DateModes.RemoveAll();
  // The current type, extension and attribute carry references of their own, on top of those held
  // by the lists. Both have to be given back, here and through ReleaseAll below.
  if (_pCurrentType) _pCurrentType->Release();
  _pCurrentType = nullptr;
  if (_pCurrentExtension) _pCurrentExtension->Release();
  _pCurrentExtension = nullptr;
  if (_pCurrentAttribute) _pCurrentAttribute->Release();
  _pCurrentAttribute = nullptr;
  _TypeNames.RemoveAll();
  ReleaseAll(_Types);
  _TypeAttributeNames.RemoveAll();
  ReleaseAll(_TypeAttributes);
  _ExtensionNames.RemoveAll();
  ReleaseAll(_ExtensionTypes);
  _ExtensionAttributeNames.RemoveAll();
  _AttributeNames.RemoveAll();
  ReleaseAll(_Attributes);
}

// Creates the widgets from top to bottom and connects them to their handlers. Individual widgets
// may fail to be created, and the members then stay null, which is why the rest of the class tests
// them before use. The caller receives the main grid with its creation reference.
ZEMVidLayGrid* ZEMUNISelectUnderDlg::Build() {
  auto text = [this](const char* key) { return Message(_CatalogName, key); };
  // Moves the lower rows of the main grid down by one when the extension chooser exists: the
  // attribute block sits in row 3 without it and in row 4 with it, the count block in row 5 or 6.
  const int e = _ExtensionMode;

  ZEMVidLayGrid* main = new ZEMVidLayGrid(this, "SelectUnder_Grid");
  if (!main) return nullptr;
  main->SetMinimumDimension(375, 0);

  ZEMVidLayGrid* grid1 =
      CreateInGrid<ZEMVidLayGrid>(main, 0, 1, 1, 1, 1, 0, this, "SelectUnder_Grid01");
  if (auto* label = CreateInGrid<ZEMVidGPLabel>(grid1, 0, 0, 1, 1, 1, 0, this, "Id_ObjectType"))
    label->SetText(text("ObjectType"));
  _pTypeCombo = CreateInGrid<ZEMVidCtlSimpleCombo>(grid1, 1, 0, 1, 1, 1, 0, this, "Id_Types", 0);
  if (_pTypeCombo)
    Handler::Bind(_pTypeCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                  &ZEMUNISelectUnderDlg::OnTypeSelected);
  // Without this mode _pExtensionCombo stays null, and that null is what the other methods test to
  // know whether extensions are offered.
  if (e == 1) {
    if (auto* label =
            CreateInGrid<ZEMVidGPLabel>(grid1, 0, 1, 1, 1, 1, 0, this, "Id_ExtensionType"))
      label->SetText(text("ExtensionType"));
    _pExtensionCombo =
        CreateInGrid<ZEMVidCtlSimpleCombo>(grid1, 1, 1, 1, 1, 1, 0, this, "Id_ExtensionTypes", 0);
    if (_pExtensionCombo)
      Handler::Bind(_pExtensionCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                    &ZEMUNISelectUnderDlg::OnExtensionSelected);
  }

  if (auto* label = CreateInGrid<ZEMVidGPLabel>(main, 0, 2 + e, 1, 1, 1, 1, this, "Empty_1"))
    label->SetText(" ");

  ZEMVidLayGrid* grid2 =
      CreateInGrid<ZEMVidLayGrid>(main, 0, 3 + e, 1, 1, 0, 0, this, "SelectUnder_Grid02");
  if (auto* label = CreateInGrid<ZEMVidGPLabel>(grid2, 0, 0, 1, 1, 1, 1, this, "Id_Attributes"))
    label->SetText(text("Attributes"));
  _pAttributeCombo =
      CreateInGrid<ZEMVidCtlSimpleCombo>(grid2, 0, 1, 1, 1, 1, 1, this, "Attributes_Types", 0);
  if (_pAttributeCombo)
    Handler::Bind(_pAttributeCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                  &ZEMUNISelectUnderDlg::OnAttributeSelected);
  if (auto* label = CreateInGrid<ZEMVidGPLabel>(grid2, 1, 0, 1, 1, 1, 1, this, "Id_AttrValue"))
    label->SetText(text("AttributeValue"));
  // The text, date and enum editors share column 1, row 1 of this grid, and exactly one is meant
  // to be visible. The text combo starts visible; the other two are hidden as soon as they are
  // created. OnAttributeSelected switches between them, and the methods that read a value ask for
  // visibility to find the right one.
  _pValueCombo =
      CreateInGrid<ZEMVidCtlSimpleCombo>(grid2, 1, 1, 1, 1, 1, 1, this, "AttrValue_Types",
                                         static_cast<int>(ZEMVidCtlBaseCombo::Editable));
  if (_pValueCombo) {
    _pValueCombo->SetAutoCompletionEnabledFlag(0);
    Handler::Bind(_pValueCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                  &ZEMUNISelectUnderDlg::OnValueChanged);
    // An editable combo changes by picking a line or by typing, so both events lead to the same
    // handler.
    Handler::Bind(_pValueCombo, ZEMVidCtlBaseCombo::TextChanged(), this,
                  &ZEMUNISelectUnderDlg::OnValueChanged);
  }
  _pDateCombo =
      CreateInGrid<ZEMUNIDateCombo>(grid2, 1, 1, 1, 1, 1, 1, this, ZEMString("DateCombo"));
  if (_pDateCombo) {
    _pDateCombo->BuildLines();
    _pDateCombo->SetVisibleFlag(0);
    Handler::Bind(_pDateCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                  &ZEMUNISelectUnderDlg::OnValueChanged);
  }
  _pEnumCombo = CreateInGrid<ZEMVidCtlSimpleCombo>(grid2, 1, 1, 1, 1, 1, 1, this, "EnumCombo", 0);
  if (_pEnumCombo) {
    _pEnumCombo->SetVisibleFlag(0);
    Handler::Bind(_pEnumCombo, ZEMVidCtlBaseCombo::ComboSelect(), this,
                  &ZEMUNISelectUnderDlg::OnValueChanged);
  }
  _pAddButton = CreateInGrid<ZEMVidCtlButton>(grid2, 2, 1, 0, 0, 1, 1, this, "Btn_Add", 0);
  if (_pAddButton) {
    _pAddButton->SetIconName("I_SUPlus.png");
    _pAddButton->SetIconDimension(16, 16);
    AddAnalyseNotificationCB(_pAddButton, _pAddButton->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnAddValue, nullptr);
  }
  // Displays the collected values only. ShowValues writes it from _Values, and nothing is read
  // back from it.
  _pFilterEditor =
      CreateInGrid<ZEMVidCtlLineEditor>(grid2, 1, 2, 1, 1, 1, 0, this, "Edt_FilterEditor",
                                        static_cast<int>(ZEMVidCtlLineEditor::ReadOnly));
  if (_pFilterEditor) {
    _pFilterEditor->SetText(" ");
    _pFilterEditor->SetReadOnlyFlag(1);
    _pFilterEditor->SetEnableFlag(0);
  }
  _pRemoveButton = CreateInGrid<ZEMVidCtlButton>(grid2, 2, 2, 0, 0, 1, 1, this, "Btn_Remove", 0);
  if (_pRemoveButton) {
    _pRemoveButton->SetIconName("I_SUMinus.png");
    _pRemoveButton->SetIconDimension(16, 16);
    AddAnalyseNotificationCB(_pRemoveButton, _pRemoveButton->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnRemoveValue, nullptr);
  }
  _pInvertCheck = CreateInGrid<ZEMVidCtlCheckBox>(grid2, 0, 3, 1, 1, 1, 1, this, "Chkbx_Invert");
  if (_pInvertCheck) {
    _pInvertCheck->SetTitle(text("InvertCriteria"));
    AddAnalyseNotificationCB(_pInvertCheck, _pInvertCheck->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnInvertClicked, nullptr);
  }
  _pKeepSelectionCheck =
      CreateInGrid<ZEMVidCtlCheckBox>(grid2, 0, 4, 1, 0, 1, 1, this, "Chkbx_KeepSel");
  if (_pKeepSelectionCheck) {
    _pKeepSelectionCheck->SetTitle(text("KeepSelection"));
    AddAnalyseNotificationCB(_pKeepSelectionCheck, _pKeepSelectionCheck->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnKeepSelectionClicked, nullptr);
  }
  if (grid2) {
    // The column of the two small buttons keeps its width.
    grid2->SetColumnWeight(0, 1.0);
    grid2->SetColumnWeight(1, 1.0);
    grid2->SetColumnWeight(2, 0.0);
  }

  if (auto* label = CreateInGrid<ZEMVidGPLabel>(main, 0, 4 + e, 1, 1, 1, 1, this, "Empty_2"))
    label->SetText(" ");

  ZEMVidLayGrid* grid3 =
      CreateInGrid<ZEMVidLayGrid>(main, 0, 5 + e, 1, 1, 0, 1, this, "SelectUnder_Grid03");
  // The father command is null here, so notifications of this label go no further than its own
  // listeners.
  _pCountLabel = CreateInGrid<ZEMVidGPLabel>(grid3, 0, 0, 1, 1, 1, 1, nullptr, "Id_Count");
  if (_pCountLabel) {
    ZEMUnicodeString zero;
    zero.BuildFromNum(0, "%d");
    _CountText = ZEMMsgCatalog::BuildMessage(_CatalogName, "NbObjectSelected", &zero, 1, ZEMUnicodeString());
    _pCountLabel->SetText(_CountText);
  }
  ZEMVidLayStack* stack =
      CreateInGrid<ZEMVidLayStack>(grid3, 1, 0, 1, 1, 1, 1, nullptr, "SelectUnder_LayStack");
  if (stack) {
    stack->SetOrientation(ZEMVidLayStack::Horizontal);
    stack->SetHAlignment(ZEMVidLayStack::Center);
  }
  // Makes the four arrow buttons alike: disabled until ShowSelectedCount finds a selection, and
  // all bound to OnNavigate, which tells them apart by the sender. A null stack or a failed
  // creation returns null.
  auto iconButton = [this, stack](const char* name, const char* texture, Tooltip tip) {
    auto* button = CreateInStack<ZEMVidCtlButtonIcon>(stack, this, name, 0);
    if (!button) return button;
    button->SetTextures(texture, texture, texture);
    button->SetMinimumDimension(20, 20);
    button->SetTooltipShortHelp(NavigationTooltip(tip));
    button->SetEnableFlag(0);
    AddAnalyseNotificationCB(button, button->GetClickNotification(),
                             &ZEMUNISelectUnderDlg::OnNavigate, nullptr);
    return button;
  };
  // Starts hidden; ShowHiddenCount shows it with its number, and ShowSelectedCount or an
  // out-of-date count hides it again.
  _pRevealButton = CreateInGrid<ZEMVidCtlButton>(grid3, 0, 1, 0, 0, 1, 1, this, "Btn_Reveal", 0);
  if (_pRevealButton) {
    _pRevealButton->SetVisibleFlag(0);
    AddAnalyseNotificationCB(_pRevealButton, _pRevealButton->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnReveal, nullptr);
  }
  _pApplyAgainButton =
      CreateInGrid<ZEMVidCtlButton>(grid3, 0, 2, 0, 0, 1, 1, this, "Btn_ApplyAgain", 0);
  if (_pApplyAgainButton) {
    _pApplyAgainButton->SetTitle(text("ApplyAgain"));
    _pApplyAgainButton->SetVisibleFlag(0);
    AddAnalyseNotificationCB(_pApplyAgainButton, _pApplyAgainButton->GetMouseReleaseNotification(),
                             &ZEMUNISelectUnderDlg::OnApplyAgain, nullptr);
  }
  _pPreviewLabel = CreateInGrid<ZEMVidGPLabel>(grid3, 0, 3, 1, 1, 1, 1, nullptr, "Id_Preview");
  if (_pPreviewLabel) _pPreviewLabel->SetText(" ");
  // The report is looked up once, while the panel is built. Without an editor or a report there is
  // nothing to follow, and AskPreview, ShowCountLine and ShowPreview then work as if there were no
  // preview and no stale count.
  if (ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor())
    if (ZEMFrmSearchReport* report = editor->GetSearchReport()) {
      _FollowedReport.Set(report);
      _ReportCallback = AddAnalyseNotificationCB(report, report->GetChangeNotification(),
                                                 &ZEMUNISelectUnderDlg::OnReportChanged, nullptr);
    }
  // The order of these calls is the order in the horizontal stack: first, previous, number, next,
  // last. Moving one of them moves the widget.
  _pFirstButton = iconButton("Btn_First", "I_SUBegin.png", TipFirst);
  _pPreviousButton = iconButton("Btn_Previous", "I_SUPrevious.png", TipPrevious);
  _pNumberEditor = CreateInStack<ZEMVidCtlLineEditor>(stack, this, "Id_Number", 0);
  if (_pNumberEditor) {
    _pNumberEditor->SetMinimumDimension(40, 1);
    // Five characters allow typed positions up to 99999.
    _pNumberEditor->SetMaxLength(5);
    _pNumberEditor->SetText("0");
    _pNumberEditor->SetTooltipShortHelp(NavigationTooltip(TipValue));
    _pNumberEditor->SetEnableFlag(0);
    AddAnalyseNotificationCB(_pNumberEditor, _pNumberEditor->GetReturnPressedNotification(),
                             &ZEMUNISelectUnderDlg::OnNavigate, nullptr);
  }
  _pNextButton = iconButton("Btn_Next", "I_SUNext.png", TipNext);
  _pLastButton = iconButton("Btn_Last", "I_SUEnd.png", TipLast);

  // Nothing can be added, removed or applied until an editor has text or a value was collected;
  // UpdateButtonStates lifts this.
  if (_pAddButton) _pAddButton->SetEnableFlag(0);
  if (_pRemoveButton) _pRemoveButton->SetEnableFlag(0);
  SetButtonEnableFlag(Apply, 0);
  return main;
}

// ---- Type and extension choosers -------------------------------------------------------

void ZEMUNISelectUnderDlg::SetTypes(ZEMListPtrZEMPLMType* types) {
  // A null list changes nothing. An empty list drops the stored types and returns before the combo
  // is refilled or the panel is shown.
  if (!types) return;
  _TypeNames.RemoveAll();
  ReleaseAll(_Types);
  if (types->IsEmpty()) return;
  for (int i = 1; i <= types->Size(); ++i) {
    ZEMPLMType* type = (*types)[i];
    // A null type or one without a display name is skipped in both lists. _TypeNames and _Types
    // thus share positions, which RefreshForType uses to get from the chosen text back to the
    // type.
    if (!type) continue;
    ZEMUnicodeString name;
    ZEMNPXNavMetadataServices::GetNLSTypeName(type, name);
    if (name.IsEmpty()) continue;
    _TypeNames.Append(name);
    type->AddRef();
    _Types.Append(type);
  }
  // The tree node entry comes last and has no counterpart in _Types. With three types it is name
  // 4, beyond the range of _Types, so it can never be taken for a type.
  _TypeNames.Append(Shared().TreeNodeItem);
  // The restored selection raises the type combo's event: _Ready keeps it from refreshing,
  // the refresh below runs once.
  _Ready = 0;
  RestoreTypeChoice();
  _Ready = 1;
  RefreshForType();
  SetVisibleFlag(1);
}

void ZEMUNISelectUnderDlg::RestoreTypeChoice() {
  if (!_pTypeCombo) return;
  _pTypeCombo->Clear();
  _pTypeCombo->AddItems(_TypeNames);
  ZEMUnicodeString wanted;
  if (ZEMSysPreferenceRepository* repository = Repository()) {
    repository->ReadPreference("adv_selected_type", wanted);
    // Kept in a member because the extension lines do not exist yet; RefreshForType looks the name
    // up once it has filled them.
    repository->ReadPreference("adv_selected_ext", _LastExtensionName);
  }
  if (wanted.IsEmpty() && !_TypeNames.IsEmpty()) wanted = _TypeNames[1];
  int line = 0;
  for (int i = 0; i < _pTypeCombo->GetLineCount(); ++i) {
    ZEMUnicodeString text;
    if (SUCCEEDED(_pTypeCombo->GetLine(i, text)) && text == wanted) {
      line = i;
      break;
    }
  }
  // Raises the type combo's event even though the code, not the user, made the choice; callers
  // that do not want a refresh from it clear _Ready first.
  _pTypeCombo->SetSelectedIndex(line);
}

// Rebuilds everything that depends on the type: the current type, its attributes, the extensions
// and, directly or through the extension combo's event, the attribute combo.
void ZEMUNISelectUnderDlg::RefreshForType() {
  if (!_pTypeCombo || !_pAttributeCombo) return;
  _pAttributeCombo->Clear();
  _AttributeNames.RemoveAll();
  ReleaseAll(_Attributes);

  const ZEMUnicodeString chosen = SelectedLineText(_pTypeCombo);
  // The tree node entry searches by displayed name instead of by type. With type, extension and
  // attribute all null, PublishCriteria reports this choice as its LabelRule.
  if (chosen == Shared().TreeNodeItem) {
    if (_pExtensionCombo) {
      _pExtensionCombo->Clear();
      _pExtensionCombo->SetLine(Shared().NoExtensionItem);
      _pExtensionCombo->SetEnableFlag(0);
    }
    for (ZEMBaseUnknown* held : {static_cast<ZEMBaseUnknown*>(_pCurrentType),
                                 static_cast<ZEMBaseUnknown*>(_pCurrentExtension),
                                 static_cast<ZEMBaseUnknown*>(_pCurrentAttribute)})
      if (held) held->Release();
    // The pointers must be null before SetSelectedIndex below: its event runs OnAttributeSelected,
    // which releases _pCurrentAttribute if it is set and would otherwise give the same reference
    // back twice.
    _pCurrentType = nullptr;
    _pCurrentExtension = nullptr;
    _pCurrentAttribute = nullptr;
    _pAttributeCombo->SetLine(Message(_CatalogName, "DisplayNameAttribute"));
    _pAttributeCombo->SetSelectedIndex(0);
    return;
  }

  if (_pCurrentType) _pCurrentType->Release();
  _pCurrentType = nullptr;
  const int position = _TypeNames.Locate(chosen);
  // The list counts from 1 and Locate gives 0 for an unknown text, so the range test also covers
  // "not found"; the current type then stays null.
  if (position >= 1 && position <= _Types.Size()) {
    _pCurrentType = _Types[position];
    _pCurrentType->AddRef();
  }

  ReleaseAll(_TypeAttributes);
  _TypeAttributeNames.RemoveAll();
  if (_pCurrentType) CollectAttributes(_pCurrentType, _TypeAttributes, _TypeAttributeNames);
  _AttributeNames.Append(_TypeAttributeNames);
  // _Attributes takes a reference of its own on each entry. _TypeAttributes keeps the type's share
  // separately, so that RefreshForExtension can start again from it when another extension is
  // chosen.
  for (ZEMPLMAttribute* attribute : _TypeAttributes) {
    attribute->AddRef();
    _Attributes.Append(attribute);
  }

  // Without an extension chooser no further event will come, so the attribute combo is filled at
  // once.
  if (!_pExtensionCombo) {
    FillAttributeCombo();
    return;
  }

  _ExtensionNames.RemoveAll();
  ReleaseAll(_ExtensionTypes);
  ZEMListPtrZEMPLMType extensions;
  if (_pCurrentType) ZEMNPXNavMetadataServices::GetExtensions(_pCurrentType, extensions);
  for (ZEMPLMType* extension : extensions) {
    if (!extension) continue;
    ZEMUnicodeString name;
    ZEMNPXNavMetadataServices::GetNLSTypeName(extension, name);
    // The host handed out a reference with each extension. One that cannot be shown is released
    // here, since it enters no list that would release it later.
    if (name.IsEmpty()) {
      extension->Release();
      continue;
    }
    _ExtensionNames.Append(name);
    _ExtensionTypes.Append(extension);  // takes over the reference the host handed out
  }
  // Only a copy is sorted. _ExtensionNames must keep the order of _ExtensionTypes, because
  // RefreshForExtension uses a position in one as the position in the other.
  ZEMListValZEMUnicodeString lines = _ExtensionNames;
  lines.QuickSort(&ZEMUNISelectUnderDlg::CompareNames);
  lines.InsertBefore(1, Shared().NoExtensionItem);
  _pExtensionCombo->Clear();
  _pExtensionCombo->AddItems(lines);
  int line = 0;
  if (!_LastExtensionName.IsEmpty())
    if (int found = lines.Locate(_LastExtensionName)) line = found - 1;
  // Runs RefreshForExtension through the combo's event, which fills the attribute combo.
  _pExtensionCombo->SetSelectedIndex(line);
  // Only the emptiness of this list may be asked here: its nameless entries were already released
  // above.
  _pExtensionCombo->SetEnableFlag(extensions.IsEmpty() ? 0 : 1);
}

// Sets the current extension from the selected line and rebuilds the attribute lists as the type's
// attributes followed by the extension's. The "no extension" line has no entry in _ExtensionTypes
// and leaves the current extension null.
void ZEMUNISelectUnderDlg::RefreshForExtension() {
  if (!_pExtensionCombo) return;
  if (_pCurrentExtension) _pCurrentExtension->Release();
  _pCurrentExtension = nullptr;
  const int position = _ExtensionNames.Locate(SelectedLineText(_pExtensionCombo));
  if (position >= 1 && position <= _ExtensionTypes.Size()) {
    _pCurrentExtension = _ExtensionTypes[position];
    _pCurrentExtension->AddRef();
  }

  // Starting from the type's share drops the attributes of the extension chosen before. Names and
  // attributes are appended in the same order, since OnAttributeSelected finds an attribute by the
  // position of its name.
  ReleaseAll(_Attributes);
  _AttributeNames.RemoveAll();
  _AttributeNames.Append(_TypeAttributeNames);
  for (ZEMPLMAttribute* attribute : _TypeAttributes) {
    attribute->AddRef();
    _Attributes.Append(attribute);
  }
  if (_pCurrentExtension) {
    _ExtensionAttributeNames.RemoveAll();
    if (_pCurrentType) {
      ZEMListPtrZEMPLMAttribute attributes;
      CollectAttributes(_pCurrentExtension, attributes, _ExtensionAttributeNames);
      _AttributeNames.Append(_ExtensionAttributeNames);
      _Attributes.Append(attributes);  // takes over their references
    }
  }
  FillAttributeCombo();
}

int ZEMUNISelectUnderDlg::CompareNames(const ZEMUnicodeString* a, const ZEMUnicodeString* b) {
  return a->SortCompare(*b);
}

void ZEMUNISelectUnderDlg::OnTypeSelected(ZEMCommand*, ZEMSYPEventArgs*) {
  // While SetTypes restores the saved type, _Ready is 0 and the refresh is left to SetTypes, which
  // runs it once itself.
  if (_Ready == 1) RefreshForType();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnExtensionSelected(ZEMCommand*, ZEMSYPEventArgs*) {
  if (_Ready == 1) RefreshForExtension();
  AskPreview();
}

// ---- Attribute chooser -----------------------------------------------------------------

void ZEMUNISelectUnderDlg::CollectAttributes(ZEMPLMType* type,
                                             ZEMListPtrZEMPLMAttribute& oAttributes,
                                             ZEMListValZEMUnicodeString& oNames) {
  // Appends the type's queryable attributes and their display names to the two output lists,
  // always in pairs. The caller gets a reference on each attribute and must release it, normally
  // through ReleaseAll.
  if (!type) return;
  ZEMListPtrZEMPLMAttribute* listed = nullptr;
  HRESULT rc = ZEMNPXNavMetadataServices::ListAttributesForQuorvel(
      type, ZEMNPXAttributeFilter_Queryable, listed);
  // The list object itself was handed over and is deleted here on every return. Its entries are
  // counted separately, so they need ReleaseAll as well, even when the call failed but still gave
  // a list.
  std::unique_ptr<ZEMListPtrZEMPLMAttribute> owned(listed);
  if (FAILED(rc) || !owned) {
    if (owned) ReleaseAll(*owned);
    return;
  }

  // Collects the identifiers that can be read. If fewer come out than there are attributes, at
  // least one entry was unreadable, and the mask branch below contributes nothing.
  ZEMListValZEMString ids;
  for (ZEMPLMAttribute* attribute : *owned) {
    ZEMString id;
    if (attribute && SUCCEEDED(attribute->GetId(id))) ids.Append(id);
  }
  // Adds attribute and name together or not at all, so their positions keep matching. The extra
  // reference belongs to the output list and survives the release of the source lists at the end.
  auto offer = [&](ZEMPLMAttribute* attribute, const ZEMString& id) {
    ZEMUnicodeString name;
    ZEMNPXNavMetadataServices::GetNLSAttName(type, id, name);
    if (name.IsEmpty()) return;
    attribute->AddRef();
    oAttributes.Append(attribute);
    oNames.Append(name);
  };

  // Setting this variable turns the select clause mask off, whatever its name suggests; left
  // unset, the mask applies.
  if (ZEMGetEnv("UNI_AttrFilteredByMask")) {
    // No mask: the dictionary's whole list; entries without identifier are skipped alone.
    for (ZEMPLMAttribute* attribute : *owned) {
      ZEMString id;
      if (attribute && SUCCEEDED(attribute->GetId(id))) offer(attribute, id);
    }
  } else if (ids.Size() == owned->Size()) {
    // The mask: what the completed select clause lists for the type, in its order, among
    // the dictionary's list. Any unreadable entry empties the whole contribution.
    ZEMPLMTypeId typeId;
    type->GetTypeId(typeId);
    auto clauseObject = ZEMVar<ZEMImmSelectClause>::Adopt(new ZEMImmSelectClause);
    ZEMVar<ZEMIImmSelectClause> clause;
    if (clauseObject)
      clauseObject->QueryInterface(IID_ZEMIImmSelectClause, reinterpret_cast<void**>(clause.Out()));
    ZEMListPtrZEMPLMAttribute masked;
    if (clause) {
      clause->AddType(typeId);
      ZEMKoltExpandServices::CompleteSelectClause(ZEMImmTypeMask_Attributes, clause);
      if (SUCCEEDED(clause->GetAttributesFromType(typeId, masked))) {
        ZEMListValZEMString maskedIds;
        bool readable = true;
        for (ZEMPLMAttribute* attribute : masked) {
          ZEMString id;
          if (!attribute || FAILED(attribute->GetId(id))) {
            readable = false;
            break;
          }
          maskedIds.Append(id);
        }
        if (readable) {
          // Runs backwards because removing an entry shifts the ones behind it, which have already
          // been visited. The identifier is removed at the same position, so that masked[i] and
          // maskedIds[i] still belong together when they are offered.
          for (int i = masked.Size(); i >= 1; --i) {
            if (ids.Locate(maskedIds[i])) continue;
            masked[i]->Release();
            masked.RemovePosition(i);
            maskedIds.RemovePosition(i);
          }
          for (int i = 1; i <= masked.Size(); ++i) offer(masked[i], maskedIds[i]);
        }
      }
    }
    // Releases what the clause handed out, also when an entry was unreadable. The attributes that
    // were offered live on through the reference taken by offer.
    ReleaseAll(masked);
  }
  ReleaseAll(*owned);
}

// Shows the type's attributes sorted by name, then a separator line and the sorted attributes of
// the extension. Selecting a line at the end raises the event that sets up the value editor.
void ZEMUNISelectUnderDlg::FillAttributeCombo() {
  if (!_pAttributeCombo) return;
  // With no attribute to offer, a single generic line is shown and selected; OnAttributeSelected
  // finds no such name and leaves the current attribute null.
  if (_AttributeNames.IsEmpty()) {
    _pAttributeCombo->Clear();
    _pAttributeCombo->SetLine(Message(_CatalogName, "GenericType.Attr.Title"));
    _pAttributeCombo->SetSelectedIndex(0);
    return;
  }
  if (!_pValueCombo) return;
  _pAttributeCombo->Clear();
  // Sorts copies: _AttributeNames has to stay in the order of _Attributes for the lookup by
  // position.
  ZEMListValZEMUnicodeString lines = _TypeAttributeNames;
  lines.QuickSort(&ZEMUNISelectUnderDlg::CompareNames);
  if (_pExtensionCombo && _pExtensionCombo->GetSelectedIndex() != 0 &&
      !_ExtensionAttributeNames.IsEmpty()) {
    // The separator is an ordinary line that can be selected. It is not in _AttributeNames, so
    // choosing it means no current attribute.
    lines.Append(ZEMUnicodeString(kSeparatorLine));
    ZEMListValZEMUnicodeString extensionLines = _ExtensionAttributeNames;
    extensionLines.QuickSort(&ZEMUNISelectUnderDlg::CompareNames);
    lines.Append(extensionLines);
  }
  _pAttributeCombo->AddItems(lines);
  _pAttributeCombo->SetMaxVisibleItems(lines.Size());
  RestoreAttributeChoice();
}

void ZEMUNISelectUnderDlg::RestoreAttributeChoice() {
  if (_AttributeNames.IsEmpty() || !_pTypeCombo || !_pAttributeCombo) return;
  ZEMUnicodeString wanted;
  if (ZEMSysPreferenceRepository* repository = Repository()) {
    // The key must be built just as GetCriteria builds it when saving. For a type shown as "Part"
    // without an extension it is "Part.NoExtension.adv_selected_attr".
    ZEMString key = ToKey(SelectedLineText(_pTypeCombo));
    key.Append(".").Append(ToKey(ExtensionKeyPart())).Append(".adv_selected_attr");
    repository->ReadPreference(key, wanted);
  }
  // This is the first attribute in the order it was collected, which need not be the first line of
  // the sorted combo; hence the search by text below.
  if (wanted.IsEmpty()) wanted = _AttributeNames[1];
  int line = 0;
  for (int i = 0; i < _pAttributeCombo->GetLineCount(); ++i) {
    ZEMUnicodeString text;
    if (SUCCEEDED(_pAttributeCombo->GetLine(i, text)) && text == wanted) {
      line = i;
      break;
    }
  }
  _pAttributeCombo->SetSelectedIndex(line);
}

// ---- Value editors ---------------------------------------------------------------------

void ZEMUNISelectUnderDlg::OnAttributeSelected(ZEMCommand*, ZEMSYPEventArgs*) {
  // Looks the attribute up by its name, restarts the collected values, then chooses and fills the
  // value editor that suits the attribute. It runs for a user's choice and also whenever the combo
  // is refilled.
  if (_pAttributeCombo) {
    if (_pCurrentAttribute) _pCurrentAttribute->Release();
    _pCurrentAttribute = nullptr;
    const int position = _AttributeNames.Locate(SelectedLineText(_pAttributeCombo));
    if (position >= 1 && position <= _Attributes.Size()) {
      _pCurrentAttribute = _Attributes[position];
      _pCurrentAttribute->AddRef();
    }
  }
  ZEMSysPreferenceRepository* repository = Repository();
  if (repository && _pTypeCombo && _pAttributeCombo) {
    ZEMUnicodeString typeText = _pTypeCombo->GetText();
    if (typeText.IsEmpty()) typeText = SelectedLineText(_pTypeCombo);
    ZEMUnicodeString attributeText = _pAttributeCombo->GetText();
    if (attributeText.IsEmpty()) attributeText = SelectedLineText(_pAttributeCombo);
    // Same form as the history key in GetCriteria, for example "Part.NoExtension;Name". The two
    // must change together, or saved values would no longer be found.
    ZEMUnicodeString key = typeText;
    key.Append(".").Append(ExtensionKeyPart()).Append(";").Append(attributeText);
    ZEMUnicodeString history;
    repository->ReadPreference(ToKey(key), history);

    // Collected values belong to the attribute they were entered for, so another choice starts
    // with none. All four lists are cleared together, since OnRemoveValue shortens each one that
    // is not empty.
    _Values.RemoveAll();
    _EnumValuePositions.RemoveAll();
    _Dates.RemoveAll();
    _DateModes.RemoveAll();
    ShowValues();

    // Held for the rest of the step: the fills below raise events.
    ZEMVar<ZEMPLMAttribute> attribute(_pCurrentAttribute);
    // An attribute found in the type's own share belongs to the type, any other to the extension.
    // The test compares pointers, which works because _Attributes holds the same objects as
    // _TypeAttributes.
    ZEMVar<ZEMPLMType> owner(
        attribute && _TypeAttributes.Locate(attribute.get()) ? _pCurrentType : _pCurrentExtension);
    bool enumeration = false;
    ZEMListValZEMUnicodeString authorized;
    if (attribute && owner) {
      enumeration = attribute->IsEnumeration() == 0;
      _HasAuthorizedValues = false;
      if (!enumeration) {
        ZEMListValZEMString keys;
        ZEMNPXNavMetadataServices::GetAttrAV(attribute, authorized, keys, nullptr);
        _HasAuthorizedValues = !authorized.IsEmpty();
      }
      _HelpValues.RemoveAll();
      ZEMListValZEMString helpKeys;
      _HasHelpValues = ZEMNPXNavMetadataServices::GetAttrHV(attribute, _HelpValues, helpKeys) == 0;
    } else {
      _HasAuthorizedValues = false;
      _HasHelpValues = false;
      _HelpValues.RemoveAll();
    }
    // Stays -1 when no attribute is chosen, as with the separator or the generic line.
    int kind = -1;
    if (attribute) {
      AttrTypes attributeKind = AttrType_String;
      attribute->GetAttributeType(attributeKind);
      kind = attributeKind;
    }

    if (_pValueCombo && _pDateCombo && _pEnumCombo) {
      // A closed set of values goes to the enum combo, a date to the date editor, and everything
      // else to the free text combo. The closed set is tested first, so a date attribute with
      // authorized values gets the enum combo.
      if (kind == AttrType_Boolean || enumeration || _HasAuthorizedValues) {
        _pEnumCombo->Clear();
        if (kind == AttrType_Boolean) {
          _pEnumCombo->SetLine(BooleanText(true));
          _pEnumCombo->SetLine(BooleanText(false));
        } else if (enumeration) {
          ZEMRawCollint values;
          ZEMListValZEMString keys;
          attribute->GetEnumerationInfo(values, keys);
          ZEMIAdpType* adpType = nullptr;
          ZEMPLMType::GetAdpTypeFromPLMType(owner, adpType);
          auto dictionaryType = ZEMVar<ZEMIAdpType>::Adopt(adpType);
          ZEMString id;
          attribute->GetId(id);
          // A value without a key still gets a line, though an empty one, so that line numbers
          // keep matching the positions of the enumeration values.
          for (int i = 1; i <= values.Size(); ++i) {
            ZEMUnicodeString display;
            if (i <= keys.Size())
              ZEMAdpProtectedDictionaryServices::GetEnumNLSValue(dictionaryType, id, keys[i],
                                                                 display);
            _pEnumCombo->SetLine(display);
          }
        } else {
          for (const ZEMUnicodeString& value : authorized) _pEnumCombo->SetLine(value);
        }
        _pValueCombo->SetVisibleFlag(0);
        _pDateCombo->SetVisibleFlag(0);
        _pEnumCombo->SetVisibleFlag(1);
      } else if (kind == AttrType_Date) {
        ZEMTime unset;
        unset.SetDate(-1, -1, -1, 0);
        _pDateCombo->SetDateValue(unset);
        _pValueCombo->SetVisibleFlag(0);
        _pEnumCombo->SetVisibleFlag(0);
        _pDateCombo->SetVisibleFlag(1);
      } else {
        _pValueCombo->Clear();
        // Help values come before the remembered ones; the history then follows with the latest
        // value first.
        for (const ZEMUnicodeString& value : _HelpValues) _pValueCombo->SetLine(value);
        ZEMListValZEMUnicodeString entries = HistoryEntries(history);
        for (const ZEMUnicodeString& value : entries) _pValueCombo->SetLine(value);
        _pValueCombo->SetMaxVisibleItems(kHistoryLimit);
        _pValueCombo->SetText(entries.IsEmpty() ? ZEMUnicodeString() : entries[1]);
        _pEnumCombo->SetVisibleFlag(0);
        _pDateCombo->SetVisibleFlag(0);
        _pValueCombo->SetVisibleFlag(1);
        _pValueCombo->SetSelectedIndex(0);
      }
    }
  }
  // Refreshed here whichever editor was filled, rather than relying on the fills to raise an
  // event.
  UpdateButtonStates();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnValueChanged(ZEMCommand*, ZEMSYPEventArgs*) {
  UpdateButtonStates();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnAddValue(ZEMCommand*, ZEMNotification*, void*) {
  AddCurrentValue();
  UpdateButtonStates();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnRemoveValue(ZEMCommand*, ZEMNotification*, void*) {
  // Takes back the last value added. Text fills only _Values, an enum value also
  // _EnumValuePositions, a date also _Dates and _DateModes; testing each list for emptiness lets
  // one handler serve all three editors.
  if (!_Values.IsEmpty()) _Values.RemovePosition(_Values.Size());
  if (!_EnumValuePositions.IsEmpty())
    _EnumValuePositions.RemovePosition(_EnumValuePositions.Size());
  if (!_Dates.IsEmpty()) _Dates.RemovePosition(_Dates.Size());
  if (!_DateModes.IsEmpty()) _DateModes.RemovePosition(_DateModes.Size());
  ShowValues();
  UpdateButtonStates();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnInvertClicked(ZEMCommand*, ZEMNotification*, void*) {
  // The check state is read when the criteria are captured: the host shows it now, and the
  // count before Apply follows.
  PublishCriteria();
  AskPreview();
}

void ZEMUNISelectUnderDlg::OnKeepSelectionClicked(ZEMCommand*, ZEMNotification*, void*) { AskPreview(); }

// Moves the visible editor's content into the collected values. A value already collected is
// ignored, and the extra lists grow only together with _Values, so their positions stay aligned.
void ZEMUNISelectUnderDlg::AddCurrentValue() {
  if (_pValueCombo && _pValueCombo->GetVisibleFlag()) {
    const ZEMUnicodeString text = _pValueCombo->GetText();
    // An empty text is accepted as a value too. The button allows this once another value has been
    // collected, and ShowValues then displays the catalogue's text for an empty value.
    if (!_Values.Locate(text)) _Values.Append(text);
  } else if (_pDateCombo && _pDateCombo->GetVisibleFlag()) {
    ZEMTime date;
    // A date editor without a date has nothing to add.
    if (FAILED(_pDateCombo->GetDateValue(date))) {
      ShowValues();
      return;
    }
    ZEMUnicodeString text;
    _pDateCombo->GetDateText(text);
    // With the time of day removed, two picks of the same day give the same number of seconds,
    // which CurrentValues relies on to recognise a repeated date.
    date.SetTime(0, 0, 0, 0);
    const std::int64_t seconds = date.Gettime_t();
    const int mode = _pDateCombo->GetDateMode();
    // The prefix makes the mode part of the text, so the same day can be collected once as
    // "before", once as "after" and once plain without being taken for a duplicate.
    if (mode == ZEMUNIDateCombo::BeforeDay)
      text = ZEMUnicodeString("< ") + text;
    else if (mode == ZEMUNIDateCombo::AfterDay)
      text = ZEMUnicodeString("> ") + text;
    if (!_Values.Locate(text)) {
      _Values.Append(text);
      _DateModes.Append(mode);
      _Dates.Append(seconds);
    }
  } else if (_pEnumCombo && _pEnumCombo->GetVisibleFlag()) {
    const int index = _pEnumCombo->GetSelectedIndex();
    ZEMUnicodeString text;
    if (index >= 0) _pEnumCombo->GetLine(index, text);
    if (!_Values.Locate(text)) {
      _Values.Append(text);
      _EnumValuePositions.Append(index + 1);
    }
  }
  ShowValues();
}

// Rewrites the read-only line and its tooltip from _Values. The line joins the values with the
// catalogue's separator, the tooltip puts one on each row; without values both become empty.
void ZEMUNISelectUnderDlg::ShowValues() {
  if (!_pFilterEditor) return;
  const SharedTexts& shared = Shared();
  ZEMUnicodeString text, tooltip;
  for (int i = 1; i <= _Values.Size(); ++i) {
    const ZEMUnicodeString& shown = _Values[i].IsEmpty() ? shared.EmptyValue : _Values[i];
    if (i > 1) {
      text.Append(shared.Separator);
      tooltip.Append(shared.LineBreak);
    }
    text.Append(shown);
    tooltip.Append(shown);
  }
  _pFilterEditor->SetText(text);
  _pFilterEditor->SetTooltipShortHelp(tooltip);
}

// Apply, Add and Remove share one condition: the visible editor has text, or at least one value is
// collected. Every change of a value should pass through here, as it also publishes the criteria
// to the host.
void ZEMUNISelectUnderDlg::UpdateButtonStates() {
  ZEMUnicodeString text;
  if (_pValueCombo && _pValueCombo->GetVisibleFlag())
    text = _pValueCombo->GetText();
  else if (_pDateCombo && _pDateCombo->GetVisibleFlag())
    text = _pDateCombo->GetText();
  else if (_pEnumCombo && _pEnumCombo->GetVisibleFlag())
    text = _pEnumCombo->GetText();
  const int enabled = (!text.IsEmpty() || !_Values.IsEmpty()) ? 1 : 0;
  SetButtonEnableFlag(Apply, enabled);
  if (_pAddButton) _pAddButton->SetEnableFlag(enabled);
  if (_pRemoveButton) _pRemoveButton->SetEnableFlag(enabled);
  // The host shows what the values will be compared with as they change.
  PublishCriteria();
}

// ---- Criteria capture and value history --------------------------------------------------

void ZEMUNISelectUnderDlg::GetCriteria(ZEMPLMType*& oType, ZEMPLMAttribute*& oAttribute,
                                       ZEMListValZEMUnicodeString& oValues,
                                       ZEMRawCollint& oDateModes, unsigned char& oKeepSelection,
                                       unsigned char& oInvert, unsigned char& oExactValues,
                                       bool remember) {
  // Refilling the value history below is no change of the criteria.
  struct Capturing {
    // Sets the flag for the duration of the capture and puts back the earlier value on leaving, so
    // a nested capture does not clear it for the outer one. AskPreview does nothing while it is
    // set.
    explicit Capturing(bool& flag) : _Flag(flag), _Was(flag) { _Flag = true; }
    ~Capturing() { _Flag = _Was; }
    bool& _Flag;
    bool _Was;
  } capturing(_Capturing);
  // Without `remember` the pointer stays null, and the capture writes neither preferences nor
  // history.
  ZEMSysPreferenceRepository* repository = remember ? Repository() : nullptr;
  // A chosen extension takes the place of its type as the searched type. Both pointers are still
  // borrowed here; the references for the caller are taken at the end.
  oType = _pCurrentExtension ? _pCurrentExtension : _pCurrentType;
  oAttribute = _pCurrentAttribute;
  oKeepSelection = _pKeepSelectionCheck && _pKeepSelectionCheck->GetCheckState() ? 1 : 0;
  oInvert = _pInvertCheck && _pInvertCheck->GetCheckState() ? 1 : 0;
  oExactValues = 0;
  oValues.RemoveAll();

  bool remembered = false;
  bool wrapped = false;
  CurrentValues(oValues, oDateModes, oExactValues, remembered, wrapped);

  if (remembered && !oValues.IsEmpty() && repository) {
    const ZEMUnicodeString typeText = _pTypeCombo ? _pTypeCombo->GetText() : ZEMUnicodeString();
    const ZEMUnicodeString extensionText = ExtensionKeyPart();
    const ZEMUnicodeString attributeText =
        _pAttributeCombo ? _pAttributeCombo->GetText() : ZEMUnicodeString();
    ZEMUnicodeString historyKey = typeText;
    historyKey.Append(".").Append(extensionText).Append(";").Append(attributeText);

    ZEMListValZEMUnicodeString candidates = oValues;
    // UpdateHistory puts each candidate in front, so the last one ends up first. Walking the help
    // values backwards restores their order: values a, b and help values h1, h2 are applied as a,
    // b, h2, h1 and give "h1;h2;b;a".
    if (_HasHelpValues)
      for (int i = _HelpValues.Size(); i >= 1; --i) candidates.Append(_HelpValues[i]);

    ZEMString attributeKey = ToKey(typeText);
    attributeKey.Append(".").Append(ToKey(extensionText)).Append(".adv_selected_attr");
    // These three entries are what RestoreTypeChoice and RestoreAttributeChoice read back, so the
    // next panel opens on the same type, extension and attribute.
    repository->WritePreference("adv_selected_type", typeText);
    repository->WritePreference("adv_selected_ext", extensionText);
    repository->WritePreference(attributeKey, attributeText);
    // The history is updated from what the file holds at the save, under its lock: another
    // process applying at the same time keeps its values, and ours go on top of them.
    ZEMUnicodeString history;
    repository->UpdatePreference(ToKey(historyKey), [&](const ZEMUnicodeString& stored) {
      // Starts from the text passed in, not from what was read earlier. The result is also kept
      // outside the lambda, so the combo below shows exactly what was stored.
      history = stored;
      for (const ZEMUnicodeString& candidate : candidates) {
        // An empty entry would end the history for every reader: it is never stored.
        if (candidate.IsEmpty()) continue;
        history = UpdateHistory(history, candidate);
      }
      return history;
    });
    ShowValueHistory(history);
  }

  // Done after the history is saved, so that the history and the combo keep the text as the user
  // typed it, without the added stars.
  if (wrapped) Wrap(oValues);

  // The caller owns these references and has to release both objects. Either may be null, for
  // instance both for the tree node entry.
  if (oType) oType->AddRef();
  if (oAttribute) oAttribute->AddRef();
  if (oValues.IsEmpty() && remember) UpdateButtonStates();
}

// Gathers the collected values plus the one now shown in the visible editor, unless it is already
// among them: with a and b collected, showing c gives a, b, c, while showing b gives a, b. It
// changes nothing in the panel, so GetCriteria and PublishCriteria can share it. Date modes are
// appended to whatever the caller's list holds.
void ZEMUNISelectUnderDlg::CurrentValues(ZEMListValZEMUnicodeString& oValues, ZEMRawCollint& oDateModes,
                                         unsigned char& oExactValues, bool& oRemembered,
                                         bool& oWrapped) {
  // Text and date values are remembered; text values are wrapped in '*'.
  oRemembered = oWrapped = false;
  if (_pValueCombo && _pValueCombo->GetVisibleFlag()) {
    oValues = _Values;
    const ZEMUnicodeString text = _pValueCombo->GetText();
    if (!text.IsEmpty() && !_Values.Locate(text)) oValues.Append(text);
    oRemembered = oWrapped = true;
  } else if (_pDateCombo && _pDateCombo->GetVisibleFlag()) {
    // Dates travel as decimal text of the seconds at the start of the day, with the mode at the
    // same position in oDateModes.
    for (int i = 1; i <= _Dates.Size(); ++i) {
      ZEMUnicodeString seconds;
      seconds.BuildFromNum(_Dates[i], "%I64d");
      oValues.Append(seconds);
      oDateModes.Append(i <= _DateModes.Size() ? _DateModes[i] : 0);
    }
    // The shown date counts only when the editor holds one: a blank editor has no value.
    ZEMTime shown;
    const bool hasDate = SUCCEEDED(_pDateCombo->GetDateValue(shown));
    // Brought to the start of the day as AddCurrentValue does, otherwise the same day would not be
    // found in _Dates and would be listed twice.
    shown.SetTime(0, 0, 0, 0);
    const std::int64_t seconds = shown.Gettime_t();
    if (hasDate && !_Dates.Locate(seconds)) {
      ZEMUnicodeString text;
      text.BuildFromNum(seconds, "%I64d");
      oValues.Append(text);
      oDateModes.Append(_pDateCombo->GetDateMode());
    }
    oRemembered = true;
  } else if (_pEnumCombo && _pEnumCombo->GetVisibleFlag()) {
    AttrTypes kind = AttrType_String;
    if (_pCurrentAttribute) _pCurrentAttribute->GetAttributeType(kind);
    if (_pCurrentAttribute && kind == AttrType_Boolean) {
      // A boolean has one value, the line now selected, so collected values are not used. The
      // fixed words are handed out instead of the translated lines, and PublishCriteria turns them
      // back into the displayed text.
      oValues.Append(ZEMUnicodeString(_pEnumCombo->GetSelectedIndex() == 0 ? "TRUE" : "FALSE"));
    } else {
      // Enum and authorized values come from a closed list and are passed on unchanged, without
      // wildcards; this flag tells the caller so.
      oExactValues = 1;
      oValues = _Values;
      const ZEMUnicodeString text = _pEnumCombo->GetText();
      if (!text.IsEmpty() && !_Values.Locate(text)) oValues.Append(text);
    }
  }
}

// Makes a plain text match anywhere: "abc" becomes "*abc*". A value that already contains a star,
// such as "ab*", is left as the user wrote it, and so is an empty one.
void ZEMUNISelectUnderDlg::Wrap(ZEMListValZEMUnicodeString& ioValues) {
  for (ZEMUnicodeString& value : ioValues)
    if (!value.IsEmpty() && value.SearchSubString("*") < 0)
      value = ZEMUnicodeString("*") + value + "*";
}

// Gives the host a description of the current condition without touching history or preferences.
// Without an editor, or without match reasons in it, nothing is published.
void ZEMUNISelectUnderDlg::PublishCriteria() {
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMFrmMatchReasons* reasons = editor ? editor->GetMatchReasons() : nullptr;
  if (!reasons) return;
  ZEMListValZEMUnicodeString values;
  ZEMRawCollint modes;
  unsigned char exact = 0;
  bool remembered = false, wrapped = false;
  CurrentValues(values, modes, exact, remembered, wrapped);
  if (wrapped) Wrap(values);

  using Criteria = ZEMFrmMatchReasons::Criteria;
  // A new object is made for each publication, so criteria handed over earlier are not altered by
  // later edits.
  auto criteria = std::make_shared<Criteria>();
  AttrTypes kind = AttrType_String;
  if (_pCurrentAttribute) _pCurrentAttribute->GetAttributeType(kind);
  // The rule follows from what is chosen: neither type nor extension gives the label rule, a type
  // without an attribute the type rule, and both together the attribute rule.
  criteria->rule = !_pCurrentExtension && !_pCurrentType ? Criteria::LabelRule
                   : !_pCurrentAttribute                 ? Criteria::TypeRule
                                                         : Criteria::AttributeRule;
  criteria->Type = SelectedLineText(_pCurrentExtension && _pExtensionCombo ? _pExtensionCombo : _pTypeCombo);
  const bool attribute = criteria->rule == Criteria::AttributeRule;
  if (attribute) criteria->Attribute = SelectedLineText(_pAttributeCombo);
  criteria->Invert = _pInvertCheck && _pInvertCheck->GetCheckState();
  // The date editor gives days: its values are the seconds of each day's start.
  criteria->Date = attribute && kind == AttrType_Date && _pDateCombo && _pDateCombo->GetVisibleFlag();
  const bool boolean = attribute && kind == AttrType_Boolean;
  for (int i = 1; i <= values.Size(); ++i) {
    if (criteria->Date) {
      std::int64_t day = 0;
      // Reverses the conversion in CurrentValues. Days and DateModes get one entry per value, so
      // the three lists can be read by the same index.
      values[i].ConvertToNum(&day, "%I64d");
      criteria->Days.push_back(day);
      criteria->DateModes.push_back(i <= modes.Size() ? modes[i] : 0);
    }
    // A boolean as the panel offers it.
    criteria->Values.push_back(boolean ? BooleanText(values[i] == ZEMUnicodeString("TRUE")) : values[i]);
  }
  reasons->SetCriteria(std::move(criteria));
}

void ZEMUNISelectUnderDlg::ShowValueHistory(const ZEMUnicodeString& history) {
  if (!_pValueCombo || !_pValueCombo->GetVisibleFlag()) return;
  // The text is saved before Clear and put back after the refill, so updating the history does not
  // change what the user has typed.
  const ZEMUnicodeString kept = _pValueCombo->GetText();
  _pValueCombo->Clear();
  for (const ZEMUnicodeString& value : HistoryEntries(history))
    _pValueCombo->SetLine(value, nullptr, -1, 0);
  _pValueCombo->SetMaxVisibleItems(kHistoryLimit);
  _pValueCombo->SetText(kept);
}

void ZEMUNISelectUnderDlg::ListAttributeIds(ZEMListValZEMString& oIds) {
  for (ZEMPLMAttribute* attribute : _Attributes) {
    ZEMString id;
    // Unreadable identifiers are skipped, so positions in oIds need not match those in
    // _Attributes.
    if (attribute && SUCCEEDED(attribute->GetId(id))) oIds.Append(id);
  }
}

// ---- Result count and navigation ---------------------------------------------------------

void ZEMUNISelectUnderDlg::OnReveal(ZEMCommand*, ZEMNotification*, void*) {
  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMFrmSearchReport* report = editor ? editor->GetSearchReport() : nullptr;
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  auto withGraph = ZEMQueryVar<ZEMIWindowWithGraph>(window);
  ZEMNavigBox* view = withGraph ? withGraph->GetNavigBox() : nullptr;
  // Revealing needs both the report and a graph view in the current window. If any step of the
  // lookup yields nothing, the click has no effect.
  if (!report || !view) return;
  ZEMVar<ZEMUNISelectUnderDlg> keep(this);  // the search applies again inside the call
  report->Reveal(view->GetController());
}

// Starts the display of a new result: resets the count line, the number field and the navigation
// row. Call it before ShowHiddenCount, because it clears the hidden part of the line and hides the
// reveal button.
void ZEMUNISelectUnderDlg::ShowSelectedCount(int count) {
  if (_pRevealButton) _pRevealButton->SetVisibleFlag(0);
  // Uses the amount without its sign: -5 becomes 5. INT_MIN has no positive counterpart in an int,
  // so it is mapped to INT_MAX instead of being negated.
  _SelectedCount = count == INT_MIN ? INT_MAX : (count < 0 ? -count : count);
  if (ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor())
    if (ZEMCSO* cso = editor->GetCSO()) {
      // When the editor has a selection object, its real size replaces the count passed in.
      // Following it here keeps the number right when the selection changes later.
      _SelectedCount = cso->GetSize();
      FollowSelection(cso);
    }
  {
    ZEMUnicodeString number;
    number.BuildFromNum(_SelectedCount, "%d");
    _CountText = ZEMMsgCatalog::BuildMessage(_CatalogName, "NbObjectSelected", &number, 1,
                                             ZEMUnicodeString());
    _HiddenText = ZEMUnicodeString();
    ShowCountLine();
  }
  if (_SelectedCount != 0) {
    auto validator = ZEMVar<ZEMVidIntValidator>::Adopt(new ZEMVidIntValidator);
    // The field accepts positions from 1 to the count. With no objects this block is skipped,
    // since 1 to 0 would be no range, and the controls are disabled below.
    if (validator) validator->SetRange(1, _SelectedCount);
    if (_pNumberEditor) {
      _pNumberEditor->SetValidator(validator);
      _pNumberEditor->SetText("1");
    }
    _CurrentPosition = 1;
  }
  const int enabled = _SelectedCount != 0 ? 1 : 0;
  for (ZEMVidWidget* control :
       {static_cast<ZEMVidWidget*>(_pFirstButton), static_cast<ZEMVidWidget*>(_pPreviousButton),
        static_cast<ZEMVidWidget*>(_pNumberEditor), static_cast<ZEMVidWidget*>(_pNextButton),
        static_cast<ZEMVidWidget*>(_pLastButton)})
    if (control) control->SetEnableFlag(enabled);
}

// Adds the matches that lie under collapsed nodes to the count line and offers to reveal them. A
// count of zero or less leaves the line as it is.
void ZEMUNISelectUnderDlg::ShowHiddenCount(int hidden, int collapsedNodes) {
  if (!_pCountLabel || hidden <= 0) return;
  ZEMUnicodeString numbers[2];
  numbers[0].BuildFromNum(hidden, "%d");
  numbers[1].BuildFromNum(collapsedNodes, "%d");
  if (_pRevealButton) {
    // The count line may be cut at the panel's width: the button says how many it selects.
    ZEMUnicodeString title =
        ZEMMsgCatalog::BuildMessage(_CatalogName, "RevealHidden", numbers, 1, ZEMUnicodeString());
    if (title.IsEmpty())
      title = ZEMMsgCatalog::Substitute(ZEMUnicodeString("Expand and select %1 more"), numbers, 1);
    _pRevealButton->SetTitle(title);
    // Shown before ShowCountLine runs, which has the last word and hides the button again when the
    // count is out of date.
    _pRevealButton->SetVisibleFlag(1);
  }
  const bool one = collapsedNodes == 1;
  ZEMUnicodeString more = ZEMMsgCatalog::BuildMessage(
      _CatalogName, one ? "HiddenMatchesOneNode" : "HiddenMatches", numbers, 2, ZEMUnicodeString());
  // The English text when the catalogue has none.
  if (more.IsEmpty())
    more = ZEMMsgCatalog::Substitute(ZEMUnicodeString(one ? "%1 more under 1 collapsed node"
                                                          : "%1 more under %2 collapsed nodes"),
                                     numbers, 2);
  _HiddenText = ZEMUnicodeString(" \u00b7 ") + more;
  ShowCountLine();
}

void ZEMUNISelectUnderDlg::AskPreview() {
  // Refilling the value combo during a capture can raise its events; without this test, reading
  // the criteria would itself ask for a new preview.
  if (_Capturing) return;
  auto report = ZEMQueryVar<ZEMFrmSearchReport>(_FollowedReport.Get().get());
  if (report) report->AskPreview();
}

// Puts the line together from the count, the hidden part and, if stale, the out-of-date note. The
// first two are kept in members so that the line can be rebuilt when only the report's state has
// changed.
void ZEMUNISelectUnderDlg::ShowCountLine() {
  auto report = ZEMQueryVar<ZEMFrmSearchReport>(_FollowedReport.Get().get());
  const bool stale = report && report->IsStale();
  if (_pCountLabel) {
    ZEMUnicodeString line = _CountText + _HiddenText;
    if (stale) {
      ZEMUnicodeString outOfDate = ZEMMsgCatalog::BuildMessage(_CatalogName, "CountOutOfDate", nullptr, 0,
                                                               ZEMUnicodeString("out of date"));
      line = line + ZEMUnicodeString(" \u00b7 ") + outOfDate;
    }
    _pCountLabel->SetText(line);
  }
  // Offered only while the count is stale. The reveal button is merely hidden in that case; it
  // comes back with the next ShowHiddenCount, not when the report becomes current again.
  if (_pApplyAgainButton) _pApplyAgainButton->SetVisibleFlag(stale ? 1 : 0);
  // A reveal of an out-of-date count would expand what may no longer hide anything.
  if (_pRevealButton && stale) _pRevealButton->SetVisibleFlag(0);
}

// A count in progress takes precedence over an existing preview, and with neither the label is
// blank. With the English texts, 12 selected and 3 hidden give "Apply would select 12 · 3 more
// hidden", or "at least 12" when the count was not completed.
void ZEMUNISelectUnderDlg::ShowPreview() {
  if (!_pPreviewLabel) return;
  auto report = ZEMQueryVar<ZEMFrmSearchReport>(_FollowedReport.Get().get());
  ZEMUnicodeString text(" ");
  if (report && report->IsPreviewPending()) {
    text = ZEMMsgCatalog::BuildMessage(_CatalogName, "PreviewCounting", nullptr, 0,
                                       ZEMUnicodeString("Apply would select \u2026"));
  } else if (report && report->HasPreview()) {
    const ZEMFrmSearchReport::Preview& preview = report->GetPreview();
    ZEMUnicodeString numbers[2];
    numbers[0].BuildFromNum(preview.Selected, "%d");
    numbers[1].BuildFromNum(preview.Hidden, "%d");
    text = ZEMMsgCatalog::BuildMessage(_CatalogName, preview.Complete ? "Preview" : "PreviewAtLeast", numbers, 1,
                                       ZEMUnicodeString());
    if (text.IsEmpty())
      text = ZEMMsgCatalog::Substitute(
          ZEMUnicodeString(preview.Complete ? "Apply would select %1" : "Apply would select at least %1"), numbers, 1);
    if (preview.Hidden > 0) {
      // Passing numbers + 1 makes the hidden count the first argument, so it fills %1 in this
      // separate message.
      ZEMUnicodeString hidden =
          ZEMMsgCatalog::BuildMessage(_CatalogName, "PreviewHidden", numbers + 1, 1, ZEMUnicodeString());
      if (hidden.IsEmpty()) hidden = ZEMMsgCatalog::Substitute(ZEMUnicodeString("%1 more hidden"), numbers + 1, 1);
      text = text + ZEMUnicodeString(" \u00b7 ") + hidden;
    }
  }
  _pPreviewLabel->SetText(text);
}

void ZEMUNISelectUnderDlg::OnReportChanged(ZEMCommand*, ZEMNotification*, void*) {
  // The report has one change notification for staleness and preview alike, so both displays are
  // refreshed.
  ShowCountLine();
  ShowPreview();
}

void ZEMUNISelectUnderDlg::OnApplyAgain(ZEMCommand*, ZEMNotification*, void*) {
  ZEMVar<ZEMUNISelectUnderDlg> keep(this);  // the search applies inside the call
  // Goes through the user's entry point, so Apply takes the same path as a click on the button
  // itself.
  UserClickButton(Apply);
}

void ZEMUNISelectUnderDlg::FollowSelection(ZEMCSO* cso) {
  // Called with every new count, so the common case of an unchanged selection object returns at
  // once and no second callback is added.
  if (_FollowedSelection.Get().get() == static_cast<ZEMBaseUnknown*>(cso)) return;
  // The old callback has to go before the new object is stored, or the panel would go on hearing
  // from both. A null selection simply ends the following.
  if (_FollowCallback) RemoveAnalyseNotificationCB(_FollowCallback);
  _FollowCallback = 0;
  _FollowedSelection.Set(cso);
  if (cso)
    _FollowCallback = AddAnalyseNotificationCB(cso, cso->GetChangeNotification(),
                                               &ZEMUNISelectUnderDlg::OnSelectionChanged, nullptr);
}

void ZEMUNISelectUnderDlg::OnSelectionChanged(ZEMCommand* sender, ZEMNotification*, void*) {
  auto* cso = dynamic_cast<ZEMCSO*>(sender);
  // Stepping through the result empties and refills the selection. Reacting to that would run
  // ShowSelectedCount, which sets the position back to 1 in the middle of the step.
  if (_Navigating || !cso) return;
  ShowSelectedCount(cso->GetSize());
}

// Works out the new position, centres the graph on that object, marks its node and restores the
// selection. Positions wrap around: with 5 objects, previous from 1 goes to 5 and next from 5 to
// 1; a typed 0 goes to 5 and a typed 9 to 1.
void ZEMUNISelectUnderDlg::OnNavigate(ZEMCommand* sender, ZEMNotification*, void*) {
  if (!sender) return;
  if (_pFirstButton && sender == static_cast<ZEMCommand*>(_pFirstButton)) {
    _CurrentPosition = 1;
  } else if (_pPreviousButton && sender == static_cast<ZEMCommand*>(_pPreviousButton)) {
    _CurrentPosition = _CurrentPosition - 1 < 1 ? _SelectedCount : _CurrentPosition - 1;
  } else if (_pNumberEditor && sender == static_cast<ZEMCommand*>(_pNumberEditor)) {
    int position = _CurrentPosition;
    _pNumberEditor->GetText().ConvertToNum(&position, "%d");
    if (position < 1)
      position = _SelectedCount;
    else if (position > _SelectedCount)
      position = 1;
    _CurrentPosition = position;
  } else if (_pNextButton && sender == static_cast<ZEMCommand*>(_pNextButton)) {
    _CurrentPosition = _CurrentPosition >= _SelectedCount ? 1 : _CurrentPosition + 1;
  } else if (_pLastButton && sender == static_cast<ZEMCommand*>(_pLastButton)) {
    _CurrentPosition = _SelectedCount;
  }

  ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
  ZEMCSO* cso = editor ? editor->GetCSO() : nullptr;
  if (!cso) return;
  // Holds the selection object while the calls below change it and notify others.
  ZEMVar<ZEMCSO> keepCso(cso);
  // The step changes the selection and gives it back: the count does not follow that.
  struct Navigating {
    // The destructor restores the flag on the early return below too, so the panel cannot be left
    // ignoring selection changes.
    explicit Navigating(bool& flag) : _Flag(flag), _Was(flag) { _Flag = true; }
    ~Navigating() { _Flag = _Was; }
    bool& _Flag;
    bool _Was;
  } navigating(_Navigating);

  // The target becomes the selection alone for the centring; the whole selection comes back.
  const int size = cso->GetSize();
  ZEMBaseUnknown_var target;
  ZEMVar<ZEMSO> whole;
  // The selection may be smaller than the position. Then there is no target, the selection is left
  // untouched, and the view is centred on it as it stands.
  if (_CurrentPosition >= 1 && size >= _CurrentPosition) target = cso->GetElement(_CurrentPosition);
  if (target) {
    whole = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    auto alone = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    // Both containers are made before the selection is touched, so giving up here loses nothing.
    if (!whole || !alone) return;
    // Copies the elements in their order, so that positions mean the same objects after the
    // selection is restored.
    for (int i = 1; i <= size; ++i) whole->AddElement(cso->GetElement(i), 1);
    alone->AddElement(target, 1);
    cso->AddSO(alone, 1);
  }

  ZEMVar<ZEMIGraphNode> marked;
  auto mark = [](ZEMIGraphNode* node) {
    node->MarkNodeStep1(1);
    node->MarkNodeStep2(kNavigationMarkColor);
    node->MarkNodeStep3(1);
  };
  ZEMFrmLayout* layout = ZEMFrmLayout::GetCurrentLayout();
  ZEMFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  auto withGraph = ZEMQueryVar<ZEMIWindowWithGraph>(window);
  ZEMNavigBox* view = withGraph ? withGraph->GetNavigBox() : nullptr;
  if (view) {
    // Centres on what is selected at this moment, which is why the target had to be made the only
    // element before this call.
    ZEMQazCenterGraph::CenterGraph("OnCSO", view);
    ZEMNavigController* controller = view->GetController();
    auto path = ZEMQueryVar<ZEMPathElement>(target);
    if (controller && path) {
      path->InitToLeafElement();
      ZEMBaseUnknown* leaf = path->NextFatherElement();
      // Reached only with a path taken from the target, so the selection emptied here is refilled
      // from `whole` below. The target variable was set before and does not depend on the
      // selection's contents.
      cso->Empty(1);
      std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(
          leaf ? controller->GetAssociatedElements(leaf) : nullptr);
      if (shown && !shown->IsEmpty()) {
        // One object may have several associated elements in the graph; only the first is marked.
        marked = ZEMQueryVar<ZEMIGraphNode>((*shown)[1].get());
        if (marked) mark(marked);
      }
    }
  }
  if (target) cso->AddSO(whole, 1);
  // Marked again once the selection is back: its change may have redrawn the tree.
  if (marked) mark(marked);
  // The host tells why the object stepped to matched.
  if (ZEMFrmMatchReasons* reasons = editor->GetMatchReasons()) reasons->SetCurrent(target);

  if (_pNumberEditor) {
    ZEMUnicodeString number;
    number.BuildFromNum(_CurrentPosition, "%d");
    _pNumberEditor->SetText(number);
  }
}

// ---- Helpers -----------------------------------------------------------------------------

ZEMUnicodeString ZEMUNISelectUnderDlg::SelectedLineText(ZEMVidCtlSimpleCombo* combo) {
  // Returns an empty text for a missing combo or when no line is selected, so callers can pass the
  // result straight to Locate.
  ZEMUnicodeString text;
  if (combo && combo->GetSelectedIndex() >= 0) combo->GetLine(combo->GetSelectedIndex(), text);
  return text;
}

ZEMUnicodeString ZEMUNISelectUnderDlg::ExtensionKeyPart() const {
  if (_pExtensionCombo && _pExtensionCombo->GetSelectedIndex() != 0)
    return SelectedLineText(_pExtensionCombo);
  return _NoExtensionName;
}

ZEMSysPreferenceRepository* ZEMUNISelectUnderDlg::Repository() const {
  // Asked for at each use rather than stored. Callers test the result for null and then go on
  // without saved choices.
  return ZEMSysPreferenceRepository::GetPreferenceRepository(_RepositoryName);
}

// Gives back one reference per entry and then empties the list, so that a second call finds
// nothing to release. Null entries are passed over.
void ZEMUNISelectUnderDlg::ReleaseAll(ZEMListPtrZEMPLMType& types) {
  for (ZEMPLMType* type : types)
    if (type) type->Release();
  types.RemoveAll();
}

void ZEMUNISelectUnderDlg::ReleaseAll(ZEMListPtrZEMPLMAttribute& attributes) {
  for (ZEMPLMAttribute* attribute : attributes)
    if (attribute) attribute->Release();
  attributes.RemoveAll();
}

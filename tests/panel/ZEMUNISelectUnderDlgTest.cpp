/*
 * Drives the Select Under panel as a user would, through a driver that finds widgets by name, and
 * checks what it shows, what GetCriteria hands out and what reaches the preference file. Each test
 * gets its own host, session and preference folder; it builds a panel, offers it types, chooses an
 * attribute, enters values and captures them. Preferences are written and read back through the
 * file, so tests see what a second process would. The later fixtures add picks in the structure,
 * to step through a selection, and a run over a whole sample structure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPreferenceRepository.h"
#include "host/ui/ZEMCheckReport.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "host/ui/ZEMVidCtlButton.h"
#include "host/ui/ZEMVidCtlButtonIcon.h"
#include "host/ui/ZEMVidCtlLineEditor.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "host/ui/ZEMVidLayGrid.h"
#include "host/ui/ZEMVidLayStack.h"
#include "panel/ZEMUNISelectUnderDlg.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/support/ZEMTestTempDir.h"
#include "tests/sys/ZEMScopedEnv.h"
#include "widgets/ZEMUNIDateCombo.h"

namespace {

using Lines = std::vector<std::string>;
using Path = ZEMAutoDriver::LabelPath;

constexpr const char* kPanel = "SelectUnder_MainPanel";
constexpr const char* kSeparator = "--------------";

// Expected texts come from the catalogue the panel is checked against, not from literals, so a
// changed wording breaks no test. Two absent texts would compare equal, which is why some tests
// also check that a text is not empty.
std::string Msg(const char* key) {
  return ZEMMsgCatalog::BuildMessage("ZEMUNISelectUnderDlg", key, nullptr, 0, ZEMUnicodeString())
      .ToUtf8();
}

// The number goes in as the one parameter of the message, so CountText(3) is the full sentence the
// count label has to show for three objects.
std::string CountText(int count) {
  ZEMUnicodeString number;
  number.BuildFromNum(count, "%d");
  return ZEMMsgCatalog::BuildMessage("ZEMUNISelectUnderDlg", "NbObjectSelected", &number, 1,
                                     ZEMUnicodeString())
      .ToUtf8();
}

Lines Utf8(const std::vector<ZEMUnicodeString>& texts) {
  Lines out;
  for (const auto& text : texts) out.push_back(text.ToUtf8());
  return out;
}

Lines Utf8(const ZEMListValZEMUnicodeString& texts) { return Utf8(texts.Std()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary: it is flushed and closed at the end of this statement, so a reader on
// the next line finds all the bytes.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Lines Utf8(const ZEMListValZEMString& texts) {
  Lines out;
  for (const auto& text : texts) out.push_back(text.Std());
  return out;
}

// Counts the events of one widget event as another listener sees them, and keeps the text
// the widget showed each time.
class EventCounter : public ZEMCommand {
 public:
  EventCounter() : ZEMCommand("counter") {}
  // A sender that is not a combo, such as the panel itself, is counted but adds no text, so texts
  // can be shorter than count.
  void OnEvent(ZEMCommand* sender, ZEMSYPEventArgs*) {
    ++count;
    if (auto* combo = dynamic_cast<ZEMVidCtlSimpleCombo*>(sender))
      texts.push_back(combo->GetText().ToUtf8());
  }
  int count = 0;
  Lines texts;
};

// What GetCriteria hands out, with the references it gives already released.
struct Criteria {
  ZEMPLMType* type = nullptr;  // identity only: released
  ZEMPLMAttribute* attribute = nullptr;
  Lines values;
  std::vector<int> modes;
  int keep = -1, invert = -1, exact = -1;
};

// A panel in a host whose current window shows the fixture structure, with a preference
// folder of its own and the switches of the environment unset.
class Panel : public ZEMLeakCheckedTest {
 protected:
  // The order matters: the preference folder and the switches are set before anything can read
  // them, and the host exists before the driver that works in it. The structure is opened last and
  // its root given to the navigation controller, so that the window has something to pick in.
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pPrefs = std::make_unique<ZEMTestTempDir>("su-panel");
    ASSERT_TRUE(_pPrefs->IsValid());
    _PrefsDir = _pPrefs->Path();
    _Env.Set("SELECTUNDER_PREFS_DIR", _PrefsDir);
    _Env.Unset("UWP_SelectUnderOnExtension");
    _Env.Unset("UNI_AttrFilteredByMask");
    // Repositories already held in memory would go on answering from an earlier folder; dropping
    // them makes the next access read the one just set.
    ZEMSysPreferenceRepository::ReleaseAll();
    ZEMCheckReport::Clear();
    _Host = std::make_unique<ZEMScopedHostContext>();
    _Driver = std::make_unique<ZEMAutoDriver>();
    const char* data = std::getenv("SELECTUNDER_TEST_DATA");
    ASSERT_NE(data, nullptr);
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    ASSERT_EQ(ZEMPLMSession::Open(QString::fromUtf8(data) + "/" + Structure(), session, error),
              S_OK)
        << error.ToUtf8();
    // Adopt takes over the reference Open handed out, so no extra one is left for the leak check
    // to find.
    _Session = ZEMVar<ZEMPLMSession>::Adopt(session);
    ZEMBaseUnknown_var root;
    ASSERT_EQ(_Session->GetRootNode(root), S_OK);
    (*_Host)->GetNavigController()->SetRoot(root);
  }

  // The structure file, under the tests folder.
  virtual const char* Structure() const { return "panel/data/panel.json"; }

  // Takes things down from user to provider: the panel and its listeners, then the destructions
  // they put off, then the driver, the host and the session. The base class looks for leaks last,
  // so whatever is still held at that point counts as leaked.
  void TearDown() override {
    _Panel = nullptr;
    _Counters.clear();
    ZEMDelayedDestruction::Run();
    _Driver.reset();
    _Host.reset();
    if (_Session) _Session->Close();
    _Session = nullptr;
    ZEMSysPreferenceRepository::ReleaseAll();
    // The streamed text is evaluated only when the expectation fails, hence only when there is a
    // first entry to read.
    EXPECT_TRUE(ZEMCheckReport::Entries().empty()) << ZEMCheckReport::Entries()[0].check;
    _pPrefs.reset();
    ZEMLeakCheckedTest::TearDown();
  }

  // The returned pointer is borrowed from _Panel and ends with the next Build or with TearDown.
  ZEMUNISelectUnderDlg* Build(const char* name = "Select Under") {
    // The old panel is released before the new one is made, so two panels never share the window
    // and the preferences within one test.
    _Panel = nullptr;
    _Panel = ZEMVar<ZEMUNISelectUnderDlg>::Adopt(
        new ZEMUNISelectUnderDlg(ZEMApplicationFrame::GetFrame()->GetMainWindow(), name));
    return _Panel;
  }

  ZEMPLMType* Type(const char* name) { return _Session->GetDictionary()->FindType(name); }

  // Hands the panel the types found below a pick, as the command does.
  void Offer(std::initializer_list<const char*> names) {
    // The list lives only for this call, so the panel has to take over what it needs while
    // SetTypes runs.
    ZEMListPtrZEMPLMType list;
    for (const char* name : names) list.Append(Type(name));
    _Panel->SetTypes(&list);
  }

  // Gives null both when no widget has the name and when it has another class; tests use the first
  // case to check that a control was not built.
  template <class W = ZEMVidWidget>
  W* Widget(const char* name) {
    return dynamic_cast<W*>(_Panel->FindWidget(name));
  }
  ZEMVidCtlSimpleCombo* Combo(const char* name) { return Widget<ZEMVidCtlSimpleCombo>(name); }
  // A combo that does not exist gives no lines, just as an empty one does, so tests that care
  // about the difference look the widget up as well.
  Lines LinesOf(const char* name) {
    Lines out;
    if (auto* combo = Combo(name))
      for (int i = 0; i < combo->GetLineCount(); ++i) {
        ZEMUnicodeString text;
        combo->GetLine(i, text);
        out.push_back(text.ToUtf8());
      }
    return out;
  }
  std::string TextOf(const char* name) { return _Driver->GetText(name).ToUtf8(); }
  // -2 stands for a combo that does not exist, which keeps it apart from -1, a combo with no line
  // selected.
  int Selected(const char* name) { return Combo(name) ? Combo(name)->GetSelectedIndex() : -2; }
  std::string SelectedText(const char* name) {
    ZEMUnicodeString text;
    if (auto* combo = Combo(name)) combo->GetLine(combo->GetSelectedIndex(), text);
    return text.ToUtf8();
  }
  // The editor among the three value editors that is shown ("" when none is).
  std::string ShownEditor() {
    std::string shown;
    for (const char* name : {"AttrValue_Types", "DateCombo", "EnumCombo"})
      if (Widget(name) && Widget(name)->GetVisibleFlag())
        shown += shown.empty() ? name : std::string("+") + name;
    return shown;
  }

  // Counts from the moment of the call: tests bind it after the steps whose events they do not
  // want to see. The fixture keeps a reference in _Counters, so the returned pointer stays good
  // until TearDown.
  EventCounter* Count(const char* widget,
                      const ZEMSYPEvent* event = ZEMVidCtlBaseCombo::ComboSelect()) {
    auto counter = ZEMVar<EventCounter>::Adopt(new EventCounter);
    ZEMSYPWRefMethEventHandler<EventCounter>::Bind(Widget(widget), event, counter,
                                                   &EventCounter::OnEvent);
    _Counters.push_back(counter);
    return counter;
  }

  // Preferences as another process would see them: written to the file and read back.
  void Store(const std::map<std::string, std::string>& entries) {
    ZEMSysPreferenceRepository* repository =
        ZEMSysPreferenceRepository::GetPreferenceRepository("UNISelectUnder");
    ASSERT_NE(repository, nullptr);
    for (const auto& [key, value] : entries)
      repository->WritePreference(key, ZEMUnicodeString(value));
    ASSERT_EQ(repository->SaveRepository(nullptr), S_OK);
    // Dropping the saved repository makes the panel read the values from the file. A panel already
    // built sees them at its next lookup, which some tests use to change the stored choices under
    // it.
    ZEMSysPreferenceRepository::ReleaseAll();
  }
  // Releases the repositories before reading, to get the file's content and not a copy in memory,
  // and again afterwards, so that the panel's next access starts from the file too. An absent key
  // gives no value, which is not the same as an empty text.
  std::optional<std::string> Pref(const char* key) {
    ZEMSysPreferenceRepository::ReleaseAll();
    ZEMSysPreferenceRepository* repository =
        ZEMSysPreferenceRepository::GetPreferenceRepository("UNISelectUnder");
    ZEMUnicodeString value;
    std::optional<std::string> found;
    if (repository && SUCCEEDED(repository->ReadPreference(key, value))) found = value.ToUtf8();
    ZEMSysPreferenceRepository::ReleaseAll();
    return found;
  }

  Criteria Capture() {
    Criteria c;
    ZEMPLMType* type = nullptr;
    ZEMPLMAttribute* attribute = nullptr;
    ZEMListValZEMUnicodeString values;
    // The outputs start with wrong content on purpose: a GetCriteria that only appended, or left a
    // flag alone, would let "stale" or a 9 through to the comparisons.
    values.Append("stale");
    ZEMRawCollint modes;
    unsigned char keep = 9, invert = 9, exact = 9;
    _Panel->GetCriteria(type, attribute, values, modes, keep, invert, exact);
    c.type = type;
    c.attribute = attribute;
    // GetCriteria gives one reference with each object, and dropping it here keeps the leak check
    // quiet. AttributeId still reads through the attribute later, which works only while something
    // else, such as the open session, holds it.
    if (type) type->Release();
    if (attribute) attribute->Release();
    c.values = Utf8(values);
    c.modes = modes.Std();
    c.keep = keep;
    c.invert = invert;
    c.exact = exact;
    return c;
  }
  std::string AttributeId(ZEMPLMAttribute* attribute) {
    ZEMString id;
    if (attribute) attribute->GetId(id);
    return id.Std();
  }
  Lines AttributeIds() {
    ZEMListValZEMString ids;
    _Panel->ListAttributeIds(ids);
    return Utf8(ids);
  }

  // Offers Part and chooses one of its attributes by its line text.
  void ChoosePartAttribute(const char* attribute) {
    // Offering the types again makes this a fresh start: the attribute lines are refilled before
    // the one wanted is chosen.
    Offer({"Part"});
    ASSERT_EQ(_Driver->SelectLine("Attributes_Types", ZEMUnicodeString(attribute)), S_OK)
        << _Driver->GetLastError().ToUtf8();
  }
  // An ASSERT that fails in here leaves this helper only, not the test that called it, so the test
  // runs on and the driver's last error is printed to show where it first went wrong.
  void TypeAndAdd(const char* text) {
    ASSERT_EQ(_Driver->TypeText("AttrValue_Types", text), S_OK) << _Driver->GetLastError().ToUtf8();
    ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK) << _Driver->GetLastError().ToUtf8();
  }

  ZEMScopedEnv _Env;
  std::unique_ptr<ZEMTestTempDir> _pPrefs;
  std::string _PrefsDir;
  std::unique_ptr<ZEMScopedHostContext> _Host;
  std::unique_ptr<ZEMAutoDriver> _Driver;
  ZEMVar<ZEMPLMSession> _Session;
  ZEMVar<ZEMUNISelectUnderDlg> _Panel;
  std::vector<ZEMVar<EventCounter>> _Counters;
};

// ---- Window and widget tree --------------------------------------------------------------

TEST_F(Panel, WindowSettingsWhateverTheNameAndHiddenAfterConstruction) {
  Build("Some other name");
  EXPECT_STREQ(_Panel->GetName(), kPanel);
  EXPECT_EQ(_Panel->GetTitle().ToUtf8(), "My title");
  EXPECT_EQ(_Panel->GetCloseButtonFlag(), 1);
  // 0xA0 is 0x80 + 0x20: the apply button checked below and the button that Escape stands for.
  EXPECT_EQ(_Panel->GetStandardButtons(), 0xA0);
  EXPECT_EQ(_Panel->GetEscapeButton(), 0x20);
  EXPECT_EQ(_Panel->GetAutoCloseFlag(), 0);
  EXPECT_EQ(_Panel->GetCompactFlag(), 0);
  EXPECT_EQ(_Panel->GetResizableFlag(), 1);
  EXPECT_EQ(_Panel->GetMinimizeFlag(), 1);
  EXPECT_EQ(_Panel->GetVisibleFlag(), 0);
  EXPECT_EQ(_Panel->GetFather(), ZEMApplicationFrame::GetFrame()->GetMainWindow());
  // Nothing to apply yet: the apply button, not only Build's two small buttons, is disabled.
  EXPECT_EQ(_Panel->GetButtonEnableFlag(0x80), 0);
  EXPECT_EQ(_Panel->GetButtonEnableFlag(0x20), 1);
}

// Cells are written column first, then row, while ZEMVidLayGridConstraints takes the row first;
// ExpectCells swaps them. Id_Types with 1, 0 is thus in column 1 of row 0.
struct Cell {
  const char* widget;
  const char* grid;
  int column, row;
  int left, right, top, bottom;
};

void ExpectCells(ZEMVidWidget* panel, const std::vector<Cell>& cells) {
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.widget);
    ZEMVidWidget* widget = panel->FindWidget(cell.widget);
    auto* grid = dynamic_cast<ZEMVidLayGrid*>(panel->FindWidget(cell.grid));
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(grid, nullptr);
    // The lookup by name searches the whole panel, so the parent is compared too: a widget placed
    // in the wrong grid would otherwise be found all the same.
    ASSERT_EQ(widget->GetParentWidget(), grid);
    ZEMVidLayGridConstraints c;
    ASSERT_EQ(grid->GetConstraints(widget, c), S_OK);
    EXPECT_EQ(c, ZEMVidLayGridConstraints(cell.row, cell.column, 1, 1, cell.left, cell.right,
                                          cell.top, cell.bottom));
  }
}

TEST_F(Panel, WidgetTreeWithoutExtensionRow) {
  Build();
  auto* main = dynamic_cast<ZEMVidLayGrid*>(_Panel->GetApplicativeWidget());
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->GetName(), "SelectUnder_Grid");
  int width = 0, height = 0;
  main->GetMinimumDimension(width, height);
  EXPECT_EQ(width, 375);
  EXPECT_EQ(height, 0);
  EXPECT_TRUE(main->GetWidgetsAt(0, 0).empty()) << "row 0 stays empty";
  EXPECT_EQ(Widget("Id_ExtensionType"), nullptr);
  EXPECT_EQ(Widget("Id_ExtensionTypes"), nullptr);
  ExpectCells(_Panel, {
                          {"SelectUnder_Grid01", "SelectUnder_Grid", 0, 1, 1, 1, 1, 0},
                          {"Id_ObjectType", "SelectUnder_Grid01", 0, 0, 1, 1, 1, 0},
                          {"Id_Types", "SelectUnder_Grid01", 1, 0, 1, 1, 1, 0},
                          {"Empty_1", "SelectUnder_Grid", 0, 2, 1, 1, 1, 1},
                          {"SelectUnder_Grid02", "SelectUnder_Grid", 0, 3, 1, 1, 0, 0},
                          {"Id_Attributes", "SelectUnder_Grid02", 0, 0, 1, 1, 1, 1},
                          {"Attributes_Types", "SelectUnder_Grid02", 0, 1, 1, 1, 1, 1},
                          {"Id_AttrValue", "SelectUnder_Grid02", 1, 0, 1, 1, 1, 1},
                          {"AttrValue_Types", "SelectUnder_Grid02", 1, 1, 1, 1, 1, 1},
                          {"DateCombo", "SelectUnder_Grid02", 1, 1, 1, 1, 1, 1},
                          {"EnumCombo", "SelectUnder_Grid02", 1, 1, 1, 1, 1, 1},
                          {"Btn_Add", "SelectUnder_Grid02", 2, 1, 0, 0, 1, 1},
                          {"Edt_FilterEditor", "SelectUnder_Grid02", 1, 2, 1, 1, 1, 0},
                          {"Btn_Remove", "SelectUnder_Grid02", 2, 2, 0, 0, 1, 1},
                          {"Chkbx_Invert", "SelectUnder_Grid02", 0, 3, 1, 1, 1, 1},
                          {"Chkbx_KeepSel", "SelectUnder_Grid02", 0, 4, 1, 0, 1, 1},
                          {"Empty_2", "SelectUnder_Grid", 0, 4, 1, 1, 1, 1},
                          {"SelectUnder_Grid03", "SelectUnder_Grid", 0, 5, 1, 1, 0, 1},
                          {"Id_Count", "SelectUnder_Grid03", 0, 0, 1, 1, 1, 1},
                          {"SelectUnder_LayStack", "SelectUnder_Grid03", 1, 0, 1, 1, 1, 1},
                      });
  // The three value editors share one cell, in this order.
  auto* grid2 = Widget<ZEMVidLayGrid>("SelectUnder_Grid02");
  std::vector<std::string> shared;
  // Sharing a cell works because one of the three is visible at a time, which ShownEditor checks
  // elsewhere.
  for (ZEMVidWidget* w : grid2->GetWidgetsAt(1, 1)) shared.push_back(w->GetName());
  EXPECT_EQ(shared, Lines({"AttrValue_Types", "DateCombo", "EnumCombo"}));
  EXPECT_DOUBLE_EQ(grid2->GetColumnWeight(0), 1.0);
  EXPECT_DOUBLE_EQ(grid2->GetColumnWeight(1), 1.0);
  EXPECT_DOUBLE_EQ(grid2->GetColumnWeight(2), 0.0);

  auto* stack = Widget<ZEMVidLayStack>("SelectUnder_LayStack");
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->GetOrientation(), 1);
  EXPECT_EQ(stack->GetHAlignment(), 2);
  Lines order;
  // Children of the stack are counted from 1 up to and including the count, unlike combo lines,
  // which start at 0.
  for (int i = 1; i <= stack->GetChildCount(); ++i) order.push_back(stack->GetChild(i)->GetName());
  EXPECT_EQ(order, Lines({"Btn_First", "Btn_Previous", "Id_Number", "Btn_Next", "Btn_Last"}));
  // Only the count label and the stack are made without the panel as their command.
  EXPECT_EQ(Widget("Id_Count")->GetFather(), nullptr);
  EXPECT_EQ(stack->GetFather(), nullptr);
  EXPECT_EQ(Widget("Btn_Add")->GetFather(), _Panel.get());
}

TEST_F(Panel, TextsIconsAndStatesAfterBuild) {
  Build();
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Id_ObjectType")->GetText().ToUtf8(), Msg("ObjectType"));
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Id_Attributes")->GetText().ToUtf8(), Msg("Attributes"));
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Id_AttrValue")->GetText().ToUtf8(), Msg("AttributeValue"));
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Empty_1")->GetText().ToUtf8(), " ");
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Empty_2")->GetText().ToUtf8(), " ");
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Id_Count")->GetText().ToUtf8(), CountText(0));
  EXPECT_NE(CountText(0), "") << "the catalogue must give the count a text";
  EXPECT_EQ(Widget<ZEMVidCtlButton>("Chkbx_Invert")->GetTitle().ToUtf8(), Msg("InvertCriteria"));
  EXPECT_EQ(Widget<ZEMVidCtlButton>("Chkbx_KeepSel")->GetTitle().ToUtf8(), Msg("KeepSelection"));
  EXPECT_EQ(Widget<ZEMVidCtlButton>("Chkbx_Invert")->GetCheckState(), 0);
  EXPECT_EQ(Widget<ZEMVidCtlButton>("Chkbx_KeepSel")->GetCheckState(), 0);

  for (auto [name, icon] :
       {std::pair{"Btn_Add", "I_SUPlus.png"}, std::pair{"Btn_Remove", "I_SUMinus.png"}}) {
    SCOPED_TRACE(name);
    auto* button = Widget<ZEMVidCtlButton>(name);
    EXPECT_EQ(button->GetIconName().Std(), icon);
    int w = 0, h = 0;
    button->GetIconDimension(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(button->GetEnableFlag(), 0);
  }
  struct Nav {
    const char* name;
    const char* texture;
    const char* tip;
  };
  for (const Nav& nav : {Nav{"Btn_First", "I_SUBegin.png", "CenterOnFirst.ShortHelp"},
                         Nav{"Btn_Previous", "I_SUPrevious.png", "CenterOnPrevious.ShortHelp"},
                         Nav{"Btn_Next", "I_SUNext.png", "CenterOnNext.ShortHelp"},
                         Nav{"Btn_Last", "I_SUEnd.png", "CenterOnLast.ShortHelp"}}) {
    SCOPED_TRACE(nav.name);
    auto* button = Widget<ZEMVidCtlButtonIcon>(nav.name);
    ASSERT_NE(button, nullptr);
    for (int t : {0, 1, 2}) EXPECT_EQ(button->GetTexture(t).Std(), nav.texture);
    int w = 0, h = 0;
    button->GetMinimumDimension(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(button->GetTooltipShortHelp().ToUtf8(), Msg(nav.tip));
    EXPECT_NE(Msg(nav.tip), "");
    EXPECT_EQ(button->GetEnableFlag(), 0);
  }
  auto* number = Widget<ZEMVidCtlLineEditor>("Id_Number");
  EXPECT_EQ(number->GetText().ToUtf8(), "0");
  EXPECT_EQ(number->GetMaxLength(), 5);
  EXPECT_EQ(number->GetEnableFlag(), 0);
  EXPECT_EQ(number->GetTooltipShortHelp().ToUtf8(), Msg("CenterOnValue.ShortHelp"));
  int w = 0, h = 0;
  number->GetMinimumDimension(w, h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 1);

  auto* filter = Widget<ZEMVidCtlLineEditor>("Edt_FilterEditor");
  // A new panel shows one blank here. Choosing an attribute makes the text truly empty, and later
  // tests compare with "".
  EXPECT_EQ(filter->GetText().ToUtf8(), " ");
  EXPECT_EQ(filter->GetReadOnlyFlag(), 1);
  EXPECT_EQ(filter->GetEnableFlag(), 0);

  EXPECT_EQ(ShownEditor(), "AttrValue_Types");
  EXPECT_EQ(Combo("AttrValue_Types")->IsEditable(), 1);
  EXPECT_EQ(Combo("AttrValue_Types")->GetAutoCompletionEnabledFlag(), 0);
  EXPECT_EQ(Combo("Id_Types")->IsEditable(), 0);
  EXPECT_EQ(Combo("Attributes_Types")->IsEditable(), 0);
  EXPECT_EQ(Combo("EnumCombo")->IsEditable(), 0);
  // The date combo comes with its lines.
  EXPECT_EQ(LinesOf("DateCombo"),
            Lines({" ", Msg("DateToday"), Msg("DateBefore"), Msg("DateAfter"), Msg("DateOther")}));
  // The lines are there but none is selected, so a date editor starts without a value.
  EXPECT_EQ(Selected("DateCombo"), -1);
}

TEST_F(Panel, ExtensionRowWhenTheVariableIsDefinedWhateverItsValue) {
  // An empty value still counts as defined, so the panel has to test for presence, not for
  // content.
  _Env.Set("UWP_SelectUnderOnExtension", "");
  Build();
  ASSERT_NE(Widget("Id_ExtensionTypes"), nullptr);
  EXPECT_EQ(Widget<ZEMVidGPLabel>("Id_ExtensionType")->GetText().ToUtf8(), Msg("ExtensionType"));
  // The extension widgets take a second row inside SelectUnder_Grid01, yet the blocks under it
  // move as well: Empty_1 goes from row 2 to 3, SelectUnder_Grid02 from 3 to 4, Empty_2 from 4 to
  // 5 and SelectUnder_Grid03 from 5 to 6.
  ExpectCells(_Panel, {
                          {"Id_ExtensionType", "SelectUnder_Grid01", 0, 1, 1, 1, 1, 0},
                          {"Id_ExtensionTypes", "SelectUnder_Grid01", 1, 1, 1, 1, 1, 0},
                          {"Empty_1", "SelectUnder_Grid", 0, 3, 1, 1, 1, 1},
                          {"SelectUnder_Grid02", "SelectUnder_Grid", 0, 4, 1, 1, 0, 0},
                          {"Empty_2", "SelectUnder_Grid", 0, 5, 1, 1, 1, 1},
                          {"SelectUnder_Grid03", "SelectUnder_Grid", 0, 6, 1, 1, 0, 1},
                      });
  EXPECT_EQ(Combo("Id_ExtensionTypes")->IsEditable(), 0);
}

// A record holding the given level lines (none when empty), replayed up to its end.
ZEMVar<ZEMRecord> ReplayOf(const std::string& folder, const std::string& levels) {
  const std::string path = folder + "/levels.rec";
  std::ofstream(path) << ZEMRecord::Header << "\n" << levels << "end\n";
  ZEMUnicodeString error;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  EXPECT_TRUE(record) << error.ToUtf8();
  ZEMRecord::Entry entry;
  if (record) {
    // The very first read gives Ended: level lines are taken in on the way and are not handed out
    // as entries. After it the levels are known, before the panel is built.
    EXPECT_EQ(record->ReadNext(entry), ZEMRecord::Ended);
  }
  return record;
}

TEST_F(Panel, ReplayedRecordDecidesTheExtensionRow) {
  // The variable asks for the row in all the cases, so a row that stays away can only be the
  // record's doing: without a level line, or with level 0, the replay wins.
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  struct Case {
    const char* levels;
    bool extension;
  };
  for (const Case& c : {Case{"", false}, Case{"level \"SelectUnder_Extension\" 0\n", false},
                        Case{"level \"SelectUnder_Extension\" 1\n", true}}) {
    SCOPED_TRACE(c.levels);
    ZEMVar<ZEMRecord> record = ReplayOf(_PrefsDir, c.levels);
    ASSERT_TRUE(record);
    ZEMRecord::SetMain(record);
    Build();
    // The main record is shared by the whole program; it is taken back right after construction so
    // that nothing later replays from it.
    ZEMRecord::SetMain(nullptr);
    EXPECT_EQ(Widget("Id_ExtensionTypes") != nullptr, c.extension);
    _Panel = nullptr;
  }
}

TEST_F(Panel, CaptureRecordsTheExtensionLevelEvenWithoutTheVariable) {
  const std::string path = _PrefsDir + "/capture.rec";
  ZEMUnicodeString error;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error));
  ASSERT_TRUE(record) << error.ToUtf8();
  ZEMRecord::SetMain(record);
  Build();
  ZEMRecord::SetMain(nullptr);
  EXPECT_EQ(Widget("Id_ExtensionTypes"), nullptr) << "capturing does not add the row";
  int level = -1;
  EXPECT_EQ(record->GetSoftwareRecordLevel("SelectUnder_Extension", level), S_OK);
  EXPECT_EQ(level, 1);
  // Finish comes before the file is opened for reading, so that what the capture wrote is there to
  // be found.
  record->Finish();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("level \"SelectUnder_Extension\" 1"), std::string::npos) << text;
}

TEST_F(Panel, EscapeActsAsTheRejectingButtonAndInvertOnlyChecks) {
  Build();
  Offer({"Part"});
  // The counters are bound after Offer, whose own refresh raises events that would spoil the zero
  // expected for the attribute combo.
  EventCounter* rejected = Count(kPanel, ZEMVidFraDialog::RejectButtonClicked());
  EventCounter* applied = Count(kPanel, ZEMVidFraDialog::ApplyButtonClicked());
  EventCounter* attributes = Count("Attributes_Types");
  const std::string filter = TextOf("Edt_FilterEditor");
  ASSERT_EQ(_Driver->Check("Chkbx_Invert", 1), S_OK);
  EXPECT_EQ(_Driver->GetCheckState("Chkbx_Invert"), 1);
  EXPECT_EQ(attributes->count, 0);
  EXPECT_EQ(TextOf("Edt_FilterEditor"), filter);
  ASSERT_EQ(_Driver->PressEscape(kPanel), S_OK) << _Driver->GetLastError().ToUtf8();
  EXPECT_EQ(rejected->count, 1);
  EXPECT_EQ(applied->count, 0);
  EXPECT_EQ(_Panel->GetVisibleFlag(), 1) << "the panel does not close itself";
}

// References of the test's own keep two controls alive past their panel, and a weak reference
// shows that the panel is really gone. The events raised afterwards must find no handler; reaching
// one would call into a destroyed object.
TEST_F(Panel, EventsAfterThePanelIsGoneAreDropped) {
  Build();
  Offer({"Part"});
  ZEMVar<ZEMVidCtlSimpleCombo> types(Combo("Id_Types"));
  ZEMVar<ZEMVidCtlButton> add(Widget<ZEMVidCtlButton>("Btn_Add"));
  ZEMBaseUnknown_WR panel;
  panel.Set(_Panel.get());
  _Panel = nullptr;
  EXPECT_TRUE(panel.IsGone());
  EXPECT_EQ(types->GetHandlerCount(ZEMVidCtlBaseCombo::ComboSelect()), 0);
  EXPECT_EQ(types->SetSelectedIndex(1), S_OK);
  // With nothing typed the button is disabled; enabling it makes sure that its state is not what
  // holds the event back.
  add->SetEnableFlag(1);
  add->SendKindNotification(ZEMVidCtlButton::MouseReleaseKind);
}

// Every host allocation of the construction fails in turn: the control concerned is left
// out and the panel works on without it.
TEST_F(Panel, ControlsTheToolkitFailsToCreateAreLeftOut) {
  int panelsBuilt = 0;
  for (int skip = 0; skip < 400; ++skip) {
    SCOPED_TRACE(skip);
    // Lets a number of allocations through and fails the one after, so over the loop the failure
    // moves along the construction one allocation at a time. It is switched off straight after the
    // new-expression, so that using the panel runs with normal memory.
    ZEMBaseUnknown::FailAllocations(skip, 1);
    auto* raw =
        new ZEMUNISelectUnderDlg(ZEMApplicationFrame::GetFrame()->GetMainWindow(), "Select Under");
    ZEMBaseUnknown::FailAllocations(0, 0);
    // The host's operator new may give null, and then the new-expression builds nothing: there is
    // no panel to try in that round.
    if (!raw) continue;
    ++panelsBuilt;
    _Panel = ZEMVar<ZEMUNISelectUnderDlg>::Adopt(raw);
    Offer({"Part", "Assembly"});
    // One attribute for each editor: a date, an enumeration and a free text. The panel has to
    // switch between them even when the editor it wants was never made.
    for (const char* line : {"Created", "Status", "Weight"}) {
      if (auto* combo = Combo("Attributes_Types")) combo->SetText(line);
    }
    if (auto* combo = Combo("AttrValue_Types")) combo->SetText("v");
    _Panel->AddCurrentValue();
    _Panel->OnRemoveValue(nullptr, nullptr, nullptr);
    Capture();
    _Panel->ShowSelectedCount(2);
    // The button may be the control that was left out, in which case the sender passed here is
    // null.
    _Panel->OnNavigate(Widget<ZEMCommand>("Btn_Next"), nullptr, nullptr);
    _Panel = nullptr;
    ZEMDelayedDestruction::Run();
  }
  // Guards the loop itself: if most constructions gave null, the rounds would pass without having
  // tried anything.
  EXPECT_GT(panelsBuilt, 300);
  // The failed allocations may have left entries, and TearDown expects an empty report.
  ZEMCheckReport::Clear();
}

// ---- Type and extension choosers -----------------------------------------------------------

TEST_F(Panel, TypesInTheOrderHandedInThenTheTreeNodeLine) {
  Build();
  EventCounter* attributes = Count("Attributes_Types");
  Offer({"Part", "Hidden", "Assembly"});
  // Hidden is handed in but gets no line, so a line number is not an index into the list offered.
  // The tree node line is not a type; it is put behind them.
  EXPECT_EQ(LinesOf("Id_Types"), Lines({"Part", "Assembly", Msg("TreeNodeItem")}));
  EXPECT_EQ(Selected("Id_Types"), 0);
  EXPECT_EQ(_Panel->GetVisibleFlag(), 1);
  // One refresh: the restored selection does not start a second one.
  EXPECT_EQ(attributes->count, 1);
}

// Both types are shown as "Part", and the choice is resolved by text: selecting the second line
// finds Twin, the first one offered under that name. Its attribute and the captured type prove it.
TEST_F(Panel, TwoTypesWithOneDisplayNameResolveToTheFirst) {
  Build();
  Offer({"Twin", "Part"});
  EXPECT_EQ(LinesOf("Id_Types"), Lines({"Part", "Part", Msg("TreeNodeItem")}));
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 1), S_OK);
  EXPECT_EQ(LinesOf("Attributes_Types"), Lines({"Twin only"}));
  EXPECT_EQ(Capture().type, Type("Twin"));
}

// Null and an empty list are both ignored. A new panel stays hidden and without lines, and one
// already filled keeps its lines and stays visible rather than being cleared.
TEST_F(Panel, EmptyOrMissingTypeListChangesNothing) {
  Build();
  _Panel->SetTypes(nullptr);
  ZEMListPtrZEMPLMType none;
  _Panel->SetTypes(&none);
  EXPECT_EQ(_Panel->GetVisibleFlag(), 0);
  EXPECT_TRUE(LinesOf("Id_Types").empty());
  Offer({"Part"});
  const Lines before = LinesOf("Id_Types");
  _Panel->SetTypes(&none);
  EXPECT_EQ(LinesOf("Id_Types"), before);
  EXPECT_EQ(_Panel->GetVisibleFlag(), 1);
}

TEST_F(Panel, SelectionBeforeTheFirstSetTypesChangesNothing) {
  Build();
  EventCounter* attributes = Count("Attributes_Types");
  // The combo has no lines before SetTypes, so one is put in by hand. Selecting it raises the
  // event while the panel has no types to look the text up in.
  Combo("Id_Types")->SetLine("Part");
  ASSERT_EQ(Combo("Id_Types")->SetSelectedIndex(0), S_OK);
  EXPECT_TRUE(LinesOf("Attributes_Types").empty());
  EXPECT_EQ(attributes->count, 0);
}

TEST_F(Panel, StoredTreeNodeChoiceLeavesNoTypeExtensionOrAttribute) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Store({{"adv_selected_type", Msg("TreeNodeItem")}, {"adv_selected_ext", "Zeta"}});
  Build();
  Offer({"Part"});
  EXPECT_EQ(Selected("Id_Types"), 1);
  EXPECT_EQ(LinesOf("Id_ExtensionTypes"), Lines({Msg("NoExtensionItem")}));
  EXPECT_EQ(_Driver->IsEnabled("Id_ExtensionTypes"), 0);
  EXPECT_EQ(LinesOf("Attributes_Types"), Lines({Msg("DisplayNameAttribute")}));
  EXPECT_EQ(Selected("Attributes_Types"), 0);
  EXPECT_TRUE(AttributeIds().empty());
  Criteria c = Capture();
  EXPECT_EQ(c.type, nullptr);
  EXPECT_EQ(c.attribute, nullptr);
}

TEST_F(Panel, ExtensionsSortedWithTheStoredOnePreselected) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Store({{"adv_selected_type", "Part"}, {"adv_selected_ext", "Zeta"}});
  Build();
  EventCounter* extensions = Count("Id_ExtensionTypes");
  Offer({"Assembly", "Part"});
  EXPECT_EQ(Selected("Id_Types"), 1);
  // ExtNoName has no display name; Zeta comes before Alpha from the host.
  EXPECT_EQ(LinesOf("Id_ExtensionTypes"), Lines({Msg("NoExtensionItem"), "Alpha", "Zeta"}));
  EXPECT_EQ(Selected("Id_ExtensionTypes"), 2);
  EXPECT_EQ(_Driver->IsEnabled("Id_ExtensionTypes"), 1);
  EXPECT_EQ(extensions->count, 1);
  // With an extension chosen, the captured type is the extension, not the Part it extends.
  EXPECT_EQ(Capture().type, Type("ExtZ"));
  // Choosing another type preselects the stored extension again, not the one chosen since.
  ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", 1), S_OK);
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 0), S_OK);
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 1), S_OK);
  // Alpha was chosen but not applied with a value, so the stored name is still Zeta.
  EXPECT_EQ(SelectedText("Id_ExtensionTypes"), "Zeta");
}

// The combo is enabled when the host returned an extension, not when there is a line to choose.
// Twin and Lonely show the same single line, yet only Lonely's combo is enabled.
TEST_F(Panel, EnabledStateOfTheExtensionComboFollowsWhatTheHostReturned) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Build();
  Offer({"Twin", "Lonely"});
  EXPECT_EQ(LinesOf("Id_ExtensionTypes"), Lines({Msg("NoExtensionItem")}));
  EXPECT_EQ(_Driver->IsEnabled("Id_ExtensionTypes"), 0) << "no extension at all";
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 1), S_OK);
  EXPECT_EQ(LinesOf("Id_ExtensionTypes"), Lines({Msg("NoExtensionItem")}));
  EXPECT_EQ(_Driver->IsEnabled("Id_ExtensionTypes"), 1) << "an extension without display name";
}

// ---- Attribute chooser -------------------------------------------------------------------

TEST_F(Panel, MaskKeepsWhatBothListsKnowInCollectionOrder) {
  Build();
  Offer({"Part"});
  EXPECT_EQ(LinesOf("Attributes_Types"),
            Lines({"Colour", "Created", "Due", "Flag", "Name", "Single", "Status", "Weight"}));
  EXPECT_EQ(AttributeIds(),
            Lines({"name", "weight", "created", "flag", "status", "colour", "due", "single"}));
  EXPECT_EQ(Combo("Attributes_Types")->GetMaxVisibleItems(), 8);
  // Nothing stored: the first collected attribute, not the first line.
  EXPECT_EQ(SelectedText("Attributes_Types"), "Name");
}

TEST_F(Panel, WithoutTheMaskTheDictionaryListIsOfferedWhole) {
  // Having the variable defined switches the filter off, whatever its value: "no" here and "1" in
  // the next test. Unset, as SetUp leaves it, the filter is on.
  _Env.Set("UNI_AttrFilteredByMask", "no");
  Build();
  Offer({"Part"});
  EXPECT_EQ(AttributeIds(), Lines({"name", "weight", "created", "flag", "status", "colour", "due",
                                   "single", "unclause"}));
  // The eight filtered attributes and "unclause", which the mask does not know.
  EXPECT_EQ(LinesOf("Attributes_Types").size(), 9u);
}

TEST_F(Panel, AMaskEntryWithoutIdentifierEmptiesTheTypesContribution) {
  // Only a display name is set, so the attribute reaches the mask list without an identifier.
  ZEMPLMAttribute::Definition broken;
  broken.Display = "Broken";
  broken.InSelectClause = false;
  auto attribute = ZEMVar<ZEMPLMAttribute>::Adopt(new ZEMPLMAttribute(broken));
  // Changes the dictionary of this test's session alone, since SetUp opens a new one each time.
  Type("Part")->AddAttribute(attribute);
  Build();
  Offer({"Part"});
  // One bad entry costs the type all its attributes, not just that one, and the placeholder line
  // takes their place. It is text only: no attribute stands behind it.
  EXPECT_EQ(LinesOf("Attributes_Types"), Lines({Msg("GenericType.Attr.Title")}));
  EXPECT_EQ(Selected("Attributes_Types"), 0);
  EXPECT_TRUE(AttributeIds().empty());
  EXPECT_EQ(Capture().attribute, nullptr);

  // Without the mask the entry alone is skipped.
  _Env.Set("UNI_AttrFilteredByMask", "1");
  // The variable is read when the lines are refilled, not at construction, so choosing the same
  // type again in the same panel is enough.
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 0), S_OK);
  EXPECT_EQ(AttributeIds().size(), 9u);
}

TEST_F(Panel, ExtensionAttributesBehindTheSeparator) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Build();
  Offer({"Part", "Assembly"});
  const Lines partLines{"Colour", "Created", "Due", "Flag", "Name", "Single", "Status", "Weight"};
  EXPECT_EQ(LinesOf("Attributes_Types"), partLines) << "no extension: no separator";
  ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", "Zeta"), S_OK);
  Lines withZeta = partLines;
  for (const char* line : {kSeparator, "Kind Z", "Zcode"}) withZeta.push_back(line);
  EXPECT_EQ(LinesOf("Attributes_Types"), withZeta);
  // Eight attributes, the separator and two of the extension's make 11: the list opens to its full
  // length.
  EXPECT_EQ(Combo("Attributes_Types")->GetMaxVisibleItems(), 11);
  ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", "Alpha"), S_OK);
  Lines withAlpha = partLines;
  for (const char* line : {kSeparator, "Acode"}) withAlpha.push_back(line);
  EXPECT_EQ(LinesOf("Attributes_Types"), withAlpha);
  // The separator has no identifier, and those of Zeta, chosen before, must be gone.
  Lines ids{"name", "weight", "created", "flag", "status", "colour", "due", "single", "acode"};
  EXPECT_EQ(AttributeIds(), ids) << "the type's, then the chosen extension's only";

  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Acode"), S_OK);
  EXPECT_EQ(AttributeId(Capture().attribute), "acode");
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", kSeparator), S_OK);
  // The separator can be chosen like a line but means no attribute, so the panel falls back to the
  // text editor.
  EXPECT_EQ(Capture().attribute, nullptr);
  EXPECT_EQ(ShownEditor(), "AttrValue_Types");

  // A type without attributes: the separator comes first.
  ASSERT_EQ(_Driver->SelectLine("Id_Types", "Assembly"), S_OK);
  ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", "Kit"), S_OK);
  EXPECT_EQ(LinesOf("Attributes_Types"), Lines({kSeparator, "Kit number"}));
}

TEST_F(Panel, TypeAndExtensionWithoutAttributesShowOnePlaceholder) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Build();
  Offer({"Bare"});
  // Going there, back and there again would show a placeholder that was added to the old one
  // instead of replacing it.
  for (int line : {1, 0, 1}) {
    ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", line), S_OK);
    EXPECT_EQ(LinesOf("Attributes_Types"), Lines({Msg("GenericType.Attr.Title")}));
    EXPECT_EQ(Selected("Attributes_Types"), 0);
  }
}

TEST_F(Panel, AttributeRestoredByItsKeyElseLineZero) {
  // The key is made of the type's name, the extension's name, or NoExtension without one, and a
  // fixed ending, so each pair of type and extension remembers an attribute of its own.
  Store({{"Part.NoExtension.adv_selected_attr", "Weight"}});
  Build();
  Offer({"Part"});
  EXPECT_EQ(SelectedText("Attributes_Types"), "Weight");
  Store({{"Part.NoExtension.adv_selected_attr", "Gone"}});
  ASSERT_EQ(_Driver->SelectLine("Id_Types", 0), S_OK);
  EXPECT_EQ(Selected("Attributes_Types"), 0);
}

TEST_F(Panel, AttributeKeyNamesTheChosenExtension) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Store({{"adv_selected_ext", "Alpha"},
         {"Part.Alpha.adv_selected_attr", "Acode"},
         {"Part.NoExtension.adv_selected_attr", "Weight"}});
  Build();
  Offer({"Part"});
  EXPECT_EQ(SelectedText("Attributes_Types"), "Acode");
  ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", 0), S_OK);
  EXPECT_EQ(SelectedText("Attributes_Types"), "Weight");
}

// ---- Value editors -------------------------------------------------------------------------

TEST_F(Panel, EditorChosenForTheAttributeKind) {
  struct Case {
    const char* attribute;
    const char* editor;
    Lines lines;
  };
  Build();
  Offer({"Part"});
  // The order of the questions shows in the mixed kinds: authorised values win over the date kind,
  // as Due shows, and a boolean shows its own two lines even when it has an enumeration. Name
  // stays a free text, since its H1 and H2 are suggestions and not the only values allowed.
  const std::vector<Case> cases = {
      {"Flag", "EnumCombo", {"True", "False"}},  // a boolean that is also an enumeration
      {"Status", "EnumCombo", {"Work", "Released", "Obsolete"}},
      {"Colour", "EnumCombo", {"Red", "Green", "Blue"}},
      {"Single", "EnumCombo", {"Only"}},
      {"Due", "EnumCombo", {"Q1", "Q2"}},  // a date with authorised values
      {"Created", "DateCombo", {}},
      {"Weight", "AttrValue_Types", {}},
      {"Name", "AttrValue_Types", {"H1", "H2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    ASSERT_EQ(_Driver->SelectLine("Attributes_Types", ZEMUnicodeString(c.attribute)), S_OK);
    EXPECT_EQ(ShownEditor(), c.editor);
    if (std::string(c.editor) == "EnumCombo") {
      EXPECT_EQ(LinesOf("EnumCombo"), c.lines);
      // No line is preselected, so an enumeration has no value until the user picks one.
      EXPECT_EQ(Selected("EnumCombo"), -1);
    } else if (std::string(c.editor) == "AttrValue_Types") {
      EXPECT_EQ(LinesOf("AttrValue_Types"), c.lines);
    } else {
      EXPECT_EQ(Selected("DateCombo"), -1);
      EXPECT_EQ(LinesOf("DateCombo").size(), 5u);
    }
  }
}

TEST_F(Panel, TextEditorListsHelpValuesThenTheHistory) {
  Store({{"Part.NoExtension;Name", "X;H1;Y"}, {"Part.NoExtension.adv_selected_attr", "Weight"}});
  Build();
  Offer({"Part"});
  EventCounter* texts = Count("AttrValue_Types", ZEMVidCtlBaseCombo::TextChanged());
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Name"), S_OK);
  // Help values come first and the history follows as stored. H1 appears twice because the two
  // lists are joined without removing doubles.
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"H1", "H2", "X", "H1", "Y"}));
  // The limit is 8 with just five lines here, unlike the attribute combo, whose limit follows its
  // line count.
  EXPECT_EQ(Combo("AttrValue_Types")->GetMaxVisibleItems(), 8);
  // The text is the first history value before line 0 is selected.
  ASSERT_GE(texts->texts.size(), 2u);
  EXPECT_EQ(texts->texts[texts->texts.size() - 2], "X");
  EXPECT_EQ(texts->texts.back(), "H1");
  EXPECT_EQ(Selected("AttrValue_Types"), 0);
}

TEST_F(Panel, PlaceholderLinesUseTheirTextInTheHistoryKey) {
  // Neither line has a type or an attribute behind it, so the shown texts go into the key. The
  // test builds it from the catalogue, since the literal words depend on it.
  const std::string key = Msg("TreeNodeItem") + ".NoExtension;" + Msg("DisplayNameAttribute");
  Store({{"adv_selected_type", Msg("TreeNodeItem")}, {key, "Bolt*;Nut"}});
  Build();
  Offer({"Part"});
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", 0), S_OK);
  EXPECT_EQ(ShownEditor(), "AttrValue_Types");
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"Bolt*", "Nut"}));
  EXPECT_EQ(Capture().attribute, nullptr);
}

TEST_F(Panel, SameDateAddedInModesBeforeAfterBefore) {
  Build();
  ChoosePartAttribute("Created");
  ASSERT_EQ(ShownEditor(), "DateCombo");
  // The line numbers passed in depend on what was picked before. A fresh combo has blank, today,
  // before, after and other at 0 to 4; once a date is picked it gets a line of its own, and before
  // and after move to 3 and 4.
  auto pick = [&](int line) {
    ASSERT_EQ(_Driver->SelectLine("DateCombo", line), S_OK) << _Driver->GetLastError().ToUtf8();
    ASSERT_EQ(_Driver->PickCalendarDate(2024, 3, 15), S_OK) << _Driver->GetLastError().ToUtf8();
    ASSERT_EQ(_Driver->PressCalendar("OK"), S_OK) << _Driver->GetLastError().ToUtf8();
    ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK) << _Driver->GetLastError().ToUtf8();
  };
  pick(2);  // before, no date line yet
  pick(4);  // after, below the date line
  pick(3);  // before again: already added
  const std::string sep = Msg("Sep.Title");
  // An added value is the date together with its mode: before and after on one day are two
  // entries, and the third pick repeats the first and is dropped.
  EXPECT_EQ(TextOf("Edt_FilterEditor"), "< 03/15/24" + sep + "> 03/15/24");
  ZEMTime day;
  day.SetDate(2024, 3, 15);
  // A date is handed over as the seconds of that day's start, so the time is cleared before
  // comparing.
  day.SetTime(0, 0, 0);
  const std::string seconds = std::to_string(day.Gettime_t());
  Criteria c = Capture();
  EXPECT_EQ(c.values, Lines({seconds, seconds})) << "the shown date is one of the added ones";
  // Modes run beside the values: 1 is before, 2 is after, and a date taken as such, in a later
  // test, is 3.
  EXPECT_EQ(c.modes, std::vector<int>({1, 2}));
  EXPECT_EQ(c.exact, 0);
  // The history stores the seconds without the mode, so both values are the same entry. The second
  // update finds it as the only one and moves it to the front, which leaves a separator with
  // nothing behind it.
  EXPECT_EQ(Pref("Part.NoExtension;Created"), seconds + ";");
}

// A date editor without a date has no value, whatever mode its earlier choice left: neither
// Btn_Add nor the capture takes one, and nothing reaches the history.
TEST_F(Panel, ADateEditorWithoutDateHasNoValue) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"a new editor", [] {}},
      {"a day before, then the attribute chosen again",
       [&] {
         ASSERT_EQ(_Driver->SelectLine("DateCombo", 2), S_OK);
         ASSERT_EQ(_Driver->PickCalendarDate(2024, 3, 15), S_OK);
         ASSERT_EQ(_Driver->PressCalendar("OK"), S_OK);
         // Choosing the attribute again resets the editor: the day picked before must not survive,
         // even though nothing was added.
         ASSERT_EQ(_Driver->SelectLine("Attributes_Types", ZEMUnicodeString("Created")), S_OK);
       }},
      {"after, the calendar cancelled",
       [&] {
         ASSERT_EQ(_Driver->SelectLine("DateCombo", 3), S_OK);
         ASSERT_EQ(_Driver->PressCalendar("Cancel"), S_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new panel but in the same preference folder, so a value written by
    // an earlier case would be seen by the later ones.
    Build();
    ChoosePartAttribute("Created");
    ASSERT_EQ(ShownEditor(), "DateCombo");
    c.leave();
    // A new editor selects no line, so the button is not even enabled.
    if (_Driver->IsEnabled("Btn_Add")) {
      ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK) << _Driver->GetLastError().ToUtf8();
    }
    EXPECT_EQ(TextOf("Edt_FilterEditor"), "");
    Criteria criteria = Capture();
    EXPECT_EQ(criteria.values, Lines{});
    EXPECT_EQ(criteria.modes, std::vector<int>{});
    EXPECT_EQ(Pref("Part.NoExtension;Created"), std::nullopt);
  }
}

TEST_F(Panel, AddedDatesThenTheShownOneInOrderWithTheirModes) {
  Build();
  ChoosePartAttribute("Created");
  auto choose = [&](int line, int day) {
    ASSERT_EQ(_Driver->SelectLine("DateCombo", line), S_OK);
    ASSERT_EQ(_Driver->PickCalendarDate(2024, 5, day), S_OK);
    ASSERT_EQ(_Driver->PressCalendar("OK"), S_OK);
  };
  auto secondsOf = [](int day) {
    ZEMTime t;
    t.SetDate(2024, 5, day);
    t.SetTime(0, 0, 0);
    return std::to_string(t.Gettime_t());
  };
  choose(4, 1);  // another date
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  choose(4, 2);  // after
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  // Picked but not added: the capture takes it all the same, behind the two that were.
  choose(3, 3);  // before, shown only
  Criteria c = Capture();
  EXPECT_EQ(c.values, Lines({secondsOf(1), secondsOf(2), secondsOf(3)}));
  EXPECT_EQ(c.modes, std::vector<int>({3, 2, 1}));
  // Each value goes in front in turn, so the history runs opposite to the captured order: day 1,
  // then 2;1, then 3;2;1.
  EXPECT_EQ(Pref("Part.NoExtension;Created"),
            secondsOf(3) + ";" + secondsOf(2) + ";" + secondsOf(1));
}

TEST_F(Panel, FilterEditorShowsTheAddedValuesAndRemoveTakesTheLast) {
  Build();
  ChoosePartAttribute("Weight");
  TypeAndAdd("A");
  // An empty text can be added only because A is there already; with nothing added and nothing
  // typed, Btn_Add is disabled.
  TypeAndAdd("");
  TypeAndAdd("C");
  TypeAndAdd("A");  // already there
  const std::string sep = Msg("Sep.Title"), empty = Msg("EmptyString.Title");
  ASSERT_NE(sep, "");
  ASSERT_NE(empty, "");
  // The empty value is shown by a text of its own, as two separators in a row would be hard to
  // read, and the second A has changed nothing, not even the order.
  EXPECT_EQ(TextOf("Edt_FilterEditor"), "A" + sep + empty + sep + "C");
  EXPECT_EQ(_Driver->GetTooltip("Edt_FilterEditor").ToUtf8(), "A\r\n" + empty + "\r\nC");
  ASSERT_EQ(_Driver->Click("Btn_Remove"), S_OK);
  ASSERT_EQ(_Driver->Click("Btn_Remove"), S_OK);
  // Values leave in the reverse of the order they came: C first, then the empty one.
  EXPECT_EQ(TextOf("Edt_FilterEditor"), "A");
  EXPECT_EQ(_Driver->GetTooltip("Edt_FilterEditor").ToUtf8(), "A");
  // Choosing an attribute, the same one included, empties the added values.
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Weight"), S_OK);
  EXPECT_EQ(TextOf("Edt_FilterEditor"), "");
}

TEST_F(Panel, ButtonsFollowTheEditorTextAndTheAddedValues) {
  Build();
  ChoosePartAttribute("Weight");
  // The three states are read together because they follow one condition: there is a text in the
  // editor or at least one value has been added.
  auto states = [&] {
    return std::vector<int>{_Panel->GetButtonEnableFlag(0x80), _Driver->IsEnabled("Btn_Add"),
                            _Driver->IsEnabled("Btn_Remove")};
  };
  EXPECT_EQ(states(), std::vector<int>({0, 0, 0}));
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "1"), S_OK);
  // Btn_Remove is enabled by the typed text alone, before anything has been added.
  EXPECT_EQ(states(), std::vector<int>({1, 1, 1}));
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", ""), S_OK);
  EXPECT_EQ(states(), std::vector<int>({1, 1, 1})) << "one value added";
  ASSERT_EQ(_Driver->Click("Btn_Remove"), S_OK);
  // The last added value is gone and the editor is empty, so the condition fails and all three go
  // off together.
  EXPECT_EQ(states(), std::vector<int>({0, 0, 0}));
  // An enumeration line enables them too.
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Status"), S_OK);
  EXPECT_EQ(states(), std::vector<int>({0, 0, 0}));
  ASSERT_EQ(_Driver->SelectLine("EnumCombo", 1), S_OK);
  EXPECT_EQ(states(), std::vector<int>({1, 1, 1}));
}

// ---- Criteria capture and value history ------------------------------------------------------

TEST_F(Panel, FirstApplyWritesHistoryAndLastChoicesThatTheNextPanelRestores) {
  Build();
  Offer({"Assembly", "Part"});
  ASSERT_EQ(_Driver->SelectLine("Id_Types", "Part"), S_OK);
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Weight"), S_OK);
  // The text is typed but not added: the capture has to take what the editor shows.
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "abc"), S_OK);
  ASSERT_EQ(_Driver->Check("Chkbx_KeepSel", 1), S_OK);
  Criteria c = Capture();
  // The criterion is wrapped in stars to match anywhere in a value, while the history below keeps
  // the text as typed. Storing "*abc*" would offer the stars back to the user.
  EXPECT_EQ(c.values, Lines({"*abc*"}));
  EXPECT_EQ(c.type, Type("Part"));
  EXPECT_EQ(AttributeId(c.attribute), "weight");
  EXPECT_EQ(c.keep, 1);
  EXPECT_EQ(c.invert, 0);
  EXPECT_EQ(c.exact, 0);
  EXPECT_TRUE(c.modes.empty());
  EXPECT_EQ(Pref("Part.NoExtension;Weight"), "abc");
  EXPECT_EQ(Pref("adv_selected_type"), "Part");
  // Written although this panel has no extension row at all, so that a later panel with the row
  // finds a choice.
  EXPECT_EQ(Pref("adv_selected_ext"), "NoExtension");
  EXPECT_EQ(Pref("Part.NoExtension.adv_selected_attr"), "Weight");
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"abc"}));
  EXPECT_EQ(TextOf("AttrValue_Types"), "abc");

  // The second panel can now know the choices only from the file.
  ZEMSysPreferenceRepository::ReleaseAll();
  Build();
  Offer({"Assembly", "Part"});
  EXPECT_EQ(SelectedText("Id_Types"), "Part");
  EXPECT_EQ(SelectedText("Attributes_Types"), "Weight");
  EXPECT_EQ(TextOf("AttrValue_Types"), "abc");
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"abc"}));
}

TEST_F(Panel, HistoryUpdates) {
  struct Case {
    const char* before;  // null: nothing stored
    const char* value;
    const char* after;
  };
  // An update puts the value in front and drops its old place. "b;a" with a gives "a;b". In
  // "x;ab;a" the whole entry a is matched, and ab, which begins the same way, is left alone. An
  // only entry that is used again leaves its separator: "x" becomes "x;".
  const std::vector<Case> cases = {
      {nullptr, "a", "a"},
      {"a", "b", "b;a"},
      {"b;a", "a", "a;b"},
      {"1;2;3;4;5;6;7;8", "9", "9;1;2;3;4;5;6;7"},
      // The limit applies when the update met eight entries: here it met three.
      {"1;2;3;4;5;6;7;8;9;10", "3", "3;1;2;4;5;6;7;8;9;10"},
      {"1;2;3;4;5;6;7;8;9;10", "8", "8;1;2;3;4;5;6;7"},
      {"x;ab;a", "a", "a;x;ab"},
      {"x;ab;a", "x", "x;ab;a"},
      {"x", "x", "x;"},
  };
  Build();
  Offer({"Part"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before ? c.before : "(none)") + " + " + c.value);
    ZEMSysPreferenceRepository* repository =
        ZEMSysPreferenceRepository::GetPreferenceRepository("UNISelectUnder");
    // An empty text stands in for "nothing stored", because the key may still hold the result of
    // the case before.
    repository->WritePreference("Part.NoExtension;Weight",
                                ZEMUnicodeString(c.before ? c.before : ""));
    repository->SaveRepository(nullptr);
    ZEMSysPreferenceRepository::ReleaseAll();
    // Choosing the attribute again makes the panel load the history just written and empties the
    // values of the round before.
    ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Weight"), S_OK);
    ASSERT_EQ(_Driver->TypeText("AttrValue_Types", c.value), S_OK);
    Capture();
    EXPECT_EQ(Pref("Part.NoExtension;Weight"), c.after);
  }
  // 'x;' reads back as the single entry 'x'.
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Weight"), S_OK);
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"x"}));
}

// Another panel, in another process, applied after this one read the history: the capture
// puts its value in front of what the file holds then, not of what it read.
TEST_F(Panel, HistoryUpdatesWhatAnotherProcessSavedSince) {
  Store({{"Part.NoExtension;Weight", "old"}});
  Build();
  ChoosePartAttribute("Weight");
  ASSERT_EQ(LinesOf("AttrValue_Types"), Lines({"old"}));
  const std::string file = _PrefsDir + "/UNISelectUnder.prefs";
  // The file is changed behind the panel's back: parsed, altered and written without touching a
  // repository that the panel may hold in memory.
  ZEMSysPreferenceRepository::Entries theirs;
  ASSERT_EQ(ZEMSysPreferenceRepository::ParseFile(ReadFile(file), theirs),
            ZEMSysPreferenceRepository::ParseOk);
  theirs["Part.NoExtension;Weight"] = ZEMUnicodeString("theirs;old");
  WriteFile(file, ZEMSysPreferenceRepository::FormatFile(theirs));

  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "mine"), S_OK);
  Capture();
  // Built from what the panel had read, this would be "mine;old", and the other process's value
  // would be lost.
  EXPECT_EQ(Pref("Part.NoExtension;Weight"), "mine;theirs;old");
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"mine", "theirs", "old"}));
}

TEST_F(Panel, EightEntriesOfferedAgainAtMost) {
  Store({{"Part.NoExtension;Weight", "1;2;3;4;5;6;7;8"}});
  Build();
  ChoosePartAttribute("Weight");
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "9"), S_OK);
  Capture();
  // Eight were stored and 9 goes in front, so the oldest, 8, falls off both in the file and in the
  // lines.
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"9", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(Combo("AttrValue_Types")->GetMaxVisibleItems(), 8);
  EXPECT_EQ(TextOf("AttrValue_Types"), "9") << "the typed text is kept";
}

TEST_F(Panel, HelpValuesEnterAnEmptyHistoryInTheirOrder) {
  Build();
  ChoosePartAttribute("Name");
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "x"), S_OK);
  EXPECT_EQ(Capture().values, Lines({"*x*"}));
  // With nothing stored, the help values are written first and the typed one comes last. When a
  // history exists, as in the next test, a new value goes to the front instead.
  EXPECT_EQ(Pref("Part.NoExtension;Name"), "H1;H2;x");
}

TEST_F(Panel, AddedValuesThenTheTypedOneFrontOfTheHistory) {
  Store({{"Part.NoExtension;Weight", "old"}});
  Build();
  ChoosePartAttribute("Weight");
  TypeAndAdd("p");
  TypeAndAdd("q");
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "r"), S_OK);
  EXPECT_EQ(Capture().values, Lines({"*p*", "*q*", "*r*"}));
  // The values enter one after the other: old, p;old, q;p;old, r;q;p;old. The last one used ends
  // up first.
  EXPECT_EQ(Pref("Part.NoExtension;Weight"), "r;q;p;old");
  // The values stay for the next Apply; the typed one is not handed over twice.
  TypeAndAdd("r");
  EXPECT_EQ(Capture().values, Lines({"*p*", "*q*", "*r*"}));
}

TEST_F(Panel, WrappingLeavesPatternsAndEmptyValuesAlone) {
  Store({{"Part.NoExtension;Weight", "x;y"}});
  Build();
  ChoosePartAttribute("Weight");
  TypeAndAdd("a*");
  TypeAndAdd("");
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "b"), S_OK);
  // "a*" already holds a star and is the user's own pattern, and stars around an empty value would
  // match everything, so only b is wrapped.
  EXPECT_EQ(Capture().values, Lines({"a*", "", "*b*"}));
  // The empty value is kept out of the history: readers would see nothing behind it.
  EXPECT_EQ(Pref("Part.NoExtension;Weight"), "b;a*;x;y");
  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Weight"), S_OK);
  EXPECT_EQ(LinesOf("AttrValue_Types"), Lines({"b", "a*", "x", "y"}));
}

TEST_F(Panel, BooleansAndEnumerationsWriteNothing) {
  Build();
  ChoosePartAttribute("Flag");
  ASSERT_EQ(_Driver->SelectLine("EnumCombo", 0), S_OK);
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  ASSERT_EQ(_Driver->SelectLine("EnumCombo", 1), S_OK);
  // A boolean holds one value: adding False replaces True instead of joining it, as the capture
  // shows.
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  Criteria c = Capture();
  // The value handed over is the upper-case word, not the text of the line that was chosen.
  EXPECT_EQ(c.values, Lines({"FALSE"}));
  EXPECT_EQ(c.exact, 0);

  ASSERT_EQ(_Driver->SelectLine("Attributes_Types", "Status"), S_OK);
  ASSERT_EQ(_Driver->SelectLine("EnumCombo", "Work"), S_OK);
  ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
  ASSERT_EQ(_Driver->SelectLine("EnumCombo", "Released"), S_OK);
  // Work was added and Released is only selected; both are taken. exact is 1 for them, as the
  // values of an enumeration are compared whole and get no stars.
  c = Capture();
  EXPECT_EQ(c.values, Lines({"Work", "Released"}));
  EXPECT_EQ(c.exact, 1);
  // Not only the history is left out: neither capture has written the last chosen type.
  EXPECT_FALSE(Pref("adv_selected_type"));
  EXPECT_FALSE(Pref("Part.NoExtension;Status"));
  EXPECT_FALSE(Pref("Part.NoExtension;Flag"));
}

TEST_F(Panel, NothingToApplyLeavesTheButtonsDisabled) {
  Build();
  ChoosePartAttribute("Weight");
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "z"), S_OK);
  // Typed then erased: the state the command refuses with its message.
  ASSERT_EQ(_Driver->TypeText("AttrValue_Types", ""), S_OK);
  Criteria c = Capture();
  // The list is empty and no longer holds the "stale" that Capture put in, so GetCriteria clears
  // it even when there is nothing to give.
  EXPECT_TRUE(c.values.empty());
  EXPECT_EQ(_Panel->GetButtonEnableFlag(0x80), 0);
  EXPECT_FALSE(Pref("adv_selected_type"));
}

// ---- Result count and navigation -----------------------------------------------------------

class Navigation : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    Build();
    // No types are offered in these tests, so nothing else would show the panel.
    _Panel->SetVisibleFlag(1);
    // The nodes picked in these tests are children of Top, which is opened first so that the
    // driver can reach them.
    ASSERT_EQ(_Driver->Expand({"Top"}), S_OK) << _Driver->GetLastError().ToUtf8();
  }
  // The order of the labels becomes the order of the selection, and that is the order in which the
  // buttons step.
  void Select(const std::vector<const char*>& labels) {
    std::vector<Path> paths;
    for (const char* label : labels) paths.push_back({"Top", label});
    ASSERT_EQ(_Driver->Pick(paths), S_OK) << _Driver->GetLastError().ToUtf8();
  }
  Lines SelectionLabels() {
    Lines out;
    for (const Path& path : _Driver->GetSelection()) out.push_back(path.back().ToUtf8());
    return out;
  }
  // Gives "" when no node is marked, so a comparison with a label fails cleanly.
  std::string Marked() {
    Path marked = _Driver->GetMarkedNode();
    return marked.empty() ? "" : marked.back().ToUtf8();
  }
  Lines Centered() {
    Lines out;
    for (const Path& path : _Driver->GetCenteredNodes()) out.push_back(path.back().ToUtf8());
    return out;
  }
};

TEST_F(Navigation, StepsWrapAndLeaveTheSelectionAsItWas) {
  Select({"P1", "P2", "P3"});
  // 99 is far from the three picked, to show that the argument is ignored when there is a
  // selection to count.
  _Panel->ShowSelectedCount(99);
  EXPECT_EQ(TextOf("Id_Count"), CountText(3)) << "the live selection decides";
  EXPECT_EQ(TextOf("Id_Number"), "1");
  for (const char* name : {"Btn_First", "Btn_Previous", "Id_Number", "Btn_Next", "Btn_Last"})
    EXPECT_EQ(_Driver->IsEnabled(name), 1) << name;
  struct Step {
    const char* button;
    const char* position;
    const char* object;
  };
  const int changesBefore = (*_Host)->GetCSO()->GetChangeCount();
  // Position 1 is the start. Previous goes below it and wraps to 3, Next from 3 wraps to 1, and
  // First and Last jump from wherever the step before ended.
  for (const Step& step :
       {Step{"Btn_Previous", "3", "P3"}, Step{"Btn_Next", "1", "P1"}, Step{"Btn_Next", "2", "P2"},
        Step{"Btn_Last", "3", "P3"}, Step{"Btn_Next", "1", "P1"}, Step{"Btn_Last", "3", "P3"},
        Step{"Btn_First", "1", "P1"}}) {
    SCOPED_TRACE(step.button);
    ASSERT_EQ(_Driver->Click(step.button), S_OK) << _Driver->GetLastError().ToUtf8();
    EXPECT_EQ(TextOf("Id_Number"), step.position);
    EXPECT_EQ(Centered(), Lines({step.object}));
    EXPECT_EQ(Marked(), step.object);
    EXPECT_EQ(SelectionLabels(), Lines({"P1", "P2", "P3"}));
  }
  // The selection reads the same after each step, but it was changed and given back in between,
  // and the change count shows that.
  EXPECT_GT((*_Host)->GetCSO()->GetChangeCount(), changesBefore);
}

TEST_F(Navigation, NumberFieldWrapsOutOfRangeAndRefusesWhatIsOutside) {
  Select({"P1", "P2", "P3"});
  _Panel->ShowSelectedCount(3);
  ASSERT_EQ(_Driver->TypeText("Id_Number", "2"), S_OK);
  ASSERT_EQ(_Driver->PressReturn("Id_Number"), S_OK);
  EXPECT_EQ(Marked(), "P2");
  EXPECT_NE(_Driver->TypeText("Id_Number", "7"), S_OK) << "the validator keeps it out";
  // Texts set by program reach the wrapping rules.
  auto* number = Widget<ZEMVidCtlLineEditor>("Id_Number");
  // Calling the handler directly passes by the validator, which kept 7 out above. Below 1, as with
  // 0 or -2, the position becomes the last of three; 4 lies past the end and becomes the first.
  for (auto [text, position, object] : {std::tuple{"0", "3", "P3"}, std::tuple{"4", "1", "P1"},
                                        std::tuple{"-2", "3", "P3"}, std::tuple{"x", "3", "P3"}}) {
    SCOPED_TRACE(text);
    number->SetText(text);
    _Panel->OnNavigate(number, nullptr, nullptr);
    EXPECT_EQ(number->GetText().ToUtf8(), position);
    EXPECT_EQ(Marked(), object);
  }
}

TEST_F(Navigation, ApplySelectingNothingDisablesTheRow) {
  Select({"P1", "P2"});
  _Panel->ShowSelectedCount(2);
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  ASSERT_EQ(TextOf("Id_Number"), "2");
  (*_Host)->GetCSO()->Empty(1);
  // With nothing selected the whole row goes off, but the position text is left as it was, since
  // no step has changed it.
  _Panel->ShowSelectedCount(0);
  EXPECT_EQ(TextOf("Id_Count"), CountText(0));
  for (const char* name : {"Btn_First", "Btn_Previous", "Id_Number", "Btn_Next", "Btn_Last"})
    EXPECT_EQ(_Driver->IsEnabled(name), 0) << name;
  EXPECT_EQ(TextOf("Id_Number"), "2") << "keeps its text";
}

TEST_F(Navigation, SecondApplyStartsAgainAtOne) {
  Select({"P1", "P2", "P3"});
  _Panel->ShowSelectedCount(3);
  ASSERT_EQ(_Driver->Click("Btn_Last"), S_OK);
  Select({"P1", "P2", "P3", "P4"});
  _Panel->ShowSelectedCount(4);
  EXPECT_EQ(TextOf("Id_Number"), "1");
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  EXPECT_EQ(TextOf("Id_Number"), "2");
  EXPECT_EQ(Marked(), "P2");
  // The validator's upper end moves with the count; left at 3 it would refuse the fourth object.
  EXPECT_EQ(Widget<ZEMVidCtlLineEditor>("Id_Number")->GetValidator()->GetMaximum(), 4);
}

// The count follows the selection it counted: a pick made after it is what the panel counts
// and steps through; the steps themselves, which change the selection and give it back, are
// not followed.
TEST_F(Navigation, ALaterChangeOfTheSelectionIsCountedAndSteppedThrough) {
  Select({"P1", "P2"});
  // The panel starts to follow the selection with its first ShowSelectedCount; a pick before that
  // changes neither label nor buttons.
  EXPECT_EQ(TextOf("Id_Count"), CountText(0)) << "no count before the first one is shown";
  EXPECT_EQ(_Driver->IsEnabled("Btn_Next"), 0);
  Select({"P1", "P2", "P3", "P4"});
  _Panel->ShowSelectedCount(4);
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  ASSERT_EQ(TextOf("Id_Number"), "2") << "a step is not a change to follow";
  ASSERT_EQ(Marked(), "P2");

  // Picked in the opposite order on purpose: position 2 has to be P1, so stepping follows the
  // selection and not the tree.
  Select({"P3", "P1"});
  EXPECT_EQ(TextOf("Id_Count"), CountText(2));
  EXPECT_EQ(TextOf("Id_Number"), "1");
  EXPECT_EQ(Widget<ZEMVidCtlLineEditor>("Id_Number")->GetValidator()->GetMaximum(), 2);
  ASSERT_EQ(_Driver->Click("Btn_Last"), S_OK);
  EXPECT_EQ(TextOf("Id_Number"), "2");
  EXPECT_EQ(Centered(), Lines({"P1"}));
  EXPECT_EQ(Marked(), "P1");
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  EXPECT_EQ(Marked(), "P3") << "past the last: the first";
  EXPECT_EQ(SelectionLabels(), Lines({"P3", "P1"}));

  (*_Host)->GetCSO()->Empty(1);
  EXPECT_EQ(TextOf("Id_Count"), CountText(0));
  for (const char* name : {"Btn_First", "Btn_Previous", "Id_Number", "Btn_Next", "Btn_Last"})
    EXPECT_EQ(_Driver->IsEnabled(name), 0) << name;
}

// A count shown on another selection (the editor was replaced since): the position may lie
// beyond the selection stepped through.
TEST_F(Navigation, ShrunkenSelectionCentresOnTheWholeAndMarksNothing) {
  Select({"P1", "P2", "P3", "P4"});
  _Panel->ShowSelectedCount(4);
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  ASSERT_EQ(Marked(), "P2");
  // The optional argument receives how many times a node has been marked, which tells a second
  // marking of the same node from none.
  int marks = 0;
  _Driver->GetMarkedNode(&marks);
  (*_Host)->SetEditor(ZEMVar<ZEMFrmEditor>::Adopt(new ZEMFrmEditor));
  Select({"P3", "P1"});
  EXPECT_EQ(TextOf("Id_Count"), CountText(4)) << "the new selection was never counted";
  ASSERT_EQ(_Driver->Click("Btn_Last"), S_OK);
  EXPECT_EQ(TextOf("Id_Number"), "4");
  // Position 4 does not exist in a selection of two, so the view is centred on both objects. No
  // single one can be marked, and the mark on P2 stays from before.
  EXPECT_EQ(Centered(), Lines({"P3", "P1"}));
  int marksAfter = 0;
  EXPECT_EQ(Marked(), "P2");
  _Driver->GetMarkedNode(&marksAfter);
  EXPECT_EQ(marksAfter, marks) << "no node marked again";
  EXPECT_EQ(SelectionLabels(), Lines({"P3", "P1"}));
}

TEST_F(Navigation, WithoutEditorTheCountIsTheOnePassedAndNothingIsCentred) {
  (*_Host)->SetEditor(nullptr);
  _Panel->ShowSelectedCount(-5);
  // Without an editor there is no selection to count, so the argument decides, and its sign is
  // dropped: -5 shows as 5.
  EXPECT_EQ(TextOf("Id_Count"), CountText(5));
  EXPECT_EQ(TextOf("Id_Number"), "1");
  ASSERT_EQ(_Driver->Click("Btn_Previous"), S_OK);
  // Previous moves the position from 1 round to 5, but with nothing to centre on the step ends
  // before the field is updated.
  EXPECT_EQ(TextOf("Id_Number"), "1") << "keeps its text";
  EXPECT_TRUE(Centered().empty());
  // The position moved all the same: the next step from 5 wraps to 1.
  (*_Host)->SetEditor(ZEMVar<ZEMFrmEditor>::Adopt(new ZEMFrmEditor));
  Select({"P1", "P2", "P3", "P4"});
  ASSERT_EQ(_Driver->Click("Btn_Next"), S_OK);
  // Had the position stayed at 1 like the text, this step would have given 2.
  EXPECT_EQ(TextOf("Id_Number"), "1");
}

// ---- The sample structure ------------------------------------------------------------------

class Sample : public Panel {
 protected:
  const char* Structure() const override { return "../samples/bicycle.json"; }
};

// Every type, extension and attribute of the sample can be chosen, given a value, applied
// with the history written, and offered again.
TEST_F(Sample, EveryAttributeTakesAValueAndComesBack) {
  _Env.Set("UWP_SelectUnderOnExtension", "1");
  Build();
  ZEMListPtrZEMPLMType offered;
  for (const auto& type : _Session->GetDictionary()->Types()) offered.Append(type.get());
  _Panel->SetTypes(&offered);
  int captured = 0, remembered = 0;
  // The type lines stay the same through the run and are counted once. The extension lines are
  // counted anew for each type and the attribute lines for each extension, because choosing the
  // outer one refills the inner.
  const int typeLines = static_cast<int>(LinesOf("Id_Types").size());
  ASSERT_GT(typeLines, 10);
  for (int t = 0; t < typeLines; ++t) {
    ASSERT_EQ(_Driver->SelectLine("Id_Types", t), S_OK);
    const int extensionLines = static_cast<int>(LinesOf("Id_ExtensionTypes").size());
    for (int e = 0; e < extensionLines; ++e) {
      // A disabled combo has just its "no extension" line, already selected, so the round goes on
      // without touching it.
      if (_Driver->IsEnabled("Id_ExtensionTypes")) {
        ASSERT_EQ(_Driver->SelectLine("Id_ExtensionTypes", e), S_OK);
      }
      // A copy is taken, so the loop and its trace do not depend on the combo while values are
      // entered.
      const Lines attributes = LinesOf("Attributes_Types");
      for (int a = 0; a < static_cast<int>(attributes.size()); ++a) {
        SCOPED_TRACE(SelectedText("Id_Types") + " / " + SelectedText("Id_ExtensionTypes") + " / " +
                     attributes[a]);
        ASSERT_EQ(_Driver->SelectLine("Attributes_Types", a), S_OK);
        const std::string editor = ShownEditor();
        if (editor == "AttrValue_Types") {
          ASSERT_EQ(_Driver->TypeText("AttrValue_Types", "v"), S_OK);
        } else if (editor == "EnumCombo") {
          ASSERT_FALSE(LinesOf("EnumCombo").empty());
          ASSERT_EQ(_Driver->SelectLine("EnumCombo", 0), S_OK);
        } else {
          ASSERT_EQ(editor, "DateCombo");
          ASSERT_EQ(_Driver->SelectLine("DateCombo", 1), S_OK);  // today
        }
        // Add, remove, add: the value has to survive being taken out and put back, and the capture
        // below sees it as added and not only as typed.
        ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK) << _Driver->GetLastError().ToUtf8();
        ASSERT_EQ(_Driver->Click("Btn_Remove"), S_OK);
        ASSERT_EQ(_Driver->Click("Btn_Add"), S_OK);
        ASSERT_EQ(_Panel->GetButtonEnableFlag(0x80), 1);
        Criteria c = Capture();
        ASSERT_FALSE(c.values.empty());
        ++captured;
        if (editor == "AttrValue_Types") {
          ++remembered;
          EXPECT_EQ(c.values.front(), "*v*");
          // Choosing the attribute again drops the typed text and loads the lines from the stored
          // history, so finding "v" proves that it was written under this attribute's key.
          ASSERT_EQ(_Driver->SelectLine("Attributes_Types", a), S_OK);
          const Lines offered = LinesOf("AttrValue_Types");
          EXPECT_NE(std::find(offered.begin(), offered.end(), "v"), offered.end())
              << "offered again";
        }
      }
    }
  }
  // Lower bounds for the loops: a chooser that came up empty would skip its rounds without
  // failing, and these counts would show it.
  EXPECT_GT(captured, 40);
  EXPECT_GT(remembered, 20);
}

}  // namespace

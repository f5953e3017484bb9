// Whole uses of "Select Under" as a user plays them: the host loads the module library at run
// time, starts the command by its class name, and the automation driver picks tree nodes,
// chooses in the panel, applies and steps through the results, on the structure of
// tests/scenarios/data/structure.json:
//
//   Bike (expanded)
//     Frame (expanded; Assembly "Steel frame", Released, 2020-03-10, heavy)
//       Bolt.1 (Bolt, steel, tags a;b;c)   Nut.1 (Nut, brass)
//       Bracket (expanded; Assembly "steel bracket", 2020-02-15)
//         Bolt.2 (the same Bolt)   Washer.1 (lazy type: loaded by completion only)
//       Clamp (collapsed; Assembly "steel clamp") > Bolt.4
//     Wheel (collapsed; Assembly "Wheel", 2020-04-01) > Bolt.3
//     Tasks (Subtask, expanded) > Nut.2 (steel)    Vault (Data Vaults)
//     Docs (a folder instance of a Sheet)    Empty (expanded, no children)
//     Frame (link) -> Frame    Wheel (link) -> Wheel    Notes > Bolt note
//
// Every scenario runs on both repositories: the fixture read into the embedded one, and the
// same fixture imported into the test server and read from there.
//
// and, where a test says so, on tests/scenarios/data/filtered.json, whose only types below its
// root are filtered ones, or on tests/scenarios/data/hidden.json, made for what Apply cannot see:
//
//   Top (expanded)
//     Box (collapsed): Bolt 1, Washer 1 (lazy type), Link to Top (-> Top, expanded) > Bolt 2,
//                      Link to Bin (-> Bin, collapsed) > Bolt 3, Sealed bolt (not navigable),
//                      Bag (collapsed) > Bolt 4
//     Bin (collapsed) > Bolt 5
//     Shelf (expanded) > Bolt 6
//   Every occurrence has the name "steel"; the bolts are Bolt, the rest Part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "tests/command/ZEMSelectUnderTestHost.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/support/ZEMTestDatabase.h"
#include "tests/support/ZEMTestPostgres.h"
#include "tests/support/ZEMTestTempDir.h"

namespace {

using Path = std::vector<std::string>;
using Paths = std::vector<Path>;
constexpr const char* kPanel = "SelectUnder_MainPanel";

Paths Utf8(const std::vector<ZEMAutoDriver::LabelPath>& paths) {
  Paths out;
  for (const auto& p : paths) {
    Path labels;
    for (const auto& t : p) labels.push_back(t.ToUtf8());
    out.push_back(labels);
  }
  return out;
}

ZEMAutoDriver::LabelPath Labels(const Path& path) {
  ZEMAutoDriver::LabelPath out;
  for (const std::string& label : path) out.emplace_back(label.c_str());
  return out;
}

// Where the scenario's structure is read from.
enum class Store { Embedded, Server };

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Embedded ? "SQLite" : "PostgreSQL";
}

class SelectUnder : public ZEMLeakCheckedTest, public ::testing::WithParamInterface<Store> {
 protected:
  void SetUp() override {
    // Fresh preferences and UTC days for every scenario: nothing carries over.
    _pPrefs = std::make_unique<ZEMTestTempDir>("su-scenario");
    ASSERT_TRUE(_pPrefs->IsValid());
    _PrefsDir = _pPrefs->Path();
    setenv("SELECTUNDER_PREFS_DIR", _PrefsDir.c_str(), 1);
    setenv("TZ", "UTC", 1);
    unsetenv("IPD_SelectUnder_CompleteSession");
    ZEMUnicodeString message;
    ASSERT_EQ(ZEMModuleLoader::Load(ZEM_SELECTUNDER_MODULE_PATH, &message), S_OK) << message.ToUtf8();
    ZEMLeakCheckedTest::SetUp();
    _pHost = std::make_unique<ZEMSelectUnderTestHost>();
    OpenFixture("scenarios/data/structure.json");
    if (HasFatalFailure() || IsSkipped()) return;
    _pDriver = std::make_unique<ZEMAutoDriver>();
  }
  // Shows the fixture, read into memory or imported into the test server first.
  void OpenFixture(const char* fixture) {
    std::string error;
    if (GetParam() == Store::Embedded) {
      ASSERT_TRUE(_pHost->Open(fixture, error)) << error;
      return;
    }
    if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
    if (!_pDatabase) {
      const std::string server = ZEMTestPostgres::ServerUri(error);
      ASSERT_FALSE(server.empty()) << error;
      _pDatabase = std::make_unique<ZEMTestDatabase>(server);
      ASSERT_EQ(_pDatabase->Error(), "");
    }
    const std::string database = _pDatabase->Uri();
    ZEMPLMStructureFile::Options options;
    options.Structure = QString::fromStdString(ZEMTestPostgres::UniqueName("scenario"));
    ZEMUnicodeString why;
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(QString::fromStdString(ZEMSelectUnderTestHost::FixturePath(fixture)),
                                                  QString::fromStdString(database), options, why, nullptr))
        << why.ToUtf8();
    ASSERT_TRUE(_pHost->OpenFile(database, error, options.Structure)) << error;
  }
  void TearDown() override {
    _pDriver.reset();
    _pHost.reset();
    ZEMRecord::SetMain(nullptr);
    ZEMDelayedDestruction::Run();
    ZEMLeakCheckedTest::TearDown();
    _pDatabase.reset();
    if (_pPrefs && !_pPrefs->Remove()) ADD_FAILURE() << "cannot remove " << _PrefsDir;
  }

  // Shows another fixture instead of the bike.
  void Reopen(const char* fixture) {
    _pDriver.reset();
    _pHost.reset();
    _pHost = std::make_unique<ZEMSelectUnderTestHost>();
    OpenFixture(fixture);
    _pDriver = std::make_unique<ZEMAutoDriver>();
  }
  ZEMAutoDriver& D() { return *_pDriver; }
  ZEMHostContext& Host() { return _pHost->Host(); }
  ZEMStateCommand* Running() { return Host().GetEngine()->GetCurrentCommand(); }
  std::string StateName() {
    ZEMStateCommand* c = Running();
    return c && c->GetCurrentState() ? c->GetCurrentState()->GetName() : "<none>";
  }
  std::string Error() { return D().GetLastError().ToUtf8(); }

  void Start() { ASSERT_EQ(D().StartCommand("ZEMUNISelectUnderCmd"), S_OK) << Error(); }
  void Pick(const Paths& paths) {
    std::vector<ZEMAutoDriver::LabelPath> labels;
    for (const Path& p : paths) labels.push_back(Labels(p));
    ASSERT_EQ(D().Pick(labels), S_OK) << Error();
  }
  // Starts the command and picks; the pick is expected to be accepted.
  void StartOn(const Paths& paths) {
    Start();
    Pick(paths);
    ASSERT_EQ(StateName(), "Second");
  }
  void Choose(const char* type, const char* attribute) {
    ASSERT_EQ(D().SelectLine("Id_Types", ZEMUnicodeString(type)), S_OK) << Error();
    if (attribute) {
      ASSERT_EQ(D().SelectLine("Attributes_Types", ZEMUnicodeString(attribute)), S_OK) << Error();
    }
  }
  void ChooseTreeNodeLine() {
    std::vector<ZEMUnicodeString> lines = D().GetLines("Id_Types");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(D().SelectLine("Id_Types", static_cast<int>(lines.size()) - 1), S_OK) << Error();
  }
  void Type(const char* value) { ASSERT_EQ(D().TypeText("AttrValue_Types", value), S_OK) << Error(); }
  void Apply() { ASSERT_EQ(D().ClickDialogButton(kPanel, ZEMVidFraDialog::Apply), S_OK) << Error(); }
  Paths Selection() { return Utf8(D().GetSelection()); }
  std::vector<std::string> Lines(const char* widget) {
    std::vector<std::string> out;
    for (const auto& line : D().GetLines(widget)) out.push_back(line.ToUtf8());
    return out;
  }
  std::string Count() { return D().GetText("Id_Count").ToUtf8(); }
  // The selected path at `position` (from 1), as the objects' labels from the top.
  std::vector<std::string> SelectedPathLabels(int position) {
    std::vector<std::string> labels;
    auto path = ZEMQueryVar<ZEMPathElement>(Host().GetCSO()->GetElement(position));
    for (int i = 0; path && i < path->GetSize(); ++i) labels.push_back(ZEMSelectUnderTestHost::Label((*path)[i]));
    return labels;
  }

  std::unique_ptr<ZEMSelectUnderTestHost> _pHost;
  std::unique_ptr<ZEMAutoDriver> _pDriver;
  std::unique_ptr<ZEMTestDatabase> _pDatabase;  // the server's variant: a database of its own
  std::unique_ptr<ZEMTestTempDir> _pPrefs;
  std::string _PrefsDir;
};

TEST_P(SelectUnder, PickChooseApplyStepAndReject) {
  Start();
  EXPECT_EQ(StateName(), "First");
  EXPECT_EQ(D().IsVisible("Id_Types"), -1) << "the panel is built hidden";
  Pick({{"Bike"}});
  ASSERT_EQ(StateName(), "Second");
  EXPECT_EQ(D().IsVisible("Id_Types"), 1);
  EXPECT_EQ(Selection(), (Paths{{"Bike"}})) << "the pick is the selection";
  Choose("Assembly", "Name");
  Type("steel");
  Apply();
  // A match below a match comes after it; the collapsed Clamp is tested, the collapsed
  // Wheel too (no match); the picked node itself is not added.
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame"}, {"Bike", "Frame", "Bracket"}, {"Bike", "Frame", "Clamp"}}));
  EXPECT_EQ(Count(), "Objects selected: 3");
  EXPECT_EQ(StateName(), "Second");
  // The document stands once on top of every selected path, whatever its depth.
  EXPECT_EQ(SelectedPathLabels(1), (std::vector<std::string>{"Test bike", "Bike", "Frame"}));
  EXPECT_EQ(SelectedPathLabels(2), (std::vector<std::string>{"Test bike", "Bike", "Frame", "Bracket"}));

  ASSERT_EQ(D().Click("Btn_Next"), S_OK) << Error();
  EXPECT_EQ(Utf8({D().GetMarkedNode()}), (Paths{{"Bike", "Frame", "Bracket"}}));
  EXPECT_EQ(Selection().size(), 3u) << "stepping leaves the selection as Apply made it";

  ASSERT_EQ(D().ClickDialogButton(kPanel, ZEMVidFraDialog::Reject), S_OK) << Error();
  EXPECT_EQ(Running(), nullptr);
  EXPECT_EQ(D().IsVisible("Id_Types"), -1);
  EXPECT_EQ(Selection().size(), 3u);
}

TEST_P(SelectUnder, TheLabelRuleEntersExpandedNodesOnly) {
  StartOn({{"Bike"}});
  ChooseTreeNodeLine();
  Type("bolt*");
  Apply();
  // Bolt.3 (under the collapsed Wheel), Bolt.4 (under the collapsed Clamp) and the plain
  // node under the collapsed Notes are never reached.
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bolt.1"}, {"Bike", "Frame", "Bracket", "Bolt.2"}}));
  ASSERT_EQ(D().Check("Chkbx_Invert", 1), S_OK);
  Type("*");
  Apply();
  EXPECT_EQ(Selection(), Paths{}) << "every node has a label";
  EXPECT_EQ(Count(), "Objects selected: 0");
}

TEST_P(SelectUnder, FilteredTypesAreNotOfferedButTheirChildrenAre) {
  StartOn({{"Bike"}});
  std::vector<std::string> lines = Lines("Id_Types");
  auto has = [&](const char* name) { return std::find(lines.begin(), lines.end(), name) != lines.end(); };
  EXPECT_TRUE(has("Sheet")) << "the folder instance's reference is offered";
  EXPECT_TRUE(has("Nut")) << "the child of the subtask is offered";
  EXPECT_TRUE(has("Part")) << "the non-abstract supertype";
  for (const char* hidden : {"Subtask", "Data Vaults", "Folder", "Washer"}) EXPECT_FALSE(has(hidden)) << hidden;
}

TEST_P(SelectUnder, TwoRootsGiveTheCommandTitleOneRootItsLabel) {
  StartOn({{"Bike", "Frame"}});
  ZEMVidFraWindow* panel = ZEMVidFraWindow::FindShownWindow(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetTitle().ToUtf8(), "Select Under: Frame");
  ASSERT_EQ(D().ClickDialogButton(kPanel, ZEMVidFraDialog::Reject), S_OK);
  Host().GetCSO()->Empty(1);  // else the next command takes the selection as its pick
  StartOn({{"Bike", "Frame"}, {"Bike", "Tasks"}});
  panel = ZEMVidFraWindow::FindShownWindow(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetTitle().ToUtf8(), "Select Under");
  // Both roots are walked, in the order picked; the roots themselves are not added.
  Choose("Part", "Material");
  Type("steel");
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bolt.1"},
                               {"Bike", "Frame", "Bracket", "Bolt.2"},
                               {"Bike", "Frame", "Bracket", "Washer.1"},
                               {"Bike", "Tasks", "Nut.2"}}));
}

TEST_P(SelectUnder, ACollapsedPickIsRefusedAndEndsTheCommand) {
  Start();
  Pick({{"Bike", "Wheel"}});
  ASSERT_EQ(D().GetMessages().size(), 1u);
  EXPECT_EQ(D().GetMessages()[0].name, "SelectUnder_Info");
  EXPECT_EQ(D().GetMessages()[0].title.ToUtf8(), "Select Under");
  EXPECT_EQ(D().GetMessages()[0].text.ToUtf8().rfind("No children to search", 0), 0u);
  EXPECT_EQ(Running(), nullptr) << "without a recorder a refused pick ends the command";
  EXPECT_EQ(D().IsVisible("Id_Types"), -1);
}

TEST_P(SelectUnder, APickWithoutChildrenIsRefused) {
  Start();
  Pick({{"Bike", "Empty"}});
  ASSERT_EQ(D().GetMessages().size(), 1u);
  EXPECT_EQ(D().GetMessages()[0].name, "SelectUnder_Info");
  EXPECT_EQ(Running(), nullptr);
  // The roots had been kept: the selection holds the pick.
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Empty"}}));
}

TEST_P(SelectUnder, ReplayWithLevelZeroWaitsInFirstAfterARefusal) {
  std::string path = _PrefsDir + "/level0.surec";
  {
    std::ofstream out(path);
    out << ZEMRecord::Header << "\nlevel \"SelectUnder_ExitOnNotExpandedNode\" 0\nend\n";
  }
  ZEMUnicodeString error;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  ASSERT_TRUE(record) << error.ToUtf8();
  ZEMRecord::Entry entry;
  EXPECT_EQ(record->ReadNext(entry), ZEMRecord::Ended);  // takes the level in
  ZEMRecord::SetMain(record);
  Start();
  Pick({{"Bike", "Wheel"}});
  EXPECT_EQ(D().GetMessages().size(), 1u);
  EXPECT_EQ(StateName(), "First") << "the refused pick leaves the command waiting";
  Pick({{"Bike", "Frame"}});
  EXPECT_EQ(StateName(), "Second");
  EXPECT_EQ(D().IsVisible("Id_Types"), 1);
  ZEMRecord::SetMain(nullptr);
}

TEST_P(SelectUnder, CaptureWritesLevelOneAndARefusalEnds) {
  std::string path = _PrefsDir + "/capture.surec";
  ZEMUnicodeString error;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error));
  ASSERT_TRUE(record) << error.ToUtf8();
  ZEMRecord::SetMain(record);
  Start();
  int level = -1;
  EXPECT_EQ(record->GetSoftwareRecordLevel("SelectUnder_ExitOnNotExpandedNode", level), S_OK);
  EXPECT_EQ(level, 1);
  Pick({{"Bike", "Wheel"}});
  EXPECT_EQ(Running(), nullptr);
  ZEMRecord::SetMain(nullptr);
}

// Neither pick leaves anything to choose in the panel: each is refused with the message, as
// a pick without children is, and the command does not wait with its panel hidden.
TEST_P(SelectUnder, APickWithNothingToOfferIsRefused) {
  struct Case {
    const char* what;
    const char* fixture;  // null: the bike
    Path pick;
  } cases[] = {
      {"a node that is no occurrence", nullptr, {"Bike", "Notes"}},
      {"an occurrence with only filtered types below it",
       "scenarios/data/filtered.json",
       {"Store"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fixture) Reopen(c.fixture);
    D().ClearMessages();
    Start();
    Pick({c.pick});
    EXPECT_EQ(D().GetMessages().size(), 1u);
    if (!D().GetMessages().empty()) {
      EXPECT_EQ(D().GetMessages()[0].name, "SelectUnder_Info");
    }
    EXPECT_EQ(Running(), nullptr) << "without a recorder a refused pick ends the command";
    EXPECT_EQ(D().IsVisible("Id_Types"), -1);
  }
}

TEST_P(SelectUnder, ApplyRunsAtEveryClickAndKeepsTheState) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Name");
  Type("steel");
  for (int i = 0; i < 3; ++i) {
    Apply();
    EXPECT_EQ(StateName(), "Second");
    EXPECT_EQ(Selection().size(), 3u) << "click " << i;
  }
}

TEST_P(SelectUnder, ClosingThePanelOrEscapeEndsTheCommand) {
  StartOn({{"Bike"}});
  ASSERT_EQ(D().CloseWindow(kPanel), S_OK) << Error();
  EXPECT_EQ(Running(), nullptr);
  EXPECT_EQ(D().IsVisible("Id_Types"), -1);
  StartOn({{"Bike"}});
  ASSERT_EQ(D().PressEscape(kPanel), S_OK) << Error();
  EXPECT_EQ(Running(), nullptr);
}

TEST_P(SelectUnder, KeepSelectionAddsToThePickAndEarlierMatchesOnce) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Name");
  Type("bracket");
  ASSERT_EQ(D().Check("Chkbx_KeepSel", 1), S_OK);
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike"}, {"Bike", "Frame", "Bracket"}}));
  Type("frame");
  Apply();
  Apply();  // the same matches again: each path is held once
  EXPECT_EQ(Selection(), (Paths{{"Bike"}, {"Bike", "Frame", "Bracket"}, {"Bike", "Frame"}}));
  EXPECT_EQ(Count(), "Objects selected: 3");
  ASSERT_EQ(D().Check("Chkbx_KeepSel", 0), S_OK);
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame"}}));
  EXPECT_EQ(Count(), "Objects selected: 1");
}

TEST_P(SelectUnder, CompletionIsAskedOncePerTypeAndNeverForTheTreeNodeLine) {
  ZEMPLMSession* session = _pHost->Session();
  StartOn({{"Bike"}});
  Choose("Part", "Material");
  Type("steel");
  Apply();
  // The completion of Part loaded the washer of its derived lazy type; the walk found it.
  EXPECT_EQ(session->GetCompletionCount("Part"), 1);
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bolt.1"},
                               {"Bike", "Frame", "Bracket", "Bolt.2"},
                               {"Bike", "Frame", "Bracket", "Washer.1"},
                               {"Bike", "Tasks", "Nut.2"}}));
  Apply();
  EXPECT_EQ(session->GetCompletionCount("Part"), 1);
  Choose("Bolt", "Material");
  Type("steel");
  Apply();
  EXPECT_EQ(session->GetCompletionCount("Bolt"), 1);
  ChooseTreeNodeLine();
  Type("*");
  Apply();
  EXPECT_EQ(session->GetCompletionCount(), 2);
  EXPECT_EQ(session->GetCompletionCount("TreeNode"), 0);
}

TEST_P(SelectUnder, CompletionOffWhenTheVariableIsDefinedEvenEmpty) {
  setenv("IPD_SelectUnder_CompleteSession", "", 1);
  StartOn({{"Bike"}});
  Choose("Part", "Material");
  Type("steel");
  Apply();
  unsetenv("IPD_SelectUnder_CompleteSession");
  EXPECT_EQ(_pHost->Session()->GetCompletionCount(), 0);
  EXPECT_EQ(Selection().size(), 3u) << "no washer without completion";
}

TEST_P(SelectUnder, AFakeIdentifierStandsBelowItsExpandedObject) {
  StartOn({{"Bike"}});
  ChooseTreeNodeLine();
  Type("*(link)");
  Apply();
  // The link to the collapsed Wheel is not usable: neither tested nor entered.
  ASSERT_EQ(Host().GetCSO()->GetSize(), 1);
  EXPECT_EQ(SelectedPathLabels(1), (std::vector<std::string>{"Test bike", "Bike", "Frame", "Frame (link)"}));
}

TEST_P(SelectUnder, EnumerationBooleanAndExactMultiValues) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Status");
  ASSERT_EQ(D().SelectLine("EnumCombo", ZEMUnicodeString("Released")), S_OK) << Error();
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame"}}));
  Choose("Assembly", "Heavy");
  ASSERT_EQ(D().SelectLine("EnumCombo", 0), S_OK) << Error();
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame"}}));
  Choose("Bolt", "Tags");
  ASSERT_EQ(D().SelectLine("EnumCombo", ZEMUnicodeString("B")), S_OK) << Error();
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bolt.1"}, {"Bike", "Frame", "Bracket", "Bolt.2"}}));
}

TEST_P(SelectUnder, DatesBeforeADayAndInverted) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Modified");
  std::vector<std::string> lines = Lines("DateCombo");
  auto before = std::find(lines.begin(), lines.end(), "Before a date...");
  ASSERT_NE(before, lines.end());
  ASSERT_EQ(D().SelectLine("DateCombo", static_cast<int>(before - lines.begin())), S_OK) << Error();
  ASSERT_EQ(D().PickCalendarDate(2020, 3, 1), S_OK) << Error();
  ASSERT_EQ(D().PressCalendar("OK"), S_OK) << Error();
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bracket"}}));
  ASSERT_EQ(D().Check("Chkbx_Invert", 1), S_OK);
  Apply();
  // Not before the day: Frame and the collapsed (tested) Wheel; objects without a date never.
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame"}, {"Bike", "Wheel"}}));
}

// Choosing the date attribute again clears its editor: the day and its mode are gone, so
// Apply has no value to match and says so, and the selection stays as it was.
TEST_P(SelectUnder, ADateAttributeChosenAgainLeavesNothingToApply) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Modified");
  ASSERT_EQ(D().SelectLine("DateCombo", 2), S_OK) << Error();  // before a date
  ASSERT_EQ(D().PickCalendarDate(2020, 3, 1), S_OK) << Error();
  ASSERT_EQ(D().PressCalendar("OK"), S_OK) << Error();
  Choose("Assembly", "Modified");
  Apply();
  ASSERT_EQ(D().GetMessages().size(), 1u);
  EXPECT_EQ(D().GetMessages()[0].name, "SelectUnder_NoAttrValue");
  EXPECT_EQ(Selection(), (Paths{{"Bike"}}));
  EXPECT_EQ(StateName(), "Second");
}

TEST_P(SelectUnder, NoMatchEmptiesTheSelection) {
  StartOn({{"Bike"}});
  Choose("Assembly", "Name");
  Type("titanium");
  Apply();
  EXPECT_EQ(Selection(), Paths{});
  EXPECT_EQ(Count(), "Objects selected: 0");
}

TEST_P(SelectUnder, ANewCommandTakesTheCurrentSelectionAsItsPick) {
  StartOn({{"Bike", "Frame"}});
  ZEMBaseUnknown_WR first(Running());
  Start();  // interrupts the first one, which goes away
  ZEMDelayedDestruction::Run();
  EXPECT_TRUE(first.IsGone());
  // The selection [Bike, Frame] was offered to the node agent of the new command.
  EXPECT_EQ(StateName(), "Second");
  ZEMVidFraWindow* panel = ZEMVidFraWindow::FindShownWindow(kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetTitle().ToUtf8(), "Select Under: Frame");
  Choose("Assembly", "Name");
  Type("steel");
  Apply();
  EXPECT_EQ(Selection(), (Paths{{"Bike", "Frame", "Bracket"}, {"Bike", "Frame", "Clamp"}}));
}

// What Apply did not see below the collapsed nodes, told beside what it selected: which
// nodes count, and under which collapsed node, for each rule that decides it.
TEST_P(SelectUnder, HiddenMatchesAreCountedUnderTheCollapsedNodesTheTreeShows) {
  using Branches = std::vector<std::pair<Path, int>>;
  struct Case {
    const char* what;
    Paths picks;
    const char* type;  // null: the label rule
    const char* value;
    bool invert;
    const char* before;  // a label Apply selects first with Box expanded, kept afterwards
    Paths selected;
    Branches hidden;
  };
  const Case cases[] = {
      {"labels: the link to an expanded node is walked, the one to a collapsed node is not; the lazy "
       "washer is not loaded, the node without navigation has no label",
       {{"Top"}}, nullptr, "bolt*", false, nullptr,
       {{"Top", "Shelf", "Bolt 6"}},
       {{{"Top", "Box"}, 3}, {{"Top", "Bin"}, 1}}},
      {"a type: the node without navigation is an occurrence of it", {{"Top"}}, "Bolt", "steel", false, nullptr,
       {{"Top", "Shelf", "Bolt 6"}},
       {{{"Top", "Box"}, 4}, {{"Top", "Bin"}, 1}}},
      {"the supertype: its completion brings the lazy washer in, below a collapsed node too", {{"Top"}}, "Part",
       "steel", false, nullptr,
       {{"Top", "Box"}, {"Top", "Bin"}, {"Top", "Shelf"}, {"Top", "Shelf", "Bolt 6"}},
       {{{"Top", "Box"}, 6}, {{"Top", "Bin"}, 1}}},
      {"inverted labels: the links and the bag; the node without a label never matches", {{"Top"}}, nullptr,
       "bolt*", true, nullptr,
       {{"Top", "Box"}, {"Top", "Bin"}, {"Top", "Shelf"}},
       {{{"Top", "Box"}, 2}}},
      {"keeping the selection: a kept match below a collapsed node is selected, not hidden", {{"Top"}}, nullptr,
       "bolt*", false, "bolt 1",
       {{"Top", "Box", "Bolt 1"}, {"Top", "Shelf", "Bolt 6"}},
       {{{"Top", "Box"}, 2}, {{"Top", "Bin"}, 1}}},
      {"two picked nodes, one below the other: each hidden match once", {{"Top"}, {"Top", "Shelf"}}, nullptr,
       "bolt*", false, nullptr,
       {{"Top", "Shelf", "Bolt 6"}},
       {{{"Top", "Box"}, 3}, {{"Top", "Bin"}, 1}}},
      {"nothing hidden", {{"Top", "Shelf"}}, nullptr, "bolt*", false, nullptr, {{"Top", "Shelf", "Bolt 6"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen("scenarios/data/hidden.json");
    ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
    StartOn(c.picks);
    if (c.type)
      Choose(c.type, "Name");
    else
      ChooseTreeNodeLine();
    if (c.before) {
      ASSERT_EQ(D().Expand(Labels({"Top", "Box"})), S_OK) << Error();
      Type(c.before);
      Apply();
      ASSERT_EQ(D().Collapse(Labels({"Top", "Box"})), S_OK) << Error();
      ASSERT_EQ(D().Check("Chkbx_KeepSel", 1), S_OK);
    }
    ASSERT_EQ(D().Check("Chkbx_Invert", c.invert ? 1 : 0), S_OK);
    Type(c.value);
    Apply();
    Paths selected = Selection();
    std::sort(selected.begin(), selected.end());
    Paths expected = c.selected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);

    ASSERT_TRUE(report->HasReport());
    EXPECT_EQ(report->GetSelectedCount(), static_cast<int>(c.selected.size()));
    Branches reported;
    int total = 0;
    for (int i = 1; i <= report->GetBranchCount(); ++i) {
      Path labels;
      const ZEMPathElement* path = report->GetBranch(i)->Path;
      for (int e = 0; e < path->GetSize(); ++e) labels.push_back(ZEMSelectUnderTestHost::Label((*path)[e]));
      reported.emplace_back(labels, report->GetBranch(i)->Hidden);
      total += report->GetBranch(i)->Hidden;
    }
    EXPECT_EQ(reported, c.hidden);
    EXPECT_EQ(report->GetHiddenCount(), total);
    const std::string count = "Objects selected: " + std::to_string(c.selected.size());
    if (c.hidden.empty())
      EXPECT_EQ(Count(), count);
    else
      EXPECT_EQ(Count(), count + " \u00b7 " + std::to_string(total) + " more under " +
                             std::to_string(c.hidden.size()) +
                             (c.hidden.size() == 1 ? " collapsed node" : " collapsed nodes"));
  }
  // The search ends: its report goes with it.
  ASSERT_EQ(D().ClickDialogButton(kPanel, ZEMVidFraDialog::Reject), S_OK) << Error();
  EXPECT_FALSE(Host().GetEditor()->GetSearchReport()->HasReport());
}

// Reveal (the panel's button) expands the nodes from each collapsed node down to its hidden
// matches, nothing else, and the search runs again: what was hidden is selected and nothing
// is hidden any more.
TEST_P(SelectUnder, RevealExpandsTheBranchesOfTheHiddenMatchesAndAppliesAgain) {
  Reopen("scenarios/data/hidden.json");
  StartOn({{"Top"}});
  ChooseTreeNodeLine();
  Type("bolt 4");
  Apply();
  ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
  ASSERT_EQ(report->GetHiddenCount(), 1);
  EXPECT_EQ(Count(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node");
  ASSERT_EQ(D().IsVisible("Btn_Reveal"), 1);
  EXPECT_EQ(D().GetText("Btn_Reveal").ToUtf8(), "Expand and select 1 more");
  ASSERT_EQ(D().Click("Btn_Reveal"), S_OK) << Error();
  EXPECT_EQ(Selection(), (Paths{{"Top", "Box", "Bag", "Bolt 4"}}));
  EXPECT_EQ(report->GetHiddenCount(), 0);
  EXPECT_EQ(Count(), "Objects selected: 1");
  EXPECT_NE(D().IsVisible("Btn_Reveal"), 1) << "nothing left to reveal";
  auto expanded = [&](const Path& path) {
    ZEMBaseUnknown_var node = _pHost->Node(Path(path.begin() + 1, path.end()));
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(Host().GetNavigController()->GetAssociatedElements(node));
    return shown && shown->Size() && ZEMQueryVar<ZEMIGraphNode>((*shown)[1])->IsExpanded();
  };
  EXPECT_TRUE(expanded({"Top", "Box"}));
  EXPECT_TRUE(expanded({"Top", "Box", "Bag"}));
  EXPECT_FALSE(expanded({"Top", "Bin"})) << "nothing hidden there";
  EXPECT_FALSE(expanded({"Top", "Box", "Link to Top"})) << "not on the way";
  // Nothing more to reveal.
  EXPECT_EQ(report->Reveal(Host().GetNavigController()), S_FALSE);

  // What the user selects in the tree afterwards is counted alone: the hidden matches were
  // Apply's.
  Type("bolt 5");
  Apply();
  ASSERT_EQ(Count(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node");
  Pick({{"Top", "Shelf"}});
  EXPECT_EQ(Count(), "Objects selected: 1 \u00b7 out of date");
  EXPECT_NE(D().IsVisible("Btn_Reveal"), 1);
}

// The count before Apply is a dry run of Apply: asked at each change of the criteria, counted
// once the user pauses, it tells what Apply then selects and hides, on each structure where
// the walk decides something, and selects, marks and remembers nothing itself.
TEST_P(SelectUnder, TheCountBeforeApplyIsWhatApplyThenSelectsAndHides) {
  struct Case {
    const char* what;
    Paths picks;
    const char* type;  // null: the label rule
    const char* value;
    bool invert;
    bool keep;  // keep the selection of a first Apply of "bolt 1" with Box expanded
    bool complete;  // false: Apply completes the session first and may select more
  };
  const Case cases[] = {
      {"labels: links to expanded and collapsed nodes, a node without navigation", {{"Top"}}, nullptr, "bolt*",
       false, false, true},
      {"a type: the node without navigation is an occurrence of it", {{"Top"}}, "Bolt", "steel", false, false, true},
      {"a supertype with a lazy type below it, not completed yet", {{"Top"}}, "Part", "steel", false, false, false},
      {"inverted labels", {{"Top"}}, nullptr, "bolt*", true, false, true},
      {"keeping the selection", {{"Top"}}, nullptr, "bolt*", false, true, true},
      {"two picked nodes, one below the other", {{"Top"}, {"Top", "Shelf"}}, nullptr, "bolt*", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen("scenarios/data/hidden.json");
    ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
    StartOn(c.picks);
    if (c.type)
      Choose(c.type, "Name");
    else
      ChooseTreeNodeLine();
    if (c.keep) {
      ASSERT_EQ(D().Expand(Labels({"Top", "Box"})), S_OK) << Error();
      Type("bolt 1");
      Apply();
      ASSERT_EQ(D().Collapse(Labels({"Top", "Box"})), S_OK) << Error();
      ASSERT_EQ(D().Check("Chkbx_KeepSel", 1), S_OK);
    }
    ASSERT_EQ(D().Check("Chkbx_Invert", c.invert ? 1 : 0), S_OK);
    const Paths before = Selection();
    const int completions = _pHost->Session()->GetCompletionCount();
    Type(c.value);
    EXPECT_TRUE(report->IsPreviewPending()) << "counted once the typing pauses, not inside it";
    EXPECT_EQ(D().GetText("Id_Preview").ToUtf8(), "Apply would select \u2026");
    EXPECT_EQ(D().Wait(), 1);
    ASSERT_TRUE(report->HasPreview());
    const ZEMFrmSearchReport::Preview preview = report->GetPreview();
    EXPECT_EQ(preview.Complete, c.complete);
    EXPECT_EQ(Selection(), before) << "a count selects nothing";
    EXPECT_TRUE(D().GetMarkedNode().empty()) << "a count marks nothing";
    EXPECT_EQ(_pHost->Session()->GetCompletionCount(), completions) << "a count loads nothing";
    const std::string shown = std::string(c.complete ? "Apply would select " : "Apply would select at least ") +
                              std::to_string(preview.Selected) +
                              (preview.Hidden ? " \u00b7 " + std::to_string(preview.Hidden) + " more hidden" : "");
    EXPECT_EQ(D().GetText("Id_Preview").ToUtf8(), shown);

    Apply();
    ASSERT_TRUE(report->HasReport());
    if (c.complete) {
      EXPECT_EQ(preview.Selected, report->GetSelectedCount());
      EXPECT_EQ(preview.Hidden, report->GetHiddenCount());
      EXPECT_EQ(preview.Branches, report->GetBranchCount());
    } else {
      EXPECT_LE(preview.Selected, report->GetSelectedCount());
      EXPECT_LT(preview.Selected + preview.Hidden, report->GetSelectedCount() + report->GetHiddenCount())
          << "the completion brings more in";
    }
    EXPECT_FALSE(report->HasPreview()) << "Apply's own count takes its place";
  }
}

// The tool asks for the count now and lets the dry run complete the session as Apply would:
// the count is then Apply's, still without selecting.
TEST_P(SelectUnder, ACountThatMayCompleteIsApplysCountForALazyType) {
  Reopen("scenarios/data/hidden.json");
  ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
  StartOn({{"Top"}});
  Choose("Part", "Name");
  Type("steel");
  report->RunPreview(true);
  EXPECT_FALSE(report->IsPreviewPending());
  ASSERT_TRUE(report->HasPreview());
  const ZEMFrmSearchReport::Preview preview = report->GetPreview();
  EXPECT_TRUE(preview.Complete);
  EXPECT_EQ(Selection(), (Paths{{"Top"}})) << "only the pick is selected";
  Apply();
  EXPECT_EQ(preview.Selected, report->GetSelectedCount());
  EXPECT_EQ(preview.Hidden, report->GetHiddenCount());
}

// Each change of the criteria restarts the delay: typing, choosing, checking count once.
// A dry run writes no value history.
TEST_P(SelectUnder, ChangesOfTheCriteriaAreCountedOnceTheyPause) {
  Reopen("scenarios/data/hidden.json");
  ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
  StartOn({{"Top"}});
  EXPECT_EQ(D().Wait(), 1) << "the panel's first fill asks once";
  ChooseTreeNodeLine();
  Type("bolt");
  Type("bolt*");
  ASSERT_EQ(D().Check("Chkbx_Invert", 1), S_OK);
  ASSERT_EQ(D().Check("Chkbx_KeepSel", 1), S_OK);
  EXPECT_TRUE(report->IsPreviewPending());
  EXPECT_EQ(D().Wait(), 1);
  EXPECT_EQ(D().Wait(), 0) << "nothing left to count";
  const int inverted = report->GetPreview().Selected;
  ASSERT_EQ(D().Check("Chkbx_Invert", 0), S_OK);
  EXPECT_EQ(D().Wait(), 1);
  EXPECT_NE(report->GetPreview().Selected, inverted) << "the count follows the check box";
  // No Apply ran: the value editor offers no remembered value.
  ChooseTreeNodeLine();
  for (const std::string& line : Lines("AttrValue_Types")) EXPECT_EQ(line.find("bolt"), std::string::npos) << line;
}

// After Apply, what the user changes in the tree puts the count out of date, with a button to
// apply again; Apply's and Reveal's own expansions and selections do not. The count before
// Apply is counted again after such a change.
TEST_P(SelectUnder, TheCountGoesOutOfDateWhenTheUserChangesTheTreeAndApplyingAgainMendsIt) {
  Reopen("scenarios/data/hidden.json");
  ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
  StartOn({{"Top"}});
  ChooseTreeNodeLine();
  Type("bolt 4");
  Apply();
  D().Wait();
  const std::string current = "Objects selected: 0 \u00b7 1 more under 1 collapsed node";
  ASSERT_EQ(Count(), current);
  EXPECT_FALSE(report->IsStale());
  EXPECT_NE(D().IsVisible("Btn_ApplyAgain"), 1);

  ASSERT_EQ(D().Click("Btn_Reveal"), S_OK) << Error();
  EXPECT_FALSE(report->IsStale()) << "Reveal expands what the count asked for";
  EXPECT_EQ(Count(), "Objects selected: 1");
  EXPECT_FALSE(report->IsPreviewPending());

  struct Change {
    const char* what;
    std::function<HRESULT()> act;
  };
  const Change changes[] = {
      {"a collapse", [&] { return D().Collapse(Labels({"Top", "Box", "Bag"})); }},
      {"an expansion", [&] { return D().Expand(Labels({"Top", "Bin"})); }},
      {"a pick in the tree", [&] { return D().Pick({Labels({"Top", "Shelf"})}); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_EQ(change.act(), S_OK) << Error();
    EXPECT_TRUE(report->IsStale());
    EXPECT_NE(Count().find(" \u00b7 out of date"), std::string::npos) << Count();
    ASSERT_EQ(D().IsVisible("Btn_ApplyAgain"), 1);
    EXPECT_TRUE(report->IsPreviewPending()) << "what Apply would select is counted again";
    ASSERT_EQ(D().Click("Btn_ApplyAgain"), S_OK) << Error();
    EXPECT_FALSE(report->IsStale());
    EXPECT_EQ(Count().find("out of date"), std::string::npos) << Count();
    EXPECT_NE(D().IsVisible("Btn_ApplyAgain"), 1);
    D().Wait();
  }
}

// Before any Apply too, what the user expands or collapses changes what Apply would select:
// the count is asked again.
TEST_P(SelectUnder, TheCountBeforeApplyFollowsExpansionsInTheTree) {
  Reopen("scenarios/data/hidden.json");
  ZEMFrmSearchReport* report = Host().GetEditor()->GetSearchReport();
  StartOn({{"Top"}});
  ChooseTreeNodeLine();
  Type("bolt*");
  D().Wait();
  ASSERT_TRUE(report->HasPreview());
  const ZEMFrmSearchReport::Preview collapsed = report->GetPreview();
  ASSERT_EQ(D().Expand(Labels({"Top", "Bin"})), S_OK) << Error();
  EXPECT_TRUE(report->IsPreviewPending());
  EXPECT_FALSE(report->IsStale()) << "nothing applied: nothing out of date";
  EXPECT_EQ(D().Wait(), 1);
  EXPECT_EQ(report->GetPreview().Selected, collapsed.Selected + 1) << "the bolt in the bin is seen now";
  // The bin's bolt is no longer hidden, and the box's link to the bin, walked now that the
  // bin is expanded, hides the bolt below it.
  EXPECT_EQ(report->GetPreview().Hidden, collapsed.Hidden);
  EXPECT_EQ(report->GetPreview().Branches, collapsed.Branches - 1);
}
INSTANTIATE_TEST_SUITE_P(Repositories, SelectUnder, ::testing::Values(Store::Embedded, Store::Server), StoreName);

}  // namespace

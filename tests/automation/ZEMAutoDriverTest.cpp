/*
 * Drives a small test command through ZEMAutoDriver as a user would and checks what the panel, the
 * messages, the calendar and the selection then read. Each test gets a new host with the same tree
 * and a driver on it, so one test's state does not reach the next. Most tests start the command,
 * pick "Bike" to bring up the panel, then act on its widgets by name. The record tests run the
 * same path from a file: one captures a session and replays it on a fresh host, two replay
 * hand-written records that must stop at a given line.
 */
#include "host/automation/ZEMAutoDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "tests/automation/ZEMAutoTestDialog.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using Path = ZEMAutoDriver::LabelPath;
using Paths = std::vector<Path>;

// Turns toolkit strings into std::string, so that gtest can compare whole lists and print them
// when they differ.
std::vector<std::string> Utf8(const std::vector<ZEMUnicodeString>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(t.ToUtf8());
  return out;
}

std::vector<std::vector<std::string>> Utf8(const Paths& paths) {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : paths) out.push_back(Utf8(p));
  return out;
}

// A host with the test tree "Bike" (Frame, Wheel front, Wheel rear, Saddle > Seat post) and
// the test command registered.
class Scenario : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ZEMAutoTestCmd::Register();
    // The file carries the test's name, for example "scenario_TitleBarCloseEndsTheCommand.surec",
    // so two tests do not write to the same record.
    path = ::testing::TempDir() + "scenario_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".surec";
    StartHost();
  }
  // The base class comes last, once the driver, the host and the main record are let go.
  // SetMain(nullptr) also finishes a capture that a failed ASSERT left running, and does so before
  // its file is removed.
  void TearDown() override {
    StopHost();
    ZEMRecord::SetMain(nullptr);
    std::remove(path.c_str());
    ZEMLeakCheckedTest::TearDown();
  }
  // Also called in mid-test to get a second host: the tree is rebuilt with the same labels, which
  // the label paths in a record depend on.
  void StartHost() {
    host = std::make_unique<ZEMScopedHostContext>();
    auto bike = ZEMVar<ZEMAutoTestNode>::Adopt(new ZEMAutoTestNode("Bike"));
    bike->Add("Frame");
    bike->Add("Wheel front");
    bike->Add("Wheel rear");
    // Add returns the new child, so "Seat post" goes one level deeper than the four parts. Apply
    // looks at direct children, so it does not reach this node.
    bike->Add("Saddle")->Add("Seat post");
    (*host)->GetNavigController()->SetRoot(bike);
    driver = std::make_unique<ZEMAutoDriver>();
  }
  void StopHost() {
    // The driver works on the host and goes before it, the reverse of StartHost.
    driver.reset();
    host.reset();
  }
  // The whole use: pick, the combo chain, the message window, the calendar, Apply.
  void PlaySession(ZEMAutoDriver& d) {
    // An ASSERT here returns from this helper, not from the calling test, which goes on to its own
    // checks.
    ASSERT_EQ(d.StartCommand(ZEMAutoTestCmd::ClassName), S_OK) << d.GetLastError().ToUtf8();
    ASSERT_EQ(d.Expand({"Bike"}), S_OK) << d.GetLastError().ToUtf8();
    // The pick moves the command to its second state and shows the panel. The widgets named below
    // cannot be found before that.
    ASSERT_EQ(d.Pick({{"Bike"}}), S_OK) << d.GetLastError().ToUtf8();
    // "Assembly" fills "Cmb_Item" with Frame, Wheel and Saddle and leaves "Frame <Assembly" in the
    // label. Choosing index 1 next replaces all of it with "Wheel".
    ASSERT_EQ(d.SelectLine("Cmb_Kind", "Assembly"), S_OK) << d.GetLastError().ToUtf8();
    ASSERT_EQ(d.SelectLine("Cmb_Item", 1), S_OK);
    // Queued ahead of the click, because the click does not return until the message window has
    // its answer. The filter must still be empty here, or no window opens and the answer stays in
    // the queue.
    d.AnswerNextMessage(ZEMDlgNotify::Cancel);
    ASSERT_EQ(d.Click("Btn_Check"), S_OK);
    ASSERT_EQ(d.TypeText("Cmb_Filter", "Wheel*"), S_OK);
    ASSERT_EQ(d.Click("Btn_Date"), S_OK);
    ASSERT_EQ(d.PickCalendarDate(2024, 3, 15), S_OK);
    ASSERT_EQ(d.PressCalendar("OK"), S_OK);
    ASSERT_EQ(d.Check("Chkbx_Keep", 1), S_OK);
    ASSERT_EQ(d.ClickDialogButton(ZEMAutoTestCmd::PanelName, ZEMVidFraDialog::Apply), S_OK);
  }
  void ExpectSessionState(ZEMAutoDriver& d) {
    // "Wheel*" keeps two of Bike's four children, in tree order. The picked "Bike" itself is no
    // longer in the selection.
    EXPECT_EQ(Utf8(d.GetSelection()),
              (std::vector<std::vector<std::string>>{{"Bike", "Wheel front"}, {"Bike", "Wheel rear"}}));
    EXPECT_EQ(d.GetText("Lbl_Choice").ToUtf8(), "Wheel");
    EXPECT_EQ(d.GetText("Lbl_Answer").ToUtf8(), "Cancel");
    EXPECT_EQ(d.GetText("Lbl_Date").ToUtf8(), "2024-03-15");
    EXPECT_EQ(d.GetCheckState("Chkbx_Keep"), 1);
  }

  std::string path;
  std::unique_ptr<ZEMScopedHostContext> host;
  // Declared after the host, so that it is also destroyed first when the fixture goes without
  // StopHost.
  std::unique_ptr<ZEMAutoDriver> driver;
};

TEST_F(Scenario, TheDriverPlaysAWholeUseAndReadsItBack) {
  PlaySession(*driver);
  ExpectSessionState(*driver);
  // An ASSERT, since the lines below index the first message.
  ASSERT_EQ(driver->GetMessages().size(), 1u);
  EXPECT_EQ(driver->GetMessages()[0].name, "Test_Empty");
  EXPECT_EQ(driver->GetMessages()[0].title.ToUtf8(), "Empty filter");
  EXPECT_EQ(driver->GetMessages()[0].text.ToUtf8(), "Type a filter first");
  EXPECT_EQ(driver->GetMessages()[0].answer, ZEMDlgNotify::Cancel);
  EXPECT_EQ(Utf8(driver->GetLines("Cmb_Item")), (std::vector<std::string>{"Frame", "Wheel", "Saddle"}));
  EXPECT_EQ(driver->GetSelectedIndex("Cmb_Item"), 1);
  EXPECT_EQ(driver->IsVisible("Lbl_Date"), 1);
  EXPECT_EQ(driver->IsEnabled("Btn_Date"), 1);
  EXPECT_EQ(driver->FindShownCalendar(), nullptr);
  // Escape ends the command: the panel goes, the selection stays.
  ASSERT_EQ(driver->PressEscape(ZEMAutoTestCmd::PanelName), S_OK);
  // -1 rather than 0: no shown window holds the widget any more, which is different from a hidden
  // widget in a shown panel.
  EXPECT_EQ(driver->IsVisible("Cmb_Item"), -1);
  EXPECT_EQ(driver->GetSelection().size(), 2u);
}

TEST_F(Scenario, TheComboChainRunsNestedInsideTheUserSelection) {
  ASSERT_EQ(driver->StartCommand(ZEMAutoTestCmd::ClassName), S_OK);
  driver->Expand({"Bike"});
  driver->Pick({{"Bike"}});
  // Index 0 is "Part". Selecting "Bolt" inside OnKind sets the label to "Bolt", then OnKind adds "
  // <Part". Were OnItem run after OnKind, the label would be just "Bolt".
  ASSERT_EQ(driver->SelectLine("Cmb_Kind", 0), S_OK);
  // OnItem set "Bolt" before OnKind appended its own part: the chain finished first.
  EXPECT_EQ(driver->GetText("Lbl_Choice").ToUtf8(), "Bolt <Part");
}

TEST_F(Scenario, CalendarCancelAndCloseTakeNoDate) {
  driver->StartCommand(ZEMAutoTestCmd::ClassName);
  driver->Expand({"Bike"});
  driver->Pick({{"Bike"}});
  // Four ways out of the calendar that end in the same handler. Each pass needs a new calendar, so
  // it also shows that the one before was fully given up.
  for (const char* button : {"Cancel", "Close", "WindowClose", "MDIClose"}) {
    ASSERT_EQ(driver->Click("Btn_Date"), S_OK);
    ASSERT_NE(driver->FindShownCalendar(), nullptr);
    // A date is chosen on purpose: the label must read "cancelled" and not "2001-01-01".
    driver->PickCalendarDate(2001, 1, 1);
    ASSERT_EQ(driver->PressCalendar(button), S_OK) << button;
    EXPECT_EQ(driver->GetText("Lbl_Date").ToUtf8(), "cancelled") << button;
    EXPECT_EQ(driver->FindShownCalendar(), nullptr);
  }
  EXPECT_EQ(driver->PressCalendar("OK"), E_FAIL);
  EXPECT_EQ(driver->GetLastError().ToUtf8(), "no calendar is shown");
}

TEST_F(Scenario, TitleBarCloseEndsTheCommand) {
  driver->StartCommand(ZEMAutoTestCmd::ClassName);
  driver->Expand({"Bike"});
  driver->Pick({{"Bike"}});
  // Takes the panel's close notification, not the reject button, to the cancel agent. Both the
  // panel and the command must be gone afterwards.
  ASSERT_EQ(driver->CloseWindow(ZEMAutoTestCmd::PanelName), S_OK);
  EXPECT_EQ(ZEMVidFraWindow::FindShownWindow(ZEMAutoTestCmd::PanelName), nullptr);
  EXPECT_EQ((*host)->GetEngine()->GetCurrentCommand(), nullptr);
}

// The cases run in order on one driver, with no command started and the tree still collapsed. Each
// action is a lambda so that it runs in the loop, right before its error text is read.
TEST_F(Scenario, ActionsOnWhatTheUserCannotReachFailWithAMessage) {
  struct Case {
    std::function<HRESULT()> action;
    const char* message;
  } cases[] = {
      {[&] { return driver->StartCommand("NoSuchCmd"); },
       "no command is registered under the class name \"NoSuchCmd\""},
      {[&] { return driver->Pick({{"Bike", "Frame"}}); },
       "the node [Bike] is collapsed: \"Frame\" is not visible"},
      {[&] { return driver->Expand({"Car"}); }, "the tree has no root [Car]"},
      {[&] { return driver->Click("Btn_Check"); }, "no shown window holds a widget \"Btn_Check\""},
      {[&] { return driver->PressEscape("Test_Panel"); }, "no window \"Test_Panel\" is shown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action(), E_FAIL);
    EXPECT_EQ(driver->GetLastError().ToUtf8(), c.message);
  }
  // Opened only after the loop, whose second case needs "Bike" collapsed. Now the missing child is
  // the reason for the failure.
  driver->Expand({"Bike"});
  EXPECT_EQ(driver->Expand({"Bike", "Fork"}), E_FAIL);
  EXPECT_EQ(driver->GetLastError().ToUtf8(), "the tree has no node [Bike / Fork]");
}

TEST_F(Scenario, ACapturedSessionReplaysToTheSameState) {
  ZEMUnicodeString error;
  // The record becomes the main one before the command starts, because BuildGraph looks for it
  // there to write its level.
  ZEMRecord::SetMain(ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error)));
  ASSERT_NE(ZEMRecord::GetMain(), nullptr) << error.ToUtf8();
  PlaySession(*driver);
  // In a capture BuildGraph writes the level and reads none, so the value stays at -1.
  EXPECT_EQ(ZEMAutoTestCmd::_LevelSeen, -1);
  ZEMRecord::SetMain(nullptr);  // finishes the record
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  // The answer comes before the click that opened the message window.
  EXPECT_NE(text.str().find("answer \"Cancel\"\nclick \"Btn_Check\"\n"), std::string::npos)
      << text.str();
  // The offset is the header plus its newline: the level must be the first line after the header,
  // ahead of the start of the command whose BuildGraph sets it.
  EXPECT_EQ(text.str().find("level \"Test_Level\" 1\nstart \"ZEMAutoTestCmd\"\n"),
            std::string(ZEMRecord::Header).size() + 1)
      << text.str();

  // A fresh host, the same tree, nothing selected: the replay plays the whole session.
  StopHost();
  StartHost();
  EXPECT_TRUE(driver->GetSelection().empty());
  auto replay = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  ASSERT_TRUE(replay) << error.ToUtf8();
  ASSERT_EQ(driver->Replay(replay), S_OK) << driver->GetLastError().ToUtf8();
  EXPECT_EQ(ZEMAutoTestCmd::_LevelSeen, 1);  // the level was read back from the record
  ExpectSessionState(*driver);
  // The driver is new since StartHost, so this one message comes from the replay and not from the
  // captured session.
  ASSERT_EQ(driver->GetMessages().size(), 1u);
  EXPECT_EQ(driver->GetMessages()[0].answer, ZEMDlgNotify::Cancel);
  // The recorded answer was used up by the message window; a leftover would answer some later one.
  EXPECT_EQ(driver->GetQueuedAnswerCount(), 0);
}

TEST_F(Scenario, ADamagedLineStopsTheReplayThereAndIsNamed) {
  std::ofstream(path, std::ios::binary) << ZEMRecord::Header << "\n"
                                        << "start \"ZEMAutoTestCmd\"\n"
                                        << "expand [\"Bike\"]\n"
                                        << "pick [\"Bike\"\n"
                                        << "type \"Cmb_Filter\" \"Wheel*\"\n"
                                        << "end\n";
  ZEMUnicodeString error;
  auto replay = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  // Opening succeeds in spite of the bad line, which is reported when the replay gets to it.
  ASSERT_TRUE(replay);
  EXPECT_EQ(driver->Replay(replay), E_FAIL);
  EXPECT_NE(driver->GetLastError().ToUtf8().find("line 4: a label path is not closed"), std::string::npos)
      << driver->GetLastError().ToUtf8();
  // The lines before it were played, nothing after it: no pick, so no panel.
  EXPECT_NE((*host)->GetEngine()->GetCurrentCommand(), nullptr);
  EXPECT_EQ(ZEMVidFraWindow::FindShownWindow(ZEMAutoTestCmd::PanelName), nullptr);
}

TEST_F(Scenario, AnActionThatCannotBePlayedStopsTheReplayAtItsLine) {
  std::ofstream(path, std::ios::binary) << ZEMRecord::Header << "\n"
                                        << "start \"ZEMAutoTestCmd\"\n"
                                        << "pick [\"Bike\" \"Frame\"]\n"
                                        << "end\n";
  ZEMUnicodeString error;
  auto replay = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  EXPECT_EQ(driver->Replay(replay), E_FAIL);
  EXPECT_NE(driver->GetLastError().ToUtf8().find("line 3: the node [Bike] is collapsed"), std::string::npos)
      << driver->GetLastError().ToUtf8();
}

}  // namespace

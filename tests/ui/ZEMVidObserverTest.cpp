/*
 * Checks which widget changes reach an attached observer. The Recorder attaches itself on
 * construction and turns each callback into a "name what" entry, so one list shows both the
 * changes and their order. Setting a value that is already in place must add no entry. Since the
 * Recorder hears about widgets it was not given, it has to be created before them and outlive them
 * to see them destroyed.
 */
#include "host/ui/ZEMVidObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/ZEMVidCtlCheckBox.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class Recorder : public ZEMVidObserver {
 public:
  Recorder() { Attach(this); }
  // Detaching here keeps later widget changes from calling a destroyed Recorder.
  ~Recorder() override { Detach(this); }
  void OnPropertyChanged(ZEMVidWidget* w, const char* p) override { Add(w, p); }
  void OnLinesChanged(ZEMVidWidget* w) override { Add(w, "lines"); }
  void OnShownHidden(ZEMVidWidget* w, bool v) override { Add(w, v ? "shown" : "hidden"); }
  void OnDestroyed(ZEMVidWidget* w) override { Add(w, "destroyed"); }
  void Add(ZEMVidWidget* w, const char* what) { seen.push_back(std::string(w->GetName()) + " " + what); }
  std::vector<std::string> seen;
};

using Observer = ZEMLeakCheckedTest;

TEST_F(Observer, EveryChangeIsSeenOnceAndNoChangeIsSilent) {
  Recorder r;
  {
    auto c = ZEMVar<ZEMVidCtlSimpleCombo>::Adopt(new ZEMVidCtlSimpleCombo(nullptr, "c"));
    c->SetLine("a");
    c->SetSelectedIndex(0);
    c->SetSelectedIndex(0);  // no change of state: nothing to show
    c->SetEnableFlag(0);
    c->SetEnableFlag(0);
    c->SetTooltipShortHelp("help");
    c->SetVisibleFlag(0);
    auto box = ZEMVar<ZEMVidCtlCheckBox>::Adopt(new ZEMVidCtlCheckBox(nullptr, "b"));
    // The box starts unchecked, so this click gives the single CheckState entry and the call after
    // it adds none.
    box->UserClick();  // checks it
    box->SetCheckState(1);  // already checked: silent
  }
  EXPECT_EQ(r.seen, (std::vector<std::string>{"c lines", "c SelectedIndex", "c Enabled",
                                              "c Tooltip", "c hidden", "b CheckState",
                                              "b destroyed", "c destroyed"}));
}

TEST_F(Observer, ANewWindowIsHiddenWithoutTellingAndShowsWhenAsked) {
  Recorder r;
  auto d = ZEMVar<ZEMVidFraDialog>::Adopt(new ZEMVidFraDialog(nullptr, "d"));
  // The window starts hidden, and the list below has no "d hidden" entry for that first state.
  EXPECT_EQ(d->GetVisibleFlag(), 0);
  d->SetVisibleFlag(1);
  d->SetTitle("My title");
  EXPECT_EQ(r.seen, (std::vector<std::string>{"d shown", "d Title"}));
}

}  // namespace

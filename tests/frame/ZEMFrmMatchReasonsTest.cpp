/*
 * Checks the record of why each path was selected, the sentence that describes a reason, and the
 * day ranges behind date criteria. The record tests set criteria, then add reasons between Begin
 * and End, and look them up by path while a listener counts change and step notifications. The
 * sentence test fills reasons by hand and needs no record. Dates are read in the local time zone,
 * so the tests that use them set TZ themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/frame/ZEMFrmDateMeaning.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMPathElement.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using Criteria = ZEMFrmMatchReasons::Criteria;
using Reason = ZEMFrmMatchReasons::Reason;

class Listener : public ZEMCommand {
 public:
  explicit Listener(ZEMFrmMatchReasons* reasons) : ZEMCommand("listener") {
    AddAnalyseNotificationCB(reasons, reasons->GetChangeNotification(), &Listener::OnChange, nullptr);
    AddAnalyseNotificationCB(reasons, reasons->GetStepNotification(), &Listener::OnStep, nullptr);
  }
  void OnChange(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { ++changes; }
  void OnStep(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { ++steps; }
  int changes = 0;
  int steps = 0;
};

class MatchReasons : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _Top = ZEMTestTreeNode::Make("top");
    _A = _Top->AddChild("a");
    _B = _Top->AddChild("b");
    _pReasons = ZEMVar<ZEMFrmMatchReasons>::Adopt(new ZEMFrmMatchReasons());
    _pListener = ZEMVar<Listener>::Adopt(new Listener(_pReasons));
  }
  void TearDown() override {
    // The listener goes before the record it listens to, and the nodes go last because recorded
    // paths refer to them.
    _pListener = nullptr;
    _pReasons = nullptr;
    _A = _B = _Top = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  // A new path object top/leaf each time: reasons are found by equal paths, not by identity.
  ZEMVar<ZEMPathElement> Path(ZEMBaseUnknown* leaf) {
    return ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({_Top.get(), leaf}));
  }
  static std::shared_ptr<Criteria> Enum(const char* value) {
    auto c = std::make_shared<Criteria>();
    c->Attribute = "Maturity";
    c->Values = {ZEMUnicodeString(value)};
    return c;
  }
  // Under is left unset here. The attribute name in the later sentences can therefore only come
  // from the criteria that were current when the reason was added.
  void Record(ZEMBaseUnknown* leaf, const char* value) {
    Reason r;
    r.Path = Path(leaf);
    r.Value = value;
    r.Matched = 1;
    _pReasons->Add(std::move(r));
  }

  ZEMVar<ZEMTestTreeNode> _Top, _A, _B;
  ZEMVar<ZEMFrmMatchReasons> _pReasons;
  ZEMVar<Listener> _pListener;
};

TEST_F(MatchReasons, AKeptSelectionKeepsEarlierReasonsAndAPathFoundAgainHasItsLatestOne) {
  _pReasons->SetCriteria(Enum("Frozen"));
  _pReasons->Begin(false);
  Record(_A, "Frozen");
  _pReasons->End();
  // Path makes a new object for each call, so this lookup succeeds by comparing the elements of
  // the path.
  ASSERT_TRUE(_pReasons->Find(Path(_A)));
  EXPECT_EQ(ZEMFrmMatchReasons::Describe(*_pReasons->Find(Path(_A))).ToUtf8(), "Maturity = Frozen");
  EXPECT_EQ(_pReasons->Find(Path(_B)), nullptr) << "not recorded";

  // Kept: a's reason stays; b and a again under other criteria.
  _pReasons->SetCriteria(Enum("Released"));
  _pReasons->Begin(true);
  Record(_B, "Released");
  Record(_A, "Released");
  _pReasons->End();
  // The kept reason for a, then b, then a again: recording a path a second time adds an entry
  // instead of replacing the first, and Find answers with the latest.
  EXPECT_EQ(_pReasons->GetCount(), 3);
  EXPECT_EQ(ZEMFrmMatchReasons::Describe(*_pReasons->Find(Path(_A))).ToUtf8(), "Maturity = Released");
  EXPECT_EQ(ZEMFrmMatchReasons::Describe(*_pReasons->Find(Path(_B))).ToUtf8(), "Maturity = Released");

  // Not kept: only what this Apply records.
  _pReasons->Begin(false);
  Record(_B, "Released");
  _pReasons->End();
  EXPECT_EQ(_pReasons->Find(Path(_A)), nullptr);
  EXPECT_TRUE(_pReasons->Find(Path(_B)));
  // A path that is longer or shorter than the recorded one is another path.
  auto deeper = Path(_B);
  // The path is now top/b/a while top/b is recorded, so sharing the beginning is not enough for a
  // match.
  deeper->AddChildElement(_A, nullptr);
  EXPECT_EQ(_pReasons->Find(deeper), nullptr);
}

TEST_F(MatchReasons, EveryChangeIsToldAndTheSameCriteriaAreNot) {
  _pReasons->SetCriteria(Enum("Frozen"));
  EXPECT_EQ(_pListener->changes, 1);
  // Enum builds another Criteria object, so the silence rests on equal contents and not on the
  // same pointer.
  _pReasons->SetCriteria(Enum("Frozen"));
  EXPECT_EQ(_pListener->changes, 1) << "the same criteria again: silence";
  _pReasons->Begin(false);
  Record(_A, "Frozen");
  _pReasons->End();
  // Begin, Add and End together are told once: the count goes from 1 to 2.
  EXPECT_EQ(_pListener->changes, 2);
  _pReasons->SetCurrent(Path(_A));
  // Moving the current path is told by the step notification alone; the change count is still 2
  // when Clear raises it to 3.
  EXPECT_EQ(_pListener->steps, 1);
  EXPECT_TRUE(_pReasons->GetCurrent());
  _pReasons->Clear();
  EXPECT_EQ(_pListener->changes, 3);
  EXPECT_EQ(_pReasons->GetCriteria(), nullptr);
  EXPECT_EQ(_pReasons->GetCurrent(), nullptr);
  _pReasons->Clear();
  EXPECT_EQ(_pListener->changes, 3) << "nothing left to forget: silence";
}

TEST_F(MatchReasons, TheSentenceNamesWhatDecided) {
  // Sentences show local time. The day value 1679266800 is 19 Mar 23:00 in UTC and becomes 20 Mar
  // 00:00 only in Paris.
  setenv("TZ", "Europe/Paris", 1);
  auto inverted = Enum("Frozen");
  inverted->Invert = true;
  inverted->Values.push_back("Obsolete");
  auto label = std::make_shared<Criteria>();
  label->rule = Criteria::LabelRule;
  label->Values = {"*part*", "*bolt*"};
  // Copied once the values are filled in, so the two label criteria differ in Invert alone. The
  // dates below are handled the same way.
  auto invertedLabel = std::make_shared<Criteria>(*label);
  invertedLabel->Invert = true;
  auto type = std::make_shared<Criteria>();
  type->rule = Criteria::TypeRule;
  type->Type = "Part";
  auto dates = std::make_shared<Criteria>();
  dates->Attribute = "Modified";
  dates->Date = true;
  dates->Values = {"1679266800", "1679266800"};
  dates->Days = {1679266800, 1679266800};  // 20 Mar 2023 00:00 in Paris
  // Modes pair with Days by position. Both entries name the same day, so only the mode tells them
  // apart: the first is "before", the second "after".
  dates->DateModes = {ZEMFrmDateMeaning::Before, ZEMFrmDateMeaning::After};
  auto invertedDates = std::make_shared<Criteria>(*dates);
  invertedDates->Invert = true;

  // Matched counts the values from 1: with {"*part*", "*bolt*"}, 2 names *bolt* in the sentence.
  // Inverted criteria use 0, since no single value decided, and their sentence lists all the
  // values. With hasValue false the inverted attribute case reads "(none)".
  struct Case {
    std::shared_ptr<Criteria> under;
    const char* value;
    std::int64_t date;
    bool hasValue;
    int matched;
    const char* text;
  } cases[] = {
      {Enum("Frozen"), "Frozen", 0, true, 1, "Maturity = Frozen"},
      {inverted, "Released", 0, true, 0, "Maturity = Released, not Frozen or Obsolete"},
      {inverted, "", 0, false, 0, "Maturity = (none), not Frozen or Obsolete"},
      {label, "Bolt M6", 0, true, 2, "Label = Bolt M6, matches *bolt*"},
      {invertedLabel, "Nut", 0, true, 0, "Label = Nut, not *part* or *bolt*"},
      {type, "", 0, false, 0, "Type = Part"},
      // 17 Mar 2023 09:32 UTC is 10:32 in Paris; the second value decided.
      {dates, "", 1679045520, true, 1, "Modified = Fri 17 Mar 2023 10:32, before Mon 20 Mar 2023"},
      {dates, "", 1690000000, true, 2, "Modified = Sat 22 Jul 2023 06:26, after Mon 20 Mar 2023"},
      {invertedDates, "", 1679302800, true, 0,
       "Modified = Mon 20 Mar 2023 10:00, not before Mon 20 Mar 2023 or after Mon 20 Mar 2023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reason r;
    r.Under = c.under;
    r.Value = c.value;
    r.Date = c.date;
    r.HasValue = c.hasValue;
    r.Matched = c.matched;
    EXPECT_EQ(ZEMFrmMatchReasons::Describe(r).ToUtf8(), c.text);
  }
  // TZ belongs to the whole process, so without this later tests in the same run would still be on
  // Paris time.
  setenv("TZ", "UTC", 1);
}

// Before has only an end, the day's start; After has only a beginning, the next day's start; On
// and OnChosenDay have both. The next day can't be found by adding 86400 seconds: from 26 Mar 2023
// 00:00 in Paris that gives 27 Mar 01:00, and from 29 Oct 00:00 it gives 23:00 on the same day.
TEST(DateMeaning, TheRangeOfADayFollowsTheLocalClock) {
  struct Case {
    const char* tz;
    std::int64_t day;  // a local day's start
    int mode;
    const char* from;
    const char* to;
  } cases[] = {
      {"Europe/Paris", 1679266800, ZEMFrmDateMeaning::Before, nullptr, "2023-03-20T00:00:00+01:00"},
      {"Europe/Paris", 1679266800, ZEMFrmDateMeaning::After, "2023-03-21T00:00:00+01:00", nullptr},
      {"Europe/Paris", 1679266800, ZEMFrmDateMeaning::On, "2023-03-20T00:00:00+01:00", "2023-03-21T00:00:00+01:00"},
      // 23 and 25 hours: the next day starts where the local clock says.
      {"Europe/Paris", 1679785200, ZEMFrmDateMeaning::OnChosenDay, "2023-03-26T00:00:00+01:00",
       "2023-03-27T00:00:00+02:00"},
      {"Europe/Paris", 1698530400, ZEMFrmDateMeaning::On, "2023-10-29T00:00:00+02:00", "2023-10-30T00:00:00+01:00"},
      // A switch at midnight: that day starts at 01:00 (Santiago, 2022-09-11).
      {"America/Santiago", 1662868800, ZEMFrmDateMeaning::On, "2022-09-11T01:00:00-03:00",
       "2022-09-12T00:00:00-03:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.day));
    // Set anew for each case, so a zone remembered from an earlier one would show up as wrong
    // bounds.
    setenv("TZ", c.tz, 1);
    const ZEMFrmDateMeaning::Range range = ZEMFrmDateMeaning::RangeOf(c.mode, c.day);
    // An open end and a null expectation both turn into "none", so a bound that is present but not
    // expected fails just like a missing one.
    EXPECT_EQ(range.From ? ZEMFrmDateMeaning::Iso(*range.From) : std::string("none"), c.from ? c.from : "none");
    EXPECT_EQ(range.To ? ZEMFrmDateMeaning::Iso(*range.To) : std::string("none"), c.to ? c.to : "none");
  }
  setenv("TZ", "UTC", 1);
}

}  // namespace

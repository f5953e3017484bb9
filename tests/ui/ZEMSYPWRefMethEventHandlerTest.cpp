/*
 * Checks event handlers that call a member function on a target they do not keep alive. Bind
 * attaches a handler to a combo event, and SetSelectedIndex raises that event before it returns,
 * so the target's counters can be read right after the call. A null widget or event is reported
 * and binds nothing, while a wrong argument class, member or target class shows up once the event
 * is raised. A handler whose target has died is dropped without a report. The reports are shared
 * state, so the fixture clears them before each test.
 */
#include "host/ui/ZEMSYPWRefMethEventHandler.h"

#include <gtest/gtest.h>

#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidFraDialogButtonClickedEventArgs.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Counts the calls that reach it, so a test can tell a dropped event from a delivered one.
class Target : public ZEMCommand {
 public:
  Target() : ZEMCommand("target") {}
  void OnEvent(ZEMCommand*, ZEMSYPEventArgs*) { ++calls; }
  void OnButton(ZEMCommand*, ZEMVidFraDialogButtonClickedEventArgs* a) { button = a->GetButton(); }
  int calls = 0;
  int button = 0;
};

// Answers another object as its implementation, as an extension does.
class Extension : public Target {
 public:
  explicit Extension(ZEMBaseUnknown* base) : _pBase(base) {}
  // Returning another object makes the check "i_pObj->GetImpl() == i_pObj" fail, which is how Bind
  // recognises an extension.
  ZEMBaseUnknown* GetImpl(int) override { return _pBase; }

 private:
  ZEMBaseUnknown* _pBase;  // borrowed
};

class Panel : public ZEMVidFraDialog {
 public:
  Panel() : ZEMVidFraDialog(nullptr, "panel") {}
  void OnSelect(ZEMCommand*, ZEMSYPEventArgs*) { ++calls; }
  int calls = 0;
};

class Handlers : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ZEMCheckReport::Clear();
    combo = ZEMVar<ZEMVidCtlSimpleCombo>::Adopt(new ZEMVidCtlSimpleCombo(nullptr, "c"));
    // One line is needed so that SetSelectedIndex(0) names a real line and raises the event.
    combo->SetLine("a");
  }
  void TearDown() override {
    // Released before the base TearDown, since the fixture's member would otherwise still hold the
    // combo at that point.
    combo = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  ZEMVar<ZEMVidCtlSimpleCombo> combo;
};

using H = ZEMSYPWRefMethEventHandler<Target>;

TEST_F(Handlers, AHandlerWhoseTargetDiedDropsTheEvent) {
  auto* t = new Target;
  ASSERT_EQ(H::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(), t, &Target::OnEvent), S_OK);
  combo->SetSelectedIndex(0);
  EXPECT_EQ(t->calls, 1);
  EXPECT_EQ(combo->GetHandlerCount(ZEMVidCtlBaseCombo::ComboSelect()), 1);
  t->Release();  // the handler held no reference: the target is gone now
  // The count falls from 1 to 0 as soon as the target is dead, with no event in between.
  EXPECT_EQ(combo->GetHandlerCount(ZEMVidCtlBaseCombo::ComboSelect()), 0);
  combo->SetSelectedIndex(0);  // dropped, nothing reported
  EXPECT_TRUE(ZEMCheckReport::Entries().empty());
}

TEST_F(Handlers, TheWidgetDropsItsHandlersWithItself) {
  auto t = ZEMVar<Target>::Adopt(new Target);
  // Taken after the target exists, so the difference below covers just the combo and its handler.
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  {
    auto c = ZEMVar<ZEMVidCtlSimpleCombo>::Adopt(new ZEMVidCtlSimpleCombo(nullptr, "short"));
    H::Bind(c, ZEMVidCtlBaseCombo::ComboSelect(), t, &Target::OnEvent);
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 2);  // the combo and its handler
  }
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before);
}

TEST_F(Handlers, BindingChecksAreReportedAndBindNothing) {
  auto t = ZEMVar<Target>::Adopt(new Target);
  EXPECT_EQ(H::Bind(nullptr, ZEMVidCtlBaseCombo::ComboSelect(), t, &Target::OnEvent), E_INVALIDARG);
  EXPECT_EQ(H::Bind(combo, nullptr, t, &Target::OnEvent), E_INVALIDARG);
  EXPECT_EQ(ZEMCheckReport::Count("i_pSupport"), 1);
  EXPECT_EQ(ZEMCheckReport::Count("i_pEvent"), 1);
  // Two failed binds leave no handler behind on the combo.
  EXPECT_EQ(combo->GetHandlerCount(), 0);
}

TEST_F(Handlers, AnExtensionTargetIsReportedAndNeverCalled) {
  auto base = ZEMVar<Target>::Adopt(new Target);
  // The extension borrows the base, so it is declared second and destroyed first.
  auto ext = ZEMVar<Extension>::Adopt(new Extension(base));
  // Bind still returns S_OK here: the problem appears in the report, not in the result, so a
  // caller that looks at the result alone will not notice it.
  EXPECT_EQ(H::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(), ext, &Target::OnEvent), S_OK);
  ASSERT_EQ(ZEMCheckReport::Count("i_pObj->GetImpl() == i_pObj"), 1);
  EXPECT_EQ(ZEMCheckReport::Entries()[0].text,
            "i_pObj may be an extension; referencing an extension with a weak-ref is not possible.");
  combo->SetSelectedIndex(0);
  EXPECT_EQ(ext->calls + base->calls, 0);
}

TEST_F(Handlers, InvokeChecksArgumentsMemberAndTargetClass) {
  // Three unsuitable handlers share one event, and a single selection makes each of them report
  // its own failed check, which is why every count below is 1.
  auto t = ZEMVar<Target>::Adopt(new Target);
  // Arguments of the wrong class: a button handler bound to a combo event.
  ZEMSYPWRefMethEventHandler<Target, ZEMVidFraDialogButtonClickedEventArgs>::Bind(
      combo, ZEMVidCtlBaseCombo::ComboSelect(), t, &Target::OnButton);
  // No member function.
  H::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(), t, nullptr);
  // A target that is not of the handler's class (a combo for a dialog handler).
  auto other = ZEMVar<ZEMVidCtlSimpleCombo>::Adopt(new ZEMVidCtlSimpleCombo(nullptr, "o"));
  // The compiler accepts a combo as the target of a Panel handler, so the mismatch can be found
  // only at run time.
  ZEMSYPWRefMethEventHandler<Panel>::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(), other,
                                          &Panel::OnSelect);
  combo->SetSelectedIndex(0);
  EXPECT_EQ(ZEMCheckReport::Count("pArgs"), 1);
  EXPECT_EQ(ZEMCheckReport::Count("_pMemberFunc != NULL"), 1);
  EXPECT_EQ(ZEMCheckReport::Count("pObj"), 1);
  // The target has the right class for the first two handlers, yet the bad arguments and the null
  // member keep both from calling it.
  EXPECT_EQ(t->calls, 0);
}

TEST_F(Handlers, TargetIsCastByMetaClass) {
  auto p = ZEMVar<Panel>::Adopt(new Panel);
  // The kind test also matches base classes, so a Panel counts as a ZEMVidFraWindow; the cast in
  // the handler relies on the same class information.
  EXPECT_TRUE(p->IsAKindOf("ZEMVidFraWindow"));
  EXPECT_FALSE(p->IsAKindOf("ZEMVidCtlSimpleCombo"));
  EXPECT_STREQ(combo->IsA(), "ZEMVidCtlSimpleCombo");
  EXPECT_TRUE(combo->IsAKindOf("ZEMVidCtlBaseCombo"));
  ZEMSYPWRefMethEventHandler<Panel>::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(), p,
                                          &Panel::OnSelect);
  combo->SetSelectedIndex(0);
  EXPECT_EQ(p->calls, 1);
  EXPECT_TRUE(ZEMCheckReport::Entries().empty());
}

}  // namespace

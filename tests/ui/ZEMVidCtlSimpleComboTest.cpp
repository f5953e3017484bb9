/*
 * Tests the combo's lines, selection, text and events. Each test fills a combo with MakeCombo and,
 * where events matter, binds a Listener whose log records the combo, the event and the index
 * selected at that moment. Events run inside the call that causes them, so the order of the log is
 * the order of execution, even when a handler selects a line in another combo. Calls by program
 * work from any state, while the User entry points also require a visible and enabled combo.
 */
#include "host/ui/ZEMVidCtlSimpleCombo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/ui/ZEMSYPWRefMethEventHandler.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Listens to combo events and logs "<combo>:<event>:<selected>".
class Listener : public ZEMCommand {
 public:
  Listener() : ZEMCommand("listener") {}
  // Bind this only to events of simple combos, since the result of the cast is used at once. The
  // entry is logged before the callback runs, so an outer event stands ahead of the events it
  // causes.
  void OnEvent(ZEMCommand* sender, ZEMSYPEventArgs* args) {
    auto* combo = dynamic_cast<ZEMVidCtlSimpleCombo*>(sender);
    log.push_back(std::string(combo->GetName()) + ":" + args->GetEvent()->GetName() + ":" +
                  std::to_string(combo->GetSelectedIndex()));
    if (then) then(combo);
  }
  std::vector<std::string> log;
  // Optional reaction to an event; when empty, the listener only logs.
  std::function<void(ZEMVidCtlSimpleCombo*)> then;
};

// SetLine without an index appends, so the lines keep the order of the list. Nothing is selected
// afterwards: the index is -1.
ZEMVar<ZEMVidCtlSimpleCombo> MakeCombo(const char* name, std::vector<const char*> lines,
                                       int style = 0) {
  auto c = ZEMVar<ZEMVidCtlSimpleCombo>::Adopt(new ZEMVidCtlSimpleCombo(nullptr, name, style));
  for (const char* l : lines) c->SetLine(l);
  return c;
}

class SimpleCombo : public ZEMLeakCheckedTest {};

TEST_F(SimpleCombo, NestedSelectionChainFinishesBeforeTheOuterCallReturns) {
  auto type = MakeCombo("type", {"Part", "Assembly"});
  auto attr = MakeCombo("attr", {"Name", "Date"});
  auto value = MakeCombo("value", {"x"});
  auto l = ZEMVar<Listener>::Adopt(new Listener);
  using H = ZEMSYPWRefMethEventHandler<Listener>;
  // One listener serves all three combos, and the callback tells them apart by pointer.
  for (auto* c : {type.get(), attr.get(), value.get()})
    ASSERT_EQ(H::Bind(c, ZEMVidCtlBaseCombo::ComboSelect(), l, &Listener::OnEvent), S_OK);
  // Each handler selects a line of the next combo, as the panel's refresh chain does.
  l->then = [&](ZEMVidCtlSimpleCombo* c) {
    // Selecting in the type combo enters the attr handler, which enters the value handler. That
    // last one matches neither condition, so the chain ends and the "end" entries unwind from the
    // innermost combo outwards.
    if (c == type.get()) attr->SetSelectedIndex(1);
    if (c == attr.get()) value->SetSelectedIndex(0);
    l->log.push_back(std::string("end ") + c->GetName());
  };
  ASSERT_EQ(type->SetSelectedIndex(0), S_OK);
  // Marks the point where the outer call has returned; any event delivered later would be logged
  // after it.
  l->log.push_back("returned");
  EXPECT_EQ(l->log, (std::vector<std::string>{"type:ComboSelect:0", "attr:ComboSelect:1",
                                              "value:ComboSelect:0", "end value", "end attr",
                                              "end type", "returned"}));
}

TEST_F(SimpleCombo, EverySetSelectedIndexRaisesTheEventEvenWhenUnchanged) {
  auto c = MakeCombo("c", {"a", "b"});
  auto l = ZEMVar<Listener>::Adopt(new Listener);
  ZEMSYPWRefMethEventHandler<Listener>::Bind(c, ZEMVidCtlBaseCombo::ComboSelect(), l,
                                             &Listener::OnEvent);
  c->SetSelectedIndex(1);
  c->SetSelectedIndex(1);
  // Index -1 clears the selection and counts as a valid choice, so it raises the event as well.
  c->SetSelectedIndex(-1);
  // With two lines the last index is 1, so 2 is the first one refused.
  EXPECT_EQ(c->SetSelectedIndex(2), E_INVALIDARG);  // not a line: no event
  EXPECT_EQ(c->SetSelectedIndex(-2), E_INVALIDARG);
  EXPECT_EQ(l->log, (std::vector<std::string>{"c:ComboSelect:1", "c:ComboSelect:1",
                                              "c:ComboSelect:-1"}));
}

TEST_F(SimpleCombo, EditableComboTakesTheSelectedLineTextAndRaisesTextChanged) {
  auto c = MakeCombo("e", {"one", "two"}, ZEMVidCtlBaseCombo::Editable);
  auto l = ZEMVar<Listener>::Adopt(new Listener);
  using H = ZEMSYPWRefMethEventHandler<Listener>;
  H::Bind(c, ZEMVidCtlBaseCombo::ComboSelect(), l, &Listener::OnEvent);
  H::Bind(c, ZEMVidCtlBaseCombo::TextChanged(), l, &Listener::OnEvent);
  c->SetText("typed");
  c->SetText("typed");  // unchanged: silent
  c->SetSelectedIndex(1);
  EXPECT_EQ(c->GetText(), ZEMUnicodeString("two"));
  EXPECT_EQ(l->log, (std::vector<std::string>{"e:TextChanged:-1", "e:TextChanged:1",
                                              "e:ComboSelect:1"}));
  // Clear takes away the lines, the selection and the edited text together.
  c->Clear();
  EXPECT_EQ(c->GetLineCount(), 0);
  EXPECT_EQ(c->GetSelectedIndex(), -1);
  EXPECT_TRUE(c->GetText().IsEmpty());
}

TEST_F(SimpleCombo, SetLineReplacesAppendsAndPads) {
  auto c = MakeCombo("c", {});
  c->SetLine("x", nullptr, 0, 1);  // empty combo: index 0 appends
  // The combo holds one line at this point, so index 3 pads 1 and 2 and brings the count to 4. The
  // next call then replaces the padding at 1, leaving "x", "y", an empty line and "z".
  c->SetLine("z", nullptr, 3);     // lines 1 and 2 are added empty
  c->SetLine("y", "I_SUPlus.png", 1);
  EXPECT_EQ(c->SetLine("bad", nullptr, -2), E_INVALIDARG);
  ASSERT_EQ(c->GetLineCount(), 4);
  std::vector<std::string> texts;
  for (int i = 0; i < c->GetLineCount(); ++i) {
    ZEMUnicodeString t;
    c->GetLine(i, t);
    texts.push_back(t.ToUtf8());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "y", "", "z"}));
  EXPECT_EQ(c->GetLineFlag(0), 1);
  EXPECT_EQ(c->GetLineImage(1), ZEMString("I_SUPlus.png"));
  ZEMUnicodeString untouched("keep");
  // Index 4 is one past the last line; the failed call must leave the caller's string as it was.
  EXPECT_EQ(c->GetLine(4, untouched), E_INVALIDARG);
  EXPECT_EQ(untouched, ZEMUnicodeString("keep"));
}

TEST_F(SimpleCombo, NonEditableTextIsTheSelectedLineAndSetTextSelects) {
  auto c = MakeCombo("c", {"a", "b"});
  EXPECT_TRUE(c->GetText().IsEmpty());
  EXPECT_EQ(c->SetText("b"), S_OK);
  EXPECT_EQ(c->GetSelectedIndex(), 1);
  // A text that matches no line fails and keeps the earlier selection instead of clearing it.
  EXPECT_EQ(c->SetText("nope"), E_FAIL);
  EXPECT_EQ(c->GetSelectedIndex(), 1);
  EXPECT_EQ(c->UserTypeText("x"), E_UNEXPECTED);
}

TEST_F(SimpleCombo, UserEntryPointsRefuseHiddenOrDisabledCombos) {
  auto c = MakeCombo("c", {"a"});
  auto l = ZEMVar<Listener>::Adopt(new Listener);
  using H = ZEMSYPWRefMethEventHandler<Listener>;
  H::Bind(c, ZEMVidCtlBaseCombo::ComboSelect(), l, &Listener::OnEvent);
  H::Bind(c, ZEMVidCtlBaseCombo::ComboPreDropDown(), l, &Listener::OnEvent);
  // The enable and visible flags are switched off one at a time, so each refusal has a single
  // cause.
  c->SetEnableFlag(0);
  EXPECT_EQ(c->UserSelectLine(0), E_UNEXPECTED);
  c->SetEnableFlag(1);
  c->SetVisibleFlag(0);
  EXPECT_EQ(c->UserOpenDropDown(), E_UNEXPECTED);
  c->SetVisibleFlag(1);
  EXPECT_EQ(c->UserSelectLine(1), E_INVALIDARG);
  EXPECT_EQ(c->UserOpenDropDown(), S_OK);
  EXPECT_EQ(c->UserSelectLine(0), S_OK);
  // Only the two accepted calls appear. The drop-down event still shows -1 because it comes before
  // the user's choice.
  EXPECT_EQ(l->log, (std::vector<std::string>{"c:ComboPreDropDown:-1", "c:ComboSelect:0"}));
}

}  // namespace

/*
 * Covers the integer validator alone and then inside a line editor. Typed text is refused when the
 * validator calls it Invalid, while Return needs an Acceptable text before the notification goes
 * out to the subscribed Counter. Text set by program is cut to the maximum length but not
 * validated.
 */
#include "host/ui/ZEMVidCtlLineEditor.h"

#include <gtest/gtest.h>

#include "tests/support/ZEMTestFixture.h"

namespace {

class Counter : public ZEMCommand {
 public:
  Counter() : ZEMCommand("counter") {}
  void OnReturn(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { ++returns; }
  int returns = 0;
};

using LineEditor = ZEMLeakCheckedTest;

TEST_F(LineEditor, IntValidatorStates) {
  auto v = ZEMVar<ZEMVidIntValidator>::Adopt(new ZEMVidIntValidator(1, 25));
  // For the range 1 to 25, "0" and "+" are Intermediate because more typing can still give a valid
  // number, while no further digit brings "26" back into range. The eleven-digit text must not
  // wrap round into the range.
  struct Case {
    const char* text;
    ZEMVidIntValidator::State state;
  } cases[] = {{"", ZEMVidIntValidator::Intermediate},  {"1", ZEMVidIntValidator::Acceptable},
               {"25", ZEMVidIntValidator::Acceptable},  {"0", ZEMVidIntValidator::Intermediate},
               {"26", ZEMVidIntValidator::Invalid},     {"-1", ZEMVidIntValidator::Invalid},
               {"1a", ZEMVidIntValidator::Invalid},     {"99999999999", ZEMVidIntValidator::Invalid},
               {"+", ZEMVidIntValidator::Intermediate}, {" 3", ZEMVidIntValidator::Invalid}};
  for (const Case& c : cases) EXPECT_EQ(v->Validate(c.text), c.state) << c.text;
  v->SetRange(10, 5);  // maximum below minimum: a single value
  EXPECT_EQ(v->Validate("10"), ZEMVidIntValidator::Acceptable);
  // The range has collapsed to 10 alone, so 5 now lies below the minimum.
  EXPECT_EQ(v->Validate("5"), ZEMVidIntValidator::Intermediate);
}

TEST_F(LineEditor, TypingIsFilteredAndReturnNeedsAnAcceptableText) {
  auto e = ZEMVar<ZEMVidCtlLineEditor>::Adopt(new ZEMVidCtlLineEditor(nullptr, "Id_Number"));
  auto c = ZEMVar<Counter>::Adopt(new Counter);
  c->AddAnalyseNotificationCB(e, e->GetReturnPressedNotification(), &Counter::OnReturn, nullptr);
  e->SetMaxLength(5);
  e->SetText("1234567");  // by program: only cut
  EXPECT_EQ(e->GetText(), ZEMUnicodeString("12345"));
  // The temporary reference ends with this statement, so the editor must keep its own. The text
  // already present is not rechecked: 12345 stays.
  e->SetValidator(ZEMVar<ZEMVidIntValidator>::Adopt(new ZEMVidIntValidator(1, 3)));
  EXPECT_EQ(e->UserTypeText("x"), E_INVALIDARG);
  EXPECT_EQ(e->GetText(), ZEMUnicodeString("12345"));
  EXPECT_EQ(e->UserPressReturn(), S_FALSE);  // 12345 is out of range
  ASSERT_EQ(e->UserTypeText("2"), S_OK);
  EXPECT_EQ(e->UserPressReturn(), S_OK);
  // Just one notification: the refused Return above sent none.
  EXPECT_EQ(c->returns, 1);
  e->SetReadOnlyFlag(1);
  EXPECT_EQ(e->UserTypeText("3"), E_UNEXPECTED);
}

}  // namespace

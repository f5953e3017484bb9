#pragma once
// A modal message window: a title, a text and a row of answer buttons chosen by the style.
// DisplayBlocked shows it, waits for the user's answer through the front-end's modal runner,
// hides it and returns the answer. Without a runner nobody can answer: the window reports the
// check "ZEMDlgNotify::DisplayBlocked without a front-end" and answers Closed at once.
#include "host/ui/ZEMDlgModalRunner.h"
#include "host/ui/ZEMVidFraWindow.h"

class ZEMDlgNotify : public ZEMVidFraWindow {
  ZEM_DECLARE_INTERFACE(ZEMDlgNotify)
  ZEM_VID_DECLARE_META
 public:
  // Style bits: one icon, one button set (OK alone when none is given).
  enum Style {
    InformationIcon = 0x0004000,
    WarningIcon = 0x0008000,
    ErrorIcon = 0x0010000,
    QuestionIcon = 0x0020000,
    OKButton = 0x4000000,
    OKCancelButtons = 0x8000000,
    YesNoButtons = 0x10000000,
    YesNoCancelButtons = 0x20000000,
  };
  // Answers: the button pressed, or Closed for the title-bar close button.
  enum Answer { NoAnswer = 0, OK = 0x01, Cancel = 0x02, Yes = 0x04, No = 0x08, Closed = 0x10 };

  ZEMDlgNotify(ZEMCommand* parent, const char* name, int style);

  void SetText(const ZEMUnicodeString& text);
  const ZEMUnicodeString& GetText() const { return _Text; }
  // The answers the style offers, as a mask of Answer values (Closed always included).
  int GetAnswerButtons() const;
  // The icon bit of the style, 0 for none.
  int GetIcon() const;

  // Sets the text and the title, shows the window modally and returns the answer.
  int DisplayBlocked(const ZEMUnicodeString& text, const ZEMUnicodeString& title);
  bool IsInModalWait() const { return _InModal; }

  // User entry point while the window waits: E_UNEXPECTED outside the wait, E_INVALIDARG for
  // an answer the window does not offer. The title-bar close (UserClose) answers Closed.
  HRESULT UserAnswer(int answer);
  HRESULT UserClose() override { return UserAnswer(Closed); }

  // The front-end's runner (borrowed); returns the previous one.
  static ZEMDlgModalRunner* SetModalRunner(ZEMDlgModalRunner* runner);
  static ZEMDlgModalRunner* GetModalRunner();

 protected:
  ~ZEMDlgNotify() override = default;

 private:
  ZEMUnicodeString _Text;
  int _Answer = NoAnswer;
  bool _InModal = false;
};

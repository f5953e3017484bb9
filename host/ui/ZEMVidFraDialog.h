#pragma once
// A dialog window: a window with a row of standard buttons. A click on an accepting button
// (OK, Yes, Apply) raises ApplyButtonClicked; on a rejecting one (Cancel, No, Close, Reject)
// RejectButtonClicked; on Help HelpButtonClicked; each with the button in a
// ZEMVidFraDialogButtonClickedEventArgs. Escape acts as a click on the escape button. With the
// auto-close flag on, a button click hides the dialog after its event.
#include "host/ui/ZEMVidFraWindow.h"

class ZEMVidFraDialog : public ZEMVidFraWindow {
  ZEM_DECLARE_INTERFACE(ZEMVidFraDialog)
  ZEM_VID_DECLARE_META
 public:
  enum StandardButton {
    NoButton = 0,
    OK = 0x01,
    Cancel = 0x02,
    Yes = 0x04,
    No = 0x08,
    Close = 0x10,
    Reject = 0x20,
    Help = 0x40,
    Apply = 0x80,
  };

  static const ZEMSYPEvent* ApplyButtonClicked();
  static const ZEMSYPEvent* RejectButtonClicked();
  static const ZEMSYPEvent* HelpButtonClicked();

  ZEMVidFraDialog(ZEMCommand* parent, const char* name, int style = 0)
      : ZEMVidFraWindow(parent, name, style) {}

  // The set of buttons shown, a mask of StandardButton values. New buttons are enabled.
  void SetStandardButtons(int buttons);
  int GetStandardButtons() const { return _Buttons; }
  // Enables or disables one standard button. A button that is not shown yet keeps the state
  // until SetStandardButtons shows it. E_INVALIDARG for a value that is not one button.
  HRESULT SetButtonEnableFlag(int button, int enabled);
  int GetButtonEnableFlag(int button) const;
  // The button Escape clicks (NoButton: Escape does nothing).
  void SetEscapeButton(int button);
  int GetEscapeButton() const { return _EscapeButton; }

  // User entry points. E_UNEXPECTED when the dialog is not reachable, the button not shown or
  // disabled, or (Escape) there is no escape button.
  HRESULT UserClickButton(int button);
  HRESULT UserPressEscape();

 protected:
  ~ZEMVidFraDialog() override = default;

 private:
  static bool IsSingleButton(int button) { return button > 0 && (button & (button - 1)) == 0; }

  int _Buttons = 0;
  int _DisabledButtons = 0;
  int _EscapeButton = NoButton;
};

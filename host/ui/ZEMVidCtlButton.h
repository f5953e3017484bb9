#pragma once
// A push button, or a check button when made with the Check style. A click by the user sends
// the mouse-release notification, then the click notification (a check button changes its
// state first); releasing the mouse over the button without a click sends only the first.
#include "host/ui/ZEMVidCtl.h"

class ZEMVidCtlButton : public ZEMVidCtl {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlButton)
  ZEM_VID_DECLARE_META
 public:
  enum Style { Push = 0, Check = 1 };
  static constexpr const char* MouseReleaseKind = "ZEMVidCtlButton.MouseRelease";
  static constexpr const char* ClickKind = "ZEMVidCtlButton.Click";

  ZEMVidCtlButton(ZEMCommand* parentCommand, const char* name, int style = Push)
      : ZEMVidCtl(parentCommand, name), _Style(style == Check ? Check : Push) {}

  int GetStyle() const { return _Style; }
  void SetTitle(const ZEMUnicodeString& title);
  const ZEMUnicodeString& GetTitle() const { return _Title; }
  // The icon file name (a name under the icon resources, "I_SUPlus.png") and its size.
  void SetIconName(const char* fileName);
  const ZEMString& GetIconName() const { return _IconName; }
  void SetIconDimension(int width, int height);
  void GetIconDimension(int& oWidth, int& oHeight) const;
  // 1 checked, 0 not; by program it sends nothing. A push button keeps 0.
  void SetCheckState(int state);
  int GetCheckState() const { return _CheckState; }

  ZEMNotification* GetMouseReleaseNotification() { return GetNotification(MouseReleaseKind); }
  ZEMNotification* GetClickNotification() { return GetNotification(ClickKind); }

  // User entry points.
  HRESULT UserClick();
  HRESULT UserReleaseMouse();
  // Clicks when the check state differs from `state`; S_FALSE when it is already so.
  HRESULT UserCheck(int state);

 protected:
  ~ZEMVidCtlButton() override = default;

 private:
  int _Style;
  int _CheckState = 0;
  ZEMUnicodeString _Title;
  ZEMString _IconName;
  int _IconWidth = 0;
  int _IconHeight = 0;
};

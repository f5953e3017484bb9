#pragma once
// A top-level window: a title, window flags and one applicative widget as its content. A new
// window is hidden. Its title-bar close button (when the close-button flag is on) sends the
// close notification; the window hides itself then only with the auto-close flag on,
// otherwise whoever listens decides.
//
// Every window is known to the toolkit while it exists, so that a front-end or the automation
// driver finds the windows shown (GetWindows, FindShownWindow).
#include <vector>

#include "host/ui/ZEMVidWidget.h"

class ZEMVidFraWindow : public ZEMVidWidget {
  ZEM_DECLARE_INTERFACE(ZEMVidFraWindow)
  ZEM_VID_DECLARE_META
 public:
  static constexpr const char* CloseKind = "ZEMVidFraWindow.Close";

  // `parent` is the father command (a window, the main window or a command); `style` is
  // reserved for the window kinds that use it.
  ZEMVidFraWindow(ZEMCommand* parent, const char* name, int style = 0);

  void SetTitle(const ZEMUnicodeString& title);
  const ZEMUnicodeString& GetTitle() const { return _Title; }
  int GetStyle() const { return _Style; }

  // The window's content; the window takes a reference. Only one: E_UNEXPECTED for a second.
  HRESULT SetApplicativeWidget(ZEMVidWidget* widget);
  ZEMVidWidget* GetApplicativeWidget() const { return GetChild(1); }

  void SetCloseButtonFlag(int on) { SetFlag(_CloseButton, on); }
  int GetCloseButtonFlag() const { return _CloseButton; }
  void SetAutoCloseFlag(int on) { SetFlag(_AutoClose, on); }
  int GetAutoCloseFlag() const { return _AutoClose; }
  void SetCompactFlag(int on) { SetFlag(_Compact, on); }
  int GetCompactFlag() const { return _Compact; }
  void SetResizableFlag(int on) { SetFlag(_Resizable, on); }
  int GetResizableFlag() const { return _Resizable; }
  void SetMinimizeFlag(int on) { SetFlag(_Minimize, on); }
  int GetMinimizeFlag() const { return _Minimize; }

  ZEMNotification* GetCloseNotification() { return GetNotification(CloseKind); }

  // User entry point: the title-bar close button. E_UNEXPECTED when the window is not shown
  // or has no close button.
  virtual HRESULT UserClose();

  // The windows that exist, oldest first (borrowed).
  static std::vector<ZEMVidFraWindow*> GetWindows();
  // The newest shown window of that name, or null.
  static ZEMVidFraWindow* FindShownWindow(const char* name);

 protected:
  ~ZEMVidFraWindow() override;
  // Hides the window when the auto-close flag is on.
  void AutoClose();

 private:
  void SetFlag(int& flag, int on);

  ZEMUnicodeString _Title;
  int _Style;
  int _CloseButton = 1;
  int _AutoClose = 0;
  int _Compact = 0;
  int _Resizable = 1;
  int _Minimize = 0;
};

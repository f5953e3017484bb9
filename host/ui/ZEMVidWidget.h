#pragma once
// A widget of the headless toolkit: the state a front-end shows, and the events it raises.
// Widgets are commands: their notifications (clicks, mouse releases, return pressed) reach
// listeners added with AddAnalyseNotificationCB, and go on to the father command when nobody
// listens. Widget events (ComboSelect, ...) reach the handler objects added with AddHandler.
//
// Ownership: a widget placed in a layout or a window is held (counted) by it; the creator
// releases its creation reference once the widget is placed. The parent widget is a borrowed
// back pointer, cleared when the parent goes. A widget keeps its handlers and drops them with
// itself.
//
// User entry points (User...) act as the user does: they refuse (E_UNEXPECTED) a widget that
// is hidden or disabled, itself or through an ancestor, change the state and raise the events
// a real toolkit raises. Programmatic setters change the state and tell the observers; only
// SetSelectedIndex of a combo raises an event, as the host's toolkit does.
#include <string>
#include <utility>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/dialog/ZEMCommand.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/ui/ZEMSYPEvent.h"
#include "host/ui/ZEMVidMeta.h"

class ZEMSYPEventArgs;
class ZEMSYPEventHandler;

class ZEMVidWidget : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMVidWidget)
  ZEM_VID_DECLARE_META
 public:
  // `parentCommand` becomes the father for notifications; it may be null.
  ZEMVidWidget(ZEMCommand* parentCommand, const char* name);

  void SetVisibleFlag(int visible);
  int GetVisibleFlag() const { return _Visible; }
  void SetEnableFlag(int enabled);
  int GetEnableFlag() const { return _Enabled; }
  // The smallest size the front-end gives the widget, in pixels.
  void SetMinimumDimension(int width, int height);
  void GetMinimumDimension(int& oWidth, int& oHeight) const;

  // The widget tree. Children are counted from 1.
  ZEMVidWidget* GetParentWidget() const { return _pParentWidget; }
  int GetChildCount() const { return static_cast<int>(_Children.size()); }
  ZEMVidWidget* GetChild(int position) const;
  // This widget or the first descendant, depth first, with that name; null when none.
  ZEMVidWidget* FindWidget(const char* name);
  // Visible, itself and every ancestor.
  bool IsShown() const;
  // Shown and enabled, itself and every ancestor: the user can act on it.
  bool IsReachable() const;

  // Binds a handler to an event this widget raises; the widget takes a reference on it.
  // The flags are reserved (0).
  HRESULT AddHandler(const ZEMSYPEvent* event, ZEMSYPEventHandler* handler, int flags);
  // Handlers bound to `event` (all events when null) whose target is still alive.
  int GetHandlerCount(const ZEMSYPEvent* event = nullptr) const;
  // Calls the handlers of `event` in the order added, nested in this call. The arguments are
  // made from the event when null. The widget stays alive until the last handler returned.
  void RaiseEvent(const ZEMSYPEvent* event, ZEMSYPEventArgs* args = nullptr);

  // The widget's notification of a kind, made on first use and kept with the widget, so that
  // listeners can name it with AddAnalyseNotificationCB.
  ZEMNotification* GetNotification(const char* kind);
  // Sends the notification of that kind to its listeners (see ZEMCommand::SendNotification).
  void SendKindNotification(const char* kind);

 protected:
  ~ZEMVidWidget() override;
  // Makes `child` a child of this widget, taking a reference on it. Refuses a null child, a
  // child that already has a parent and a child that is this widget or one of its ancestors.
  HRESULT AdoptChild(ZEMVidWidget* child);
  // S_OK when the user can act on the widget now, else E_UNEXPECTED.
  HRESULT CheckUserAction() const { return IsReachable() ? S_OK : E_UNEXPECTED; }
  // For constructors of widgets that start hidden (windows): no observer is told.
  void SetInitialVisibility(int visible) { _Visible = visible ? 1 : 0; }

 private:
  struct Binding {
    const ZEMSYPEvent* event;
    ZEMVar<ZEMSYPEventHandler> handler;  // counted
  };

  int _Visible = 1;
  int _Enabled = 1;
  int _MinWidth = 0;
  int _MinHeight = 0;
  ZEMVidWidget* _pParentWidget = nullptr;       // back pointer, borrowed
  std::vector<ZEMVar<ZEMVidWidget>> _Children;  // counted
  std::vector<Binding> _Handlers;
  std::vector<std::pair<std::string, ZEMVar<ZEMNotification>>> _Notifications;  // counted
};

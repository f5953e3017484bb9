/*
 * Implements the widget tree, its visible and enabled state, and the delivery of events and
 * notifications. A parent holds references to its children, while a child points back to its
 * parent without one. State is changed before observers are told, so they read the new value.
 * Events go to handlers bound by event address, and notifications are created by kind on first
 * request and then reused.
 */
#include "host/ui/ZEMVidWidget.h"

#include "host/ui/ZEMCheckReport.h"
#include "host/ui/ZEMSYPEventArgs.h"
#include "host/ui/ZEMSYPEventHandler.h"
#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidWidget)
ZEM_VID_IMPLEMENT_META(ZEMVidWidget, ZEMCommand)

ZEMVidWidget::ZEMVidWidget(ZEMCommand* parentCommand, const char* name)
    : ZEMCommand(parentCommand, name) {}

ZEMVidWidget::~ZEMVidWidget() {
  // Derived parts are already destroyed here, so observers may use the pointer only as an
  // identity.
  ZEMVidObserver::NotifyDestroyed(this);
  // A child can outlive its parent through another reference; clearing the link keeps its upward
  // walks from reaching a destroyed widget and lets it be adopted again.
  for (auto& child : _Children)
    if (child->_pParentWidget == this) child->_pParentWidget = nullptr;
}

void ZEMVidWidget::SetVisibleFlag(int visible) {
  visible = visible ? 1 : 0;
  if (visible == _Visible) return;
  _Visible = visible;
  ZEMVidObserver::NotifyShownHidden(this, visible != 0);
}

void ZEMVidWidget::SetEnableFlag(int enabled) {
  enabled = enabled ? 1 : 0;
  if (enabled == _Enabled) return;
  _Enabled = enabled;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Enabled);
}

void ZEMVidWidget::SetMinimumDimension(int width, int height) {
  _MinWidth = width < 0 ? 0 : width;
  _MinHeight = height < 0 ? 0 : height;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::MinimumDimension);
}

void ZEMVidWidget::GetMinimumDimension(int& oWidth, int& oHeight) const {
  oWidth = _MinWidth;
  oHeight = _MinHeight;
}

ZEMVidWidget* ZEMVidWidget::GetChild(int position) const {
  // Positions count from 1, so position 1 is _Children[0].
  if (position < 1 || position > GetChildCount()) return nullptr;
  return _Children[static_cast<std::size_t>(position - 1)].get();
}

ZEMVidWidget* ZEMVidWidget::FindWidget(const char* name) {
  if (!name) return nullptr;
  // The widget itself comes first, then each child's whole subtree in order, so the first match in
  // depth wins when names repeat.
  if (std::string(GetName()) == name) return this;
  for (auto& child : _Children)
    if (ZEMVidWidget* found = child->FindWidget(name)) return found;
  return nullptr;
}

bool ZEMVidWidget::IsShown() const {
  for (const ZEMVidWidget* w = this; w; w = w->_pParentWidget)
    if (!w->_Visible) return false;
  return true;
}

bool ZEMVidWidget::IsReachable() const {
  // One hidden or disabled ancestor is enough to make the widget unreachable, whatever its own
  // flags say.
  for (const ZEMVidWidget* w = this; w; w = w->_pParentWidget)
    if (!w->_Visible || !w->_Enabled) return false;
  return true;
}

HRESULT ZEMVidWidget::AdoptChild(ZEMVidWidget* child) {
  if (!child || child->_pParentWidget) return E_INVALIDARG;
  // Refuses the widget itself and its ancestors, since a cycle would make the upward walks
  // endless.
  for (const ZEMVidWidget* w = this; w; w = w->_pParentWidget)
    if (w == child) return E_INVALIDARG;
  _Children.emplace_back(child);
  child->_pParentWidget = this;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Layout);
  return S_OK;
}

HRESULT ZEMVidWidget::AddHandler(const ZEMSYPEvent* event, ZEMSYPEventHandler* handler, int) {
  if (!event) {
    ZEMCheckReport::Report("i_pEvent");
    return E_INVALIDARG;
  }
  if (!handler) {
    ZEMCheckReport::Report("i_pHandler");
    return E_INVALIDARG;
  }
  // Duplicates are not filtered: a handler added twice for an event is invoked twice.
  _Handlers.push_back(Binding{event, ZEMVar<ZEMSYPEventHandler>(handler)});
  return S_OK;
}

int ZEMVidWidget::GetHandlerCount(const ZEMSYPEvent* event) const {
  int n = 0;
  // A null event counts the bindings of all events; handlers whose target is gone are left out.
  for (const Binding& b : _Handlers)
    if ((!event || b.event == event) && !b.handler->IsTargetGone()) ++n;
  return n;
}

void ZEMVidWidget::RaiseEvent(const ZEMSYPEvent* event, ZEMSYPEventArgs* args) {
  if (!event) return;
  ZEMVar<ZEMVidWidget> self(this);  // a handler may release the last other reference
  ZEMVar<ZEMSYPEventArgs> keep(args);
  if (!keep) {
    keep = ZEMVar<ZEMSYPEventArgs>::Adopt(new ZEMSYPEventArgs(event));
    if (!keep) return;  // no memory: the event is lost, as a toolkit out of memory would
  }
  // Handlers added while the event runs are called from the next raise on.
  std::vector<ZEMVar<ZEMSYPEventHandler>> handlers;
  for (const Binding& b : _Handlers)
    if (b.event == event) handlers.push_back(b.handler);
  // Works on its own references, so a handler may change _Handlers without disturbing this loop.
  for (auto& h : handlers) h->Invoke(this, keep);
}

ZEMNotification* ZEMVidWidget::GetNotification(const char* kind) {
  // A null kind shares the entry of the empty name.
  const std::string k = kind ? kind : "";
  for (auto& [name, n] : _Notifications)
    if (name == k) return n;
  auto n = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification(k.c_str()));
  if (!n) return nullptr;
  _Notifications.emplace_back(k, n);
  // The list keeps the reference, so the caller receives a borrowed pointer.
  return n;
}

void ZEMVidWidget::SendKindNotification(const char* kind) {
  ZEMVar<ZEMNotification> n(GetNotification(kind));
  if (n) SendNotification(n);
}

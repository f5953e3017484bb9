/*
 * Stands between a tree model and the observers that display it. Changes raised by the controller,
 * a new centring and changes of the watched selection go through one loop over the observers. The
 * box updates its own state before that loop, so an observer can read the new values from it. It
 * holds a counted reference to the controller, which keeps only a plain pointer back.
 */
#include "host/frame/ZEMNavigBox.h"

#include <algorithm>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMNavigTreeObserver.h"
#include "host/frame/ZEMSO.h"

ZEM_IMPLEMENT_INTERFACE(ZEMNavigBox)

ZEMNavigBox::ZEMNavigBox(bool withController, const char* name) : ZEMCommand(name) {
  if (withController)
    _pController = ZEMVar<ZEMNavigController>::Adopt(new ZEMNavigController(this));
}

ZEMNavigBox::~ZEMNavigBox() {
  // Someone else may still hold the controller, and its next notification would otherwise go
  // through a pointer to a destroyed box.
  if (_pController) _pController->DetachBox();
}

void ZEMNavigBox::AddObserver(ZEMNavigTreeObserver* observer) {
  if (observer && std::find(_Observers.begin(), _Observers.end(), observer) == _Observers.end())
    _Observers.push_back(observer);
}

void ZEMNavigBox::RemoveObserver(ZEMNavigTreeObserver* observer) {
  _Observers.erase(std::remove(_Observers.begin(), _Observers.end(), observer), _Observers.end());
}

// The counted reference taken here keeps the box alive until the loop ends, even if an observer
// releases the last other one.
template <class F>
void ZEMNavigBox::ForEachObserver(F f) {
  // An observer may remove itself or another while it is told: walk a copy and skip those
  // removed meanwhile.
  ZEMVar<ZEMNavigBox> keep(this);
  // An observer added during the walk is not in the copy, so it hears only of changes raised after
  // it was added.
  std::vector<ZEMNavigTreeObserver*> copy = _Observers;
  for (ZEMNavigTreeObserver* o : copy)
    if (std::find(_Observers.begin(), _Observers.end(), o) != _Observers.end()) f(o);
}

void ZEMNavigBox::WatchSelection(ZEMCSO* cso) {
  // There is one callback slot, so the earlier subscription is removed before the slot is reused;
  // 0 means that nothing is watched.
  if (_SelectionCallback) RemoveAnalyseNotificationCB(_SelectionCallback);
  _SelectionCallback = 0;
  _WatchedSelection.Set(cso);
  if (cso)
    _SelectionCallback = AddAnalyseNotificationCB(cso, cso->GetChangeNotification(),
                                                  &ZEMNavigBox::OnSelectionChangedCB, nullptr);
}

ZEMCSO* ZEMNavigBox::GetWatchedSelection() const {
  ZEMBaseUnknown_var cso = _WatchedSelection.Get();
  // The local variable's reference ends on return, so the caller must not count on the selection
  // living longer than its other holders keep it.
  return dynamic_cast<ZEMCSO*>(cso.get());
}

void ZEMNavigBox::OnSelectionChangedCB(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  ForEachObserver([this](ZEMNavigTreeObserver* o) { o->OnSelectionChanged(this); });
}

void ZEMNavigBox::SetCentering(std::vector<ZEMIGraphNode*> nodes, ZEMSO* objects) {
  // The earlier nodes are replaced, not added to. The list counts its graph nodes, so one that
  // leaves the tree stays alive here until the next centring or root change.
  _CenteredNodes.RemoveAll();
  for (ZEMIGraphNode* n : nodes)
    if (n) _CenteredNodes.Append(ZEMBaseUnknown_var(n));
  _pCenteredObjects = objects;
  ++_CenterCount;
  ForEachObserver([this](ZEMNavigTreeObserver* o) { o->OnCentered(this); });
}

ZEMListValZEMBaseUnknown_var* ZEMNavigBox::GetCenteredNodes() const {
  return new ZEMListValZEMBaseUnknown_var(_CenteredNodes);
}

void ZEMNavigBox::NotifyRootChanged() {
  // These graph nodes belong to the tree that was replaced. The centred objects and the centring
  // count are kept.
  _CenteredNodes.RemoveAll();
  ForEachObserver([this](ZEMNavigTreeObserver* o) { o->OnRootChanged(this); });
}

void ZEMNavigBox::NotifyExpanded(ZEMIGraphNode* node, bool expanded) {
  ForEachObserver([&](ZEMNavigTreeObserver* o) {
    if (expanded)
      o->OnExpanded(this, node);
    else
      o->OnCollapsed(this, node);
  });
}

void ZEMNavigBox::NotifyChildrenChanged(ZEMIGraphNode* node) {
  ForEachObserver([&](ZEMNavigTreeObserver* o) { o->OnChildrenChanged(this, node); });
}

void ZEMNavigBox::NotifyMarkChanged(ZEMIGraphNode* node) {
  ForEachObserver([&](ZEMNavigTreeObserver* o) { o->OnMarkChanged(this, node); });
}

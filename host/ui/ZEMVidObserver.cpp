/*
 * Passes each widget change to the attached observers, synchronously and in the order they were
 * attached. All notify functions share one loop over one process-wide list, which holds borrowed
 * pointers.
 */
#include "host/ui/ZEMVidObserver.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<ZEMVidObserver*>& Observers() {
  static std::vector<ZEMVidObserver*> observers;
  return observers;
}

// A copy: an observer may attach or detach others while it is called.
template <class F>
void ForEach(F f) {
  const std::vector<ZEMVidObserver*> copy = Observers();
  for (ZEMVidObserver* o : copy)
    if (std::find(Observers().begin(), Observers().end(), o) != Observers().end()) f(o);
}
}  // namespace

void ZEMVidObserver::Attach(ZEMVidObserver* observer) {
  // Ignores null and duplicates, so an observer hears each change once.
  if (observer && std::find(Observers().begin(), Observers().end(), observer) == Observers().end())
    Observers().push_back(observer);
}

void ZEMVidObserver::Detach(ZEMVidObserver* observer) {
  auto& v = Observers();
  v.erase(std::remove(v.begin(), v.end(), observer), v.end());
}

void ZEMVidObserver::NotifyPropertyChanged(ZEMVidWidget* w, const char* property) {
  ForEach([&](ZEMVidObserver* o) { o->OnPropertyChanged(w, property); });
}

void ZEMVidObserver::NotifyLinesChanged(ZEMVidWidget* w) {
  ForEach([&](ZEMVidObserver* o) { o->OnLinesChanged(w); });
}

void ZEMVidObserver::NotifyShownHidden(ZEMVidWidget* w, bool visible) {
  ForEach([&](ZEMVidObserver* o) { o->OnShownHidden(w, visible); });
}

void ZEMVidObserver::NotifyDestroyed(ZEMVidWidget* w) {
  ForEach([&](ZEMVidObserver* o) { o->OnDestroyed(w); });
}

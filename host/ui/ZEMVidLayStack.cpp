/*
 * Stores the stack's direction and alignment, replaces unknown values with defaults and reports
 * each call as a layout change.
 */
#include "host/ui/ZEMVidLayStack.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidLayStack)
ZEM_VID_IMPLEMENT_META(ZEMVidLayStack, ZEMVidWidget)

void ZEMVidLayStack::SetOrientation(int orientation) {
  _Orientation = orientation == Horizontal ? Horizontal : Vertical;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Layout);
}

void ZEMVidLayStack::SetHAlignment(int alignment) {
  // Relies on Fill and Right being the lowest and highest enumerators.
  _HAlignment = alignment >= Fill && alignment <= Right ? alignment : Fill;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Layout);
}

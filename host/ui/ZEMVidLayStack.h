#pragma once
// A stack layout: children one after the other, in the order appended.
#include "host/ui/ZEMVidWidget.h"

class ZEMVidLayStack : public ZEMVidWidget {
  ZEM_DECLARE_INTERFACE(ZEMVidLayStack)
  ZEM_VID_DECLARE_META
 public:
  enum Orientation { Vertical = 0, Horizontal = 1 };
  // Where the children sit across the stack when they do not fill it.
  enum HAlignment { Fill = 0, Left = 1, Center = 2, Right = 3 };

  ZEMVidLayStack(ZEMCommand* parentCommand, const char* name) : ZEMVidWidget(parentCommand, name) {}

  void SetOrientation(int orientation);
  int GetOrientation() const { return _Orientation; }
  void SetHAlignment(int alignment);
  int GetHAlignment() const { return _HAlignment; }
  // Places the child last (the stack takes a reference); fails as ZEMVidLayGrid::Attach does.
  HRESULT Append(ZEMVidWidget* child) { return AdoptChild(child); }

 protected:
  ~ZEMVidLayStack() override = default;

 private:
  int _Orientation = Vertical;
  int _HAlignment = Fill;
};

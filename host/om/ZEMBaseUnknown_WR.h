#pragma once
// Weak references: they hold no reference and turn null when the object dies.
#include "host/om/ZEMBaseUnknown_var.h"

// Shared between an object and the weak references to it; freed by whichever goes last. The
// object finds its block in a side table (see ZEMBaseUnknown), a weak reference holds it.
struct ZEMWeakBlock {
  ZEMBaseUnknown* object;  // null once the object is gone
  long weakRefs;
};

class ZEMBaseUnknown_WR {
 public:
  ZEMBaseUnknown_WR() = default;
  ZEMBaseUnknown_WR(ZEMBaseUnknown* object) { Set(object); }
  ZEMBaseUnknown_WR(const ZEMBaseUnknown_WR& other) { Attach(other._pBlock); }
  ZEMBaseUnknown_WR& operator=(const ZEMBaseUnknown_WR& other) {
    if (this != &other) {
      ZEMWeakBlock* block = other._pBlock;
      if (block) ++block->weakRefs;
      Reset();
      _pBlock = block;
    }
    return *this;
  }
  ZEMBaseUnknown_WR& operator=(ZEMBaseUnknown* object) {
    Set(object);
    return *this;
  }
  ~ZEMBaseUnknown_WR() { Reset(); }

  // Without memory for the object's block the reference stays empty (gone).
  void Set(ZEMBaseUnknown* object) {
    Reset();
    if (object) Attach(object->WeakBlock());
  }
  // A counted reference on the object, or null once it is gone.
  ZEMBaseUnknown_var Get() const { return ZEMBaseUnknown_var(_pBlock ? _pBlock->object : nullptr); }
  operator ZEMBaseUnknown_var() const { return Get(); }
  bool IsGone() const { return !_pBlock || !_pBlock->object; }
  void Reset();

 private:
  void Attach(ZEMWeakBlock* block);
  ZEMWeakBlock* _pBlock = nullptr;
};

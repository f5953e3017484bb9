#pragma once
// Counted smart references. A _var holds one reference: it takes one when it is given a
// pointer or copied, and releases it on reassignment and destruction. To take over a
// reference the caller already owns (a creation or an out argument), use Adopt.
#include <utility>

#include "host/om/ZEMBaseUnknown.h"

template <class T>
class ZEMVar {
 public:
  ZEMVar() = default;
  ZEMVar(std::nullptr_t) {}
  ZEMVar(T* p) : _p(p) {
    if (_p) _p->AddRef();
  }
  ZEMVar(const ZEMVar& other) : ZEMVar(other._p) {}
  ZEMVar(ZEMVar&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
  ~ZEMVar() { Reset(); }

  ZEMVar& operator=(const ZEMVar& other) {
    ZEMVar keep(other);
    std::swap(_p, keep._p);
    return *this;
  }
  ZEMVar& operator=(ZEMVar&& other) noexcept {
    ZEMVar keep(std::move(other));
    std::swap(_p, keep._p);
    return *this;
  }
  ZEMVar& operator=(T* p) { return *this = ZEMVar(p); }
  ZEMVar& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Takes over one reference that the caller owns; no AddRef.
  static ZEMVar Adopt(T* p) {
    ZEMVar v;
    v._p = p;
    return v;
  }
  // Gives the reference away to the caller; the _var is null afterwards.
  T* Detach() { return std::exchange(_p, nullptr); }
  void Reset() {
    if (T* p = std::exchange(_p, nullptr)) p->Release();
  }

  T* get() const { return _p; }
  operator T*() const { return _p; }
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }
  // For out arguments of type T**: the _var is emptied first and owns what is written.
  T** Out() {
    Reset();
    return &_p;
  }
  friend bool operator==(const ZEMVar& a, const ZEMVar& b) { return a._p == b._p; }

 private:
  T* _p = nullptr;
};

// A typed reference found by QueryInterface: null when the object does not offer it.
template <class I>
ZEMVar<I> ZEMQueryVar(ZEMBaseUnknown* object) {
  return ZEMVar<I>::Adopt(ZEMQueryInterface<I>(object));
}

using ZEMBaseUnknown_var = ZEMVar<ZEMBaseUnknown>;

#include "host/base/ZEMList.h"
using ZEMListValZEMBaseUnknown_var = ZEMListVal<ZEMBaseUnknown_var>;

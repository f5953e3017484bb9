#pragma once
// QueryInterface without a dynamic_cast, for a final class and the interfaces its callers
// ask it for most: whether the class offers each listed interface is decided when it is
// compiled (std::is_base_of), and the answer is a static cast, or E_NOINTERFACE at once
// for a listed interface it lacks, which is where a dynamic_cast costs most. An identifier
// not in the list is left to the general path. The answers are those of ZEMBaseUnknown's
// QueryInterface: one reference on success, null and E_NOINTERFACE otherwise.
#include <type_traits>

#include "host/om/ZEMBaseUnknown.h"

template <class Self, class... Interfaces>
class ZEMInterfaceTable {
 public:
  // What Answer gives for an identifier that is not listed; no QueryInterface returns it.
  static constexpr HRESULT NotListed = 0x7FFFFFFF;

  // The answer for a listed `iid` (*ppv set), or NotListed. Inline and without an out
  // argument, so that a QueryInterface built on it needs no frame or call.
  [[gnu::always_inline]] static HRESULT Answer(Self* self, const IID& iid, void** ppv) {
    static_assert(std::is_final_v<Self>, "the answers hold for the most derived class only");
    HRESULT rc = NotListed;
    (Try<Interfaces>(self, iid, ppv, rc) || ...);
    return rc;
  }
  // True when `iid` is a listed interface; the answer is then in *ppv and oResult.
  static bool Find(Self* self, const IID& iid, void** ppv, HRESULT& oResult) {
    const HRESULT rc = Answer(self, iid, ppv);
    if (rc == NotListed) return false;
    oResult = rc;
    return true;
  }

 private:
  template <class I>
  [[gnu::always_inline]] static bool Try(Self* self, const IID& iid, void** ppv, HRESULT& oResult) {
    if (&iid != &I::ClassId()) return false;
    if (!ppv) {
      oResult = E_INVALIDARG;
    } else if constexpr (std::is_base_of_v<I, Self> || std::is_same_v<I, Self>) {
      I* p = static_cast<I*>(self);
      *ppv = p;
      p->AddRef();
      oResult = S_OK;
    } else {
      *ppv = nullptr;
      oResult = E_NOINTERFACE;
    }
    return true;
  }
};

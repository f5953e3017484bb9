#pragma once
// An ordered set of objects, usually paths (ZEMPathElement). Counted; it holds one reference
// on each element. Paths are compared as paths (ZEMPathElement::IsEqual), other objects by
// identity. Looking an element up costs O(1) on average: the set keeps a hash index, so
// building a set of a million paths with duplicate checks stays linear.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"

class ZEMPathElement;

class ZEMSO : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMSO)
 public:
  // The mode is kept for the callers that pass one; every set behaves the same.
  explicit ZEMSO(int mode = 0) : _Mode(mode) {}

  int GetSize() const { return static_cast<int>(_Elements.size()); }
  // The element at `position`, counted from 0, borrowed; null outside the set.
  ZEMBaseUnknown* operator[](int position) const;
  // The element at `position` when it is a path, else null (borrowed).
  ZEMPathElement* GetPathElement(int position) const;
  // Position of the first element equal to `object`, or -1.
  int Locate(ZEMBaseUnknown* object) const;
  bool Contains(ZEMBaseUnknown* object) const { return Locate(object) >= 0; }

  // Appends `object`. With the flag 0 an object equal to one the set holds is dropped
  // (S_FALSE); with any other flag it is appended in every case. E_INVALIDARG for null.
  HRESULT AddElement(ZEMBaseUnknown* object, int flag = 0);
  // Removes every element.
  void Empty();
  int GetMode() const { return _Mode; }

 protected:
  ~ZEMSO() override = default;

 private:
  static std::size_t HashOf(ZEMBaseUnknown* object, ZEMPathElement** path);
  static bool Same(ZEMBaseUnknown* a, ZEMPathElement* aPath, ZEMBaseUnknown* b);

  int _Mode;
  std::vector<ZEMBaseUnknown_var> _Elements;         // counted, in the order added
  std::unordered_multimap<std::size_t, int> _Index;  // hash of an element -> its position
};

#pragma once
// A path of objects from a document root (the top) down to a leaf object, as a selection and
// the navigation tree hold them. Counted; it holds one reference on each of its objects.
//
// Positions run from 0 (the top) to GetSize() - 1 (the leaf). Two paths are equal when they
// hold the same objects (by identity) in the same order. A path that a ZEMSO holds must not
// change while it is held: the set indexes it by its hash. Clone it and change the clone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"

class ZEMPathElement final : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMPathElement)
 public:
  ZEMPathElement() = default;
  // A path from the top object down to the leaf, in that order; null entries are skipped.
  explicit ZEMPathElement(const std::vector<ZEMBaseUnknown*>& topToLeaf);

  int GetSize() const { return static_cast<int>(_Size); }
  // The object at `position` (0 = top), borrowed; null outside the path. Inline, as the
  // cursor below: a walk reads paths element by element at every node.
  ZEMBaseUnknown* operator[](int position) const {
    if (position < 0 || position >= GetSize()) return nullptr;
    return _pElements[position];
  }
  ZEMBaseUnknown* GetLeaf() const { return _Size == 0 ? nullptr : _pElements[_Size - 1]; }
  // Position of the first element that is `object`, or -1.
  int Locate(const ZEMBaseUnknown* object) const;

  // Walking up: InitToLeafElement puts the cursor on the leaf; each NextFatherElement then
  // gives the object under the cursor (borrowed) and moves one up: the leaf first, then each
  // father, then null past the top.
  void InitToLeafElement() { _Cursor = GetSize() - 1; }
  ZEMBaseUnknown* NextFatherElement() {
    if (_Cursor < 0 || _Cursor >= GetSize()) return nullptr;
    return _pElements[_Cursor--];
  }

  // Inserts `object` as father of `reference` (directly above it); with a null reference, at
  // the top. An object is never made its own father: when the element that would end up
  // directly below or above it is that same object, the path is left as it is (S_FALSE), so
  // putting the document root on top of a path that starts with it keeps it once.
  // E_INVALIDARG for a null object, E_FAIL when the reference is not in the path,
  // E_OUTOFMEMORY when a long path finds no room to grow.
  HRESULT AddFatherElement(ZEMBaseUnknown* object, ZEMBaseUnknown* reference = nullptr);
  // Inserts `object` as child of `reference` (directly below it); with a null reference,
  // below the leaf, so that it becomes the new leaf. Same rules as AddFatherElement.
  // A new leaf, as a walk adds one to each clone, is appended inline.
  HRESULT AddChildElement(ZEMBaseUnknown* object, ZEMBaseUnknown* reference = nullptr) {
    if (!object || reference || _Size == _Capacity || (_Size != 0 && _pElements[_Size - 1] == object)) [[unlikely]]
      return AddChildElementElsewhere(object, reference);
    _pElements[_Size++] = object;
    object->AddRef();
    return S_OK;  // the cursor stays: it points above the new leaf or past the top
  }

  // An independent copy (the same objects, its own cursor), one reference for the caller;
  // null when the allocator fails.
  ZEMVar<ZEMPathElement> Clone() const;

  // The counted base's allocator (its failures for tests included); the end gives the room
  // straight back to the small-object pool, the size known where the destructor is.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size) noexcept;

  bool IsEqual(const ZEMPathElement* other) const;
  // Consistent with IsEqual: equal paths have equal hashes.
  std::size_t Hash() const;

 protected:
  ~ZEMPathElement() override;

 private:
  HRESULT InsertAt(std::size_t index, ZEMBaseUnknown* object);
  // AddChildElement's other cases: bad arguments, a reference, a full room, the same leaf.
  HRESULT AddChildElementElsewhere(ZEMBaseUnknown* object, ZEMBaseUnknown* reference);
  // Room for at least `count` objects, kept in order; false when no memory is left.
  bool Reserve(std::uint32_t count);

  // Twelve inside, the room a clone keeps for a child included: in a tree of a million nodes
  // most paths ran past eight, and each clone of those went to malloc.
  static constexpr std::uint32_t kInside = 12;

  // Counted (one reference each, taken and given back by the path itself), top first: plain
  // pointers, in _Inside while they fit, else in a block of their own (more than kInside
  // places, so that _pElements always has room for kInside). A clone (one per node of a walk)
  // is then a single allocation: it copies the inside room as one block of fixed size and
  // counts its objects in one loop; the path's end releases them in one loop.
  ZEMBaseUnknown** _pElements = _Inside;
  std::uint32_t _Size = 0;
  std::uint32_t _Capacity = kInside;
  int _Cursor = -1;  // position NextFatherElement gives next
  ZEMBaseUnknown* _Inside[kInside];
};

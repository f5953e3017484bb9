#pragma once
// Counted host objects. Creation gives one reference; the last Release deletes. Every host
// interface and class derives virtually from ZEMBaseUnknown, so an object has exactly one
// counter whatever set of interfaces it inherits, and QueryInterface finds each of them.
// The counted base is one table pointer, a 32-bit count and, in the padding after it, a flag
// saying the object has a weak block: 16 bytes. The block itself lies in a side table keyed
// by the object, read only by weak references and at destruction, as few objects ever get a
// weak reference.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "host/base/ZEMResult.h"
#include "host/om/ZEMInterfaceId.h"

class ZEMMetaClass;
struct ZEMWeakBlock;

class ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMBaseUnknown)

 public:
  // Inline, as the destructor: a walk makes and drops a path at every node.
  ZEMBaseUnknown() { ++_LiveObjects; }
  ZEMBaseUnknown(const ZEMBaseUnknown&) = delete;
  ZEMBaseUnknown& operator=(const ZEMBaseUnknown&) = delete;

  // Inline and not virtual: every counted reference copy goes through them, and no class
  // counts differently (the object shares one counter across all its interfaces).
  // The count never reaches 2^32 for a host object (each reference is a held pointer);
  // debug builds assert it.
  unsigned long AddRef() {
    assert(_RefCount != UINT32_MAX && "reference count overflow");
    return ++_RefCount;
  }
  unsigned long Release() {
    const std::uint32_t left = --_RefCount;
    if (left == 0) [[unlikely]]
      Destroy();
    return left;
  }
  // Gives one reference on the interface in *ppv, or E_NOINTERFACE and null.
  virtual HRESULT QueryInterface(const IID& iid, void** ppv);
  // The object that implements this one; an extension answers its base object.
  virtual ZEMBaseUnknown* GetImpl(int level = 0);
  unsigned long RefCount() const { return _RefCount; }
  // A number the object's maker gives it for its whole life, dense from 0 among the objects
  // it makes (a session numbers its tree nodes in tree order), so that a map keyed by such
  // objects can keep them in an array. Numbers of different makers may coincide: a map
  // still compares the object. False, for most classes, when there is none.
  virtual bool GetDenseNumber(std::uint32_t& oNumber) const {
    (void)oNumber;
    return false;
  }

  // Run-time class identification; classes that declare a meta-class override these.
  virtual ZEMMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* className) const;
  static ZEMMetaClass* MetaObject();

  // The host allocator: null when no memory is left (or a test made it fail), never throws.
  // Small objects come from ZEMSmallObjectPool; the destructor is virtual, so a delete gives
  // the size of the object's own class back.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size) noexcept;

  // Number of host objects alive in the process: tests check it is back at its start. Host
  // objects are made and released on the UI thread only, which the count relies on.
  static long GetLiveObjectCount() { return _LiveObjects; }
  // Makes the allocator fail, for tests: the next `skip` allocations succeed, then `count` fail.
  static void FailAllocations(int skip, int count);

 protected:
  virtual ~ZEMBaseUnknown() {
    if (_HasWeakBlock) [[unlikely]]
      DropWeakBlock();
    --_LiveObjects;
  }

 private:
  friend class ZEMBaseUnknown_WR;
  // The end of the last reference, out of line: inline, the compiler guessed the object's
  // destructor and placed it in every Release, which then was too large to inline itself.
  void Destroy();
  // The object's weak block, made on first use; null when no memory is left.
  ZEMWeakBlock* WeakBlock();
  // Tells the object's weak block the object is gone, and drops it from the side table.
  void DropWeakBlock();

  // A plain counter: host objects are made and released on the UI thread only (one thread,
  // one loop), and every object pays for this count twice, so an atomic one would cost each
  // of them a locked instruction for nothing.
  static long _LiveObjects;

  std::uint32_t _RefCount = 1;
  // Set while a block for this object is in the side table (shared with weak references,
  // cleared on destruction). A flag of its own, not a bit of the count, so that counting
  // stays one instruction.
  bool _HasWeakBlock = false;
};

// Typed QueryInterface: a new reference on the interface, or null.
template <class I>
I* ZEMQueryInterface(ZEMBaseUnknown* object) {
  if (!object) return nullptr;
  void* p = nullptr;
  if (FAILED(object->QueryInterface(I::ClassId(), &p))) return nullptr;
  return static_cast<I*>(p);
}

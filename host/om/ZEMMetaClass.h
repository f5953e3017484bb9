#pragma once
// Meta-classes: the run-time description of a host class (its name, its base's meta-class,
// the framework that declares it). Created once per class and kept for the process.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

class ZEMMetaClass {
 public:
  // Class kinds of the object modeler; 1 is an implementation class.
  enum Kind { Interface = 0, Implementation = 1 };

  ZEMMetaClass(const char* className, int kind, ZEMMetaClass* base, const char* lateType,
               const char* framework, std::size_t objectSize);

  const char* IsA() const { return _ClassName.c_str(); }
  // Non-zero when this class is `className` or derives from it.
  int IsAKindOf(const char* className) const;
  ZEMMetaClass* GetBase() const { return _pBase; }
  int GetKind() const { return _Kind; }
  const char* GetLateType() const { return _LateType.c_str(); }
  const char* GetFramework() const { return _Framework.c_str(); }
  std::size_t GetObjectSize() const { return _ObjectSize; }

 private:
  // Copies: the caller's texts may live in a library that is unloaded first.
  std::string _ClassName;
  int _Kind;
  ZEMMetaClass* _pBase;  // borrowed: meta-classes live as long as the process
  std::string _LateType;
  std::string _Framework;
  std::size_t _ObjectSize;
};

// The object modeler's lock, held while a meta-class is created.
extern std::recursive_mutex om_guard;

// The meta-class of `className`: found when one was made before under that name, else
// made now and kept. The caller holds om_guard.
ZEMMetaClass* fct_RetrieveMetaObject(const char* className, int kind, ZEMMetaClass* base,
                                     const char* lateType, const char* framework,
                                     std::size_t objectSize);
// Number of meta-classes made so far (tests check a class gets exactly one).
int fct_MetaObjectCount();

// The meta-class kept in `slot`, made by `make` the first time, under om_guard. The slot is
// read without the lock once it is set. A function-local static is not used for this: its own
// initialisation guard, taken while another thread holds om_guard, could deadlock.
template <class Make>
ZEMMetaClass* ZEMRetrieveMetaOnce(std::atomic<ZEMMetaClass*>& slot, Make make) {
  if (ZEMMetaClass* meta = slot.load(std::memory_order_acquire)) return meta;
  std::lock_guard<std::recursive_mutex> lock(om_guard);
  ZEMMetaClass* meta = slot.load(std::memory_order_relaxed);
  if (!meta) {
    meta = make();
    slot.store(meta, std::memory_order_release);
  }
  return meta;
}

/*
 * Gives the plug-in's class a meta-class that is fetched on first need and then shared by its
 * objects through one pointer. The type queries go through GetMetaObject, which reads the pointer
 * without a lock and falls back to MetaObject, where om_guard lets one thread at a time fetch it.
 */
#include "tests/om/plugin/ZEMTestPluginObject.h"

#include <atomic>
#include <mutex>

#include "host/om/ZEMMetaClass.h"

namespace {
// Set once, under om_guard, and never reset. Atomic so that GetMetaObject may read it
// without the lock while another thread sets it.
std::atomic<ZEMMetaClass*> g_pMetaObject{nullptr};
std::atomic<int> g_Retrievals{0};
}  // namespace

ZEMTestPluginObject::ZEMTestPluginObject(void* argument) : _HadArgument(argument != nullptr) {}

ZEMMetaClass* ZEMTestPluginObject::MetaObject() {
  std::lock_guard<std::recursive_mutex> lock(om_guard);
  if (!g_pMetaObject.load(std::memory_order_relaxed)) {
    // If the retrieval gives null the pointer stays unset, so the next call asks and counts again.
    ++g_Retrievals;
    g_pMetaObject.store(
        fct_RetrieveMetaObject("ZEMTestPluginObject", ZEMMetaClass::Implementation,
                               ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMTestPluginFramework",
                               sizeof(ZEMTestPluginObject)),
        std::memory_order_release);
  }
  return g_pMetaObject.load(std::memory_order_relaxed);
}

ZEMMetaClass* ZEMTestPluginObject::GetMetaObject() const {
  // This acquire pairs with the release store in MetaObject: a thread that sees the pointer also
  // sees the finished meta-class.
  if (ZEMMetaClass* meta = g_pMetaObject.load(std::memory_order_acquire)) return meta;
  return MetaObject();
}

const char* ZEMTestPluginObject::IsA() const { return GetMetaObject()->IsA(); }

int ZEMTestPluginObject::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

int ZEMTestPluginObject::RetrievalCount() { return g_Retrievals.load(); }

bool ZEMTestPluginObject::IsMetaObjectSet() { return g_pMetaObject.load() != nullptr; }

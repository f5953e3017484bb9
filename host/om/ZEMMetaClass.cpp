/*
 * Keeps one meta-class per class name in a registry and answers kinship by following base
 * pointers. The lock is recursive because ZEMRetrieveMetaOnce already holds it when its maker
 * calls fct_RetrieveMetaObject, which locks again.
 */
#include "host/om/ZEMMetaClass.h"

#include <map>
#include <memory>
#include <string>

std::recursive_mutex om_guard;

ZEMMetaClass::ZEMMetaClass(const char* className, int kind, ZEMMetaClass* base,
                           const char* lateType, const char* framework, std::size_t objectSize)
    : _ClassName(className),
      _Kind(kind),
      _pBase(base),
      _LateType(lateType ? lateType : ""),
      _Framework(framework ? framework : ""),
      _ObjectSize(objectSize) {}

int ZEMMetaClass::IsAKindOf(const char* className) const {
  if (!className) return 0;
  // Compares text, not addresses. For B derived from A, asking B for "A" misses on B, then matches
  // on its base and gives 1.
  for (const ZEMMetaClass* m = this; m; m = m->_pBase)
    if (m->_ClassName == className) return 1;
  return 0;
}

namespace {
std::map<std::string, std::unique_ptr<ZEMMetaClass>>& Registry() {
  static std::map<std::string, std::unique_ptr<ZEMMetaClass>> registry;
  return registry;
}
}  // namespace

ZEMMetaClass* fct_RetrieveMetaObject(const char* className, int kind, ZEMMetaClass* base,
                                     const char* lateType, const char* framework,
                                     std::size_t objectSize) {
  if (!className) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(om_guard);
  auto& slot = Registry()[className];
  // The first call for a name decides: later calls get that object, whatever kind, base or size
  // they pass.
  if (!slot) slot = std::make_unique<ZEMMetaClass>(className, kind, base, lateType, framework, objectSize);
  return slot.get();
}

int fct_MetaObjectCount() {
  std::lock_guard<std::recursive_mutex> lock(om_guard);
  return static_cast<int>(Registry().size());
}

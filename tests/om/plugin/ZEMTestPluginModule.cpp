// The test plug-in's module: its module object, registration table, factory, marker and
// the probes the tests read.
#include <iterator>

#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMOMModule.h"
#include "tests/om/plugin/ZEMTestPluginExports.h"
#include "tests/om/plugin/ZEMTestPluginObject.h"

ZEM_MODULE_EXPORT void* fctCreateZEMTestPluginObject(void* argument);

namespace {
int g_RegistrationCalls = 0;
ZEMOMModule* RegisterTestPlugin();

// Two slots, as the host expects: a null slot, then the registration function.
const ZEMOMRegistrationFunction g_RegistrationTable[] = {nullptr, &RegisterTestPlugin};
ZEMOMModule g_Module(ZEMOMModuleInfo{std::begin(g_RegistrationTable),
                                     std::end(g_RegistrationTable)});

ZEMOMModule* RegisterTestPlugin() {
  ++g_RegistrationCalls;
  ZEMFillDictionary::Register(ZEMTestPluginClassName, &fctCreateZEMTestPluginObject);
  return &g_Module;
}
}  // namespace

// The host allocator may give null: the new-expression then builds nothing and gives null.
// Should the constructor throw, the memory goes back through the host's operator delete.
ZEM_MODULE_EXPORT void* fctCreateZEMTestPluginObject(void* argument) {
  ZEMTestPluginObject* object = new ZEMTestPluginObject(argument);
  if (!object) return nullptr;
  // The dictionary hands the result on as a ZEMBaseUnknown*.
  return static_cast<ZEMBaseUnknown*>(object);
}

ZEM_MODULE_EXPORT int ZEMModuleMarker() { return 1; }

ZEM_MODULE_EXPORT int ZEMTestPlugin_RegistrationCalls() { return g_RegistrationCalls; }
ZEM_MODULE_EXPORT ZEMOMModule* ZEMTestPlugin_Module() { return &g_Module; }
ZEM_MODULE_EXPORT ZEMMetaClass* ZEMTestPlugin_MetaObject() {
  return ZEMTestPluginObject::MetaObject();
}
ZEM_MODULE_EXPORT int ZEMTestPlugin_MetaRetrievals() {
  return ZEMTestPluginObject::RetrievalCount();
}
ZEM_MODULE_EXPORT int ZEMTestPlugin_IsMetaObjectSet() {
  return ZEMTestPluginObject::IsMetaObjectSet() ? 1 : 0;
}

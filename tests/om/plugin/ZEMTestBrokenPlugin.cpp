// A plug-in the dynamic linker refuses: it needs a function nobody defines. Its module
// object would register a class name, so a load that ran any of its code would show.
#include <iterator>

#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMOMModule.h"

extern "C" __attribute__((visibility("default"))) int ZEMTestBrokenPlugin_Missing();

namespace {
ZEMOMModule* RegisterBroken();
const ZEMOMRegistrationFunction g_RegistrationTable[] = {&RegisterBroken};
ZEMOMModule g_Module(ZEMOMModuleInfo{std::begin(g_RegistrationTable),
                                     std::end(g_RegistrationTable)});

void* CreateBroken(void*) {
  ZEMTestBrokenPlugin_Missing();
  return nullptr;
}

ZEMOMModule* RegisterBroken() {
  ZEMFillDictionary::Register("ZEMTestBrokenObject", &CreateBroken);
  return &g_Module;
}
}  // namespace

ZEM_MODULE_EXPORT int ZEMModuleMarker() { return 1; }

// The module's registration with the host: its module object with the bounds of its
// registration table, the registration function, the command's factory and the marker.
#include <new>

#include "command/ZEMUNISelectUnderCmd.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMOMModule.h"

ZEM_MODULE_EXPORT void* fctCreateZEMUNISelectUnderCmd(void* argument);

namespace {

ZEMOMModule* RegisterSelectUnder();

// Read-only after relocation: a null slot, then the module's one registration function.
const ZEMOMRegistrationFunction kRegistrationTable[2] = {nullptr, &RegisterSelectUnder};

// Built before the module's other statics, and never destroyed before the library goes.
ZEMOMModule sModule __attribute__((init_priority(101)))(ZEMOMModuleInfo{kRegistrationTable, kRegistrationTable + 2});

ZEMOMModule* RegisterSelectUnder() {
  ZEMFillDictionary::Register("ZEMUNISelectUnderCmd", &fctCreateZEMUNISelectUnderCmd);
  return &sModule;
}

}  // namespace

// The argument is not used. Null when the host's allocator gives no memory; when the
// constructor throws, the new-expression hands the memory back to the host allocator's
// operator delete and the exception goes on to the caller.
ZEM_MODULE_EXPORT void* fctCreateZEMUNISelectUnderCmd(void*) {
  ZEMUNISelectUnderCmd* command = new ZEMUNISelectUnderCmd();
  // The host wants the ZEMBaseUnknown address, which differs under virtual inheritance.
  return command ? static_cast<ZEMBaseUnknown*>(command) : nullptr;
}

ZEM_MODULE_EXPORT int ZEMModuleMarker() { return 1; }

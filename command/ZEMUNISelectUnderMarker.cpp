// The marker by which the host tells its module libraries from other shared libraries.
#include "host/om/ZEMOMModule.h"

ZEM_MODULE_EXPORT int ZEMModuleMarker() { return 1; }

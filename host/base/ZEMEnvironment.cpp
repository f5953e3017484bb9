/*
 * Turns away null, empty or '='-bearing names before calling getenv.
 */
#include "host/base/ZEMEnvironment.h"

#include <cstdlib>
#include <cstring>

const char* ZEMGetEnv(const char* name) {
  if (!name || !*name || std::strchr(name, '=')) return nullptr;
  return std::getenv(name);
}

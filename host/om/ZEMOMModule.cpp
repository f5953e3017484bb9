#include "host/om/ZEMOMModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "host/om/ZEMFillDictionary.h"

namespace {
struct PendingModules {
  std::mutex lock;
  std::vector<ZEMOMModule*> modules;
};

// Never destroyed: module objects of libraries built before the host's statics, or
// destroyed after them at exit, still reach it.
PendingModules& Pending() {
  static PendingModules* pending = new PendingModules;
  return *pending;
}
}  // namespace

ZEMOMModule::ZEMOMModule(const ZEMOMModuleInfo& info) : _Info(info) {
  PendingModules& p = Pending();
  std::lock_guard<std::mutex> guard(p.lock);
  p.modules.push_back(this);
}

ZEMOMModule::~ZEMOMModule() {
  PendingModules& p = Pending();
  std::lock_guard<std::mutex> guard(p.lock);
  std::erase(p.modules, this);
}

ZEMString ZEMOMModule::GetLibraryPath() const {
  Dl_info where{};
  if (!dladdr(this, &where) || !where.dli_fname) return ZEMString();
  return ZEMString(where.dli_fname);
}

int ZEMOMModule::Walk() {
  if (_Walked) return 0;
  _Walked = true;
  int called = 0;
  ZEMString outer = ZEMFillDictionary::SetRegisteringModule(GetLibraryPath());
  for (const ZEMOMRegistrationFunction* slot = _Info._pStart; slot && slot < _Info._pEnd; ++slot) {
    if (!*slot) continue;
    (*slot)();
    ++called;
  }
  ZEMFillDictionary::SetRegisteringModule(outer);
  return called;
}

std::vector<ZEMOMModule*> ZEMOMModule::WalkPending() {
  std::vector<ZEMOMModule*> walked;
  // A registration function may build further modules (by loading a library): they join
  // the list and are walked in turn.
  while (ZEMOMModule* module = TakePending()) {
    module->Walk();
    walked.push_back(module);
  }
  return walked;
}

ZEMOMModule* ZEMOMModule::TakePending() {
  PendingModules& p = Pending();
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.modules.empty()) return nullptr;
  ZEMOMModule* module = p.modules.front();
  p.modules.erase(p.modules.begin());
  return module;
}

int ZEMOMModule::PendingCount() {
  PendingModules& p = Pending();
  std::lock_guard<std::mutex> guard(p.lock);
  return static_cast<int>(p.modules.size());
}

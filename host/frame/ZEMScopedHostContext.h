#pragma once
// A host context current for a scope: made and made current on construction; on
// destruction shut down (the running command interrupted, delayed destructions run) and the
// previous context made current again. Tests and the command-line tool use it.
#include <memory>

#include "host/frame/ZEMHostContext.h"

class ZEMScopedHostContext {
 public:
  ZEMScopedHostContext();
  ~ZEMScopedHostContext();
  ZEMScopedHostContext(const ZEMScopedHostContext&) = delete;
  ZEMScopedHostContext& operator=(const ZEMScopedHostContext&) = delete;

  ZEMHostContext& operator*() const { return *_pContext; }
  ZEMHostContext* operator->() const { return _pContext.get(); }
  ZEMHostContext* Get() const { return _pContext.get(); }

 private:
  std::unique_ptr<ZEMHostContext> _pContext;
  ZEMHostContext* _pPrevious;  // made current again at the end
};

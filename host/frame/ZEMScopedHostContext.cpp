#include "host/frame/ZEMScopedHostContext.h"

ZEMScopedHostContext::ZEMScopedHostContext()
    : _pContext(std::make_unique<ZEMHostContext>()),
      _pPrevious(ZEMHostContext::SetCurrent(_pContext.get())) {}

ZEMScopedHostContext::~ZEMScopedHostContext() {
  // Shut down while still current: Cancel of the running command reads the frame.
  _pContext->Shutdown();
  ZEMHostContext::SetCurrent(_pPrevious);
  _pContext.reset();
}

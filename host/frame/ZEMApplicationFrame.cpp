/*
 * Creates the frame with a main window already in place and finds the current frame through the
 * host context, giving null without a context.
 */
#include "host/frame/ZEMApplicationFrame.h"

#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMHostContext.h"

ZEM_IMPLEMENT_INTERFACE(ZEMApplicationFrame)

ZEMApplicationFrame::ZEMApplicationFrame()
    : _pMainWindow(ZEMVar<ZEMCommand>::Adopt(new ZEMCommand("MainWindow"))) {}

ZEMApplicationFrame::~ZEMApplicationFrame() = default;

ZEMApplicationFrame* ZEMApplicationFrame::GetFrame() {
  ZEMHostContext* context = ZEMHostContext::GetCurrent();
  return context ? context->GetFrame() : nullptr;
}

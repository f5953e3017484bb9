/*
 * Counts nested dispatches and runs the delayed-destruction queue once the count is back to zero.
 */
#include "host/dialog/ZEMDispatchLoop.h"

#include "host/dialog/ZEMCommand.h"

namespace {
int g_Depth = 0;
}  // namespace

int ZEMDispatchLoop::Dispatch(const std::function<void()>& action) {
  ++g_Depth;
  if (action) action();
  --g_Depth;
  return g_Depth == 0 ? ZEMDelayedDestruction::Run() : 0;
}

int ZEMDispatchLoop::GetDepth() { return g_Depth; }

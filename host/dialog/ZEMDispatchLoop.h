#pragma once
// The loop's dispatch of user actions, for hosts that drive the loop themselves (the
// automation driver, the command-line tool, tests) and for front-ends that forward their
// toolkit's events. Each user action runs nested in Dispatch; when the outermost dispatch
// returns, the objects asked for delayed destruction during it are deleted. A dispatch nested
// in another (a modal message window answering inside an action) leaves them to the outer one.
#include <functional>

class ZEMDispatchLoop {
 public:
  // Runs `action`, then, unless nested, ZEMDelayedDestruction::Run. The number of objects
  // deleted after it (0 when nested).
  static int Dispatch(const std::function<void()>& action);
  // Dispatches in progress (0 between user actions).
  static int GetDepth();
};

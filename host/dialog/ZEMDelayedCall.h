#pragma once
// A call the host's loop makes once, a set time after it was last started: a panel restarts
// it at each change the user makes, so the work runs once, when the user pauses, and never
// inside a keystroke. A call runs as one dispatch of the loop (ZEMDispatchLoop), on the UI
// thread, never nested in the call that started it.
//
// The loop is the front-end's: the Qt front-end is woken by a Qt timer (SetWakeUp) and runs
// the calls that are due (RunDue); the automation driver runs them when the user it plays
// waits (RunPending: every pending call, as if its time had come).
#include <chrono>
#include <functional>

class ZEMDelayedCall {
 public:
  explicit ZEMDelayedCall(std::function<void()> call);
  // A pending call is stopped: it never runs after its owner is gone.
  ~ZEMDelayedCall();
  ZEMDelayedCall(const ZEMDelayedCall&) = delete;
  ZEMDelayedCall& operator=(const ZEMDelayedCall&) = delete;

  // (Re)starts the delay: the call runs `delayMs` from now, and not at the time an earlier
  // start gave.
  void Start(int delayMs);
  void Stop();
  bool IsPending() const { return _Pending; }

  // The loop's side. Each runs the calls in the order of their due times, the ones started
  // while running wait for the next turn; the number of calls run.
  static int RunDue();
  static int RunPending();
  static int GetPendingCount();
  // Milliseconds until the next pending call is due (0: now), -1 when none is pending.
  static int GetNextDelay();
  // Told the delay of the next pending call each time it may have changed (-1: none
  // pending); the front-end then calls RunDue when that time comes. Empty: nobody is told.
  static void SetWakeUp(std::function<void(int delayMs)> wakeUp);

 private:
  static int Run(bool all);
  static void WakeUp();

  std::function<void()> _Call;
  bool _Pending = false;
  std::chrono::steady_clock::time_point _Due;
  unsigned long long _Order = 0;  // start order, for calls due at the same time
};

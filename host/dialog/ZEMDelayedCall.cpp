/*
 * Keeps a process-wide list of borrowed pointers to waiting calls and runs them in turns. Start
 * and Stop change the list and report the next delay through the hook. Run takes a snapshot, sorts
 * it by due time and dispatches the entries that are still waiting. The list has no lock, so its
 * users must share one thread.
 */
#include "host/dialog/ZEMDelayedCall.h"

#include <algorithm>
#include <vector>

#include "host/dialog/ZEMDispatchLoop.h"

namespace {
std::vector<ZEMDelayedCall*>& Pending() {
  static std::vector<ZEMDelayedCall*> pending;
  return pending;
}
std::function<void(int)>& WakeUpHook() {
  static std::function<void(int)> hook;
  return hook;
}
unsigned long long g_Started = 0;
}  // namespace

ZEMDelayedCall::ZEMDelayedCall(std::function<void()> call) : _Call(std::move(call)) {}

ZEMDelayedCall::~ZEMDelayedCall() { Stop(); }

void ZEMDelayedCall::Start(int delayMs) {
  // A restarted call keeps its single entry; only its due time and order change.
  if (!_Pending) Pending().push_back(this);
  _Pending = true;
  _Due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, delayMs));
  _Order = ++g_Started;
  WakeUp();
}

void ZEMDelayedCall::Stop() {
  if (!_Pending) return;
  _Pending = false;
  std::erase(Pending(), this);
  WakeUp();
}

int ZEMDelayedCall::GetPendingCount() { return static_cast<int>(Pending().size()); }

int ZEMDelayedCall::GetNextDelay() {
  if (Pending().empty()) return -1;
  auto next = Pending().front()->_Due;
  for (const ZEMDelayedCall* call : Pending()) next = std::min(next, call->_Due);
  // Rounded up: 0.2 ms left gives 1, not 0, so the hook is not told "now" before the call is due.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

void ZEMDelayedCall::SetWakeUp(std::function<void(int)> wakeUp) {
  WakeUpHook() = std::move(wakeUp);
  WakeUp();
}

void ZEMDelayedCall::WakeUp() {
  if (WakeUpHook()) WakeUpHook()(GetNextDelay());
}

int ZEMDelayedCall::RunDue() { return Run(false); }
int ZEMDelayedCall::RunPending() { return Run(true); }

int ZEMDelayedCall::Run(bool all) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<ZEMDelayedCall*> turn;
  for (ZEMDelayedCall* call : Pending())
    if (all || call->_Due <= now) turn.push_back(call);
  std::sort(turn.begin(), turn.end(), [](const ZEMDelayedCall* a, const ZEMDelayedCall* b) {
    return a->_Due != b->_Due ? a->_Due < b->_Due : a->_Order < b->_Order;
  });
  // Marks the end of this turn. If it is 7, a call restarted by an earlier one gets order 8 and
  // stays pending for the next turn.
  const unsigned long long last = g_Started;
  int ran = 0;
  for (ZEMDelayedCall* call : turn) {
    // An earlier call of this turn may have stopped, restarted or deleted this one.
    auto& pending = Pending();
    // The list is searched before the pointer is followed, because a deleted call has left the
    // list through its destructor.
    if (std::find(pending.begin(), pending.end(), call) == pending.end() || call->_Order > last)
      continue;
    // Taken off the list before it runs, so the work can start the same call again.
    call->_Pending = false;
    std::erase(pending, call);
    // The owner may go inside its own call: the call runs from a copy.
    const std::function<void()> work = call->_Call;
    ZEMDispatchLoop::Dispatch(work);
    ++ran;
  }
  WakeUp();
  return ran;
}

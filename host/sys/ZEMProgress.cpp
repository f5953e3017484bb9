#include "host/sys/ZEMProgress.h"

#include <chrono>

ZEMProgress::Sink* ZEMProgress::s_pSink = nullptr;
ZEMProgress* ZEMProgress::s_pCurrent = nullptr;
bool ZEMProgress::s_Canceled = false;

namespace {
// Steps between clock reads: adapted so that a read happens every few milliseconds whatever
// a step costs.
constexpr int kIdleStride = 4096;
constexpr int kFirstStride = 16;
constexpr int kMaxStride = 4096;
constexpr std::int64_t kCheckMs = 5;

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ZEMProgress::Clock g_Clock = &SteadyMs;
std::int64_t g_LastReport = 0;  // clock time of the last update that reached the sink
std::int64_t g_LastCheck = 0;
bool g_Delivering = false;      // inside a sink call
}  // namespace

ZEMProgress::Clock ZEMProgress::SetClock(Clock clock) {
  Clock previous = g_Clock;
  g_Clock = clock ? clock : &SteadyMs;
  return previous;
}

ZEMProgress::ZEMProgress(const ZEMUnicodeString& text, std::int64_t total, bool cancelable)
    : _Text(text),
      _Total(total > 0 ? total : 0),
      _Countdown(kFirstStride),
      _Stride(kFirstStride),
      _pOuter(s_pCurrent),
      _Cancelable(cancelable) {
  s_pCurrent = this;
  if (!_pOuter) s_Canceled = false;  // a new piece of work: an earlier cancel is not its
  if (!s_pSink) {
    _Countdown = _Stride = kIdleStride;
    return;
  }
  if (g_Delivering) return;
  const std::int64_t now = g_Clock();
  g_LastCheck = now;
  g_Delivering = true;
  if (!_pOuter) {
    // The start is reported at once so the front-end shows its busy state before the work.
    g_LastReport = now;
    s_pSink->OnProgressBegin(_Text, _Total);
  } else if (now - g_LastReport >= UpdateIntervalMs) {
    g_LastReport = now;
    s_pSink->OnProgressUpdate(FullText(), 0, _Total);
  }
  g_Delivering = false;
}

ZEMProgress::~ZEMProgress() {
  s_pCurrent = _pOuter;
  if (!_pOuter) s_Canceled = false;
  if (_pOuter || !s_pSink || g_Delivering) return;
  g_Delivering = true;
  s_pSink->OnProgressEnd();
  g_Delivering = false;
}

bool ZEMProgress::IsCancelable() {
  ZEMProgress* outermost = s_pCurrent;
  while (outermost && outermost->_pOuter) outermost = outermost->_pOuter;
  return outermost && outermost->_Cancelable;
}

void ZEMProgress::RequestCancel() {
  if (s_pCurrent) s_Canceled = true;
}

ZEMProgress::Sink* ZEMProgress::SetSink(Sink* sink) {
  Sink* previous = s_pSink;
  if (sink == previous) return previous;
  ZEMProgress* outermost = s_pCurrent;
  while (outermost && outermost->_pOuter) outermost = outermost->_pOuter;
  s_pSink = sink;
  if (outermost && !g_Delivering) {
    g_Delivering = true;
    if (previous) previous->OnProgressEnd();
    if (sink) {
      g_LastReport = g_Clock();
      sink->OnProgressBegin(outermost->_Text, outermost->_Total);
    }
    g_Delivering = false;
  }
  return previous;
}

void ZEMProgress::Check() {
  if (!s_pSink) {
    _Countdown = kIdleStride;
    return;
  }
  const std::int64_t now = g_Clock();
  // Keep the clock reads a few milliseconds apart: fewer steps between them when steps are slow.
  const std::int64_t since = now - g_LastCheck;
  if (since > 2 * kCheckMs && _Stride > 1) _Stride /= 2;
  else if (since < kCheckMs && _Stride < kMaxStride) _Stride *= 2;
  g_LastCheck = now;
  _Countdown = _Stride;
  if (now - g_LastReport < UpdateIntervalMs || g_Delivering) return;
  g_LastReport = now;
  Report();
}

void ZEMProgress::Report() {
  // A sink that removes itself during the call is not called again.
  Sink* sink = s_pSink;
  g_Delivering = true;
  sink->OnProgressUpdate(FullText(), _Done, _Total);
  g_Delivering = false;
}

ZEMUnicodeString ZEMProgress::FullText() const {
  std::string text;
  for (const ZEMProgress* task = this; task; task = task->_pOuter) {
    const std::string own = task->_Text.ToUtf8();
    if (own.empty()) continue;
    text = text.empty() ? own : own + ": " + text;
  }
  return ZEMUnicodeString(text);
}

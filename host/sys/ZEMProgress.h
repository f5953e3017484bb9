#pragma once
// Progress of work that can take more than a moment, for whichever front-end shows it.
//
// A ZEMProgress is a scoped task on the stack: a text and a total (0 when unknown), counted
// forward with Step. Tasks nest; the innermost one is the one counted. One sink, installed by
// the front-end, hears of the outermost task's start and end at once and of the counting at
// most about 20 times a second. Without a sink a Step costs a counter test: the clock is read
// only every few hundred steps, and never while no sink is installed.
//
// Single-threaded: tasks and the sink live on the UI thread.
#include <cstdint>

#include "host/base/ZEMUnicodeString.h"

class ZEMProgress {
 public:
  // Implemented by a front-end. The sink may pump its event loop (excluding user input) from
  // its calls, but must not start host work there; a task started from inside a sink call is
  // counted but not reported.
  class Sink {
   public:
    virtual ~Sink() = default;
    // The outermost task begins (or the sink is installed while tasks run).
    virtual void OnProgressBegin(const ZEMUnicodeString& text, std::int64_t total) = 0;
    // Throttled. `text` is the texts of the running tasks, outermost first, joined by ": ";
    // `done` and `total` are the innermost task's (total 0: unknown).
    virtual void OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) = 0;
    // The outermost task ends (or the sink is removed while tasks run).
    virtual void OnProgressEnd() = 0;
  };

  // Milliseconds of a steady clock.
  using Clock = std::int64_t (*)();
  static constexpr std::int64_t UpdateIntervalMs = 50;

  // `cancelable`: the work checks IsCancelRequested and stops (an outermost task's says it).
  ZEMProgress(const ZEMUnicodeString& text, std::int64_t total, bool cancelable = false);
  ~ZEMProgress();
  ZEMProgress(const ZEMProgress&) = delete;
  ZEMProgress& operator=(const ZEMProgress&) = delete;

  void Step(std::int64_t count = 1) {
    _Done += count;
    if (--_Countdown <= 0) Check();
  }
  std::int64_t GetDone() const { return _Done; }
  std::int64_t GetTotal() const { return _Total; }

  // The sink (borrowed; it must stay alive while installed, or be removed first). Returns the
  // one it replaces. Replacing it while tasks run ends them for the old sink and begins them
  // for the new one.
  static Sink* SetSink(Sink* sink);
  static Sink* GetSink() { return s_pSink; }
  // Installs a sink for a scope and puts the previous one back.
  class ScopedSink {
   public:
    explicit ScopedSink(Sink* sink) : _pPrevious(SetSink(sink)) {}
    ~ScopedSink() { SetSink(_pPrevious); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

   private:
    Sink* _pPrevious;  // borrowed
  };

  // The user asked to stop the running work (a front-end's Cancel). Work that can stop checks
  // IsCancelRequested between its steps and fails without a message of its own; the request
  // lasts until the outermost task ends. Without a running task, nothing happens.
  static void RequestCancel();
  static bool IsCancelRequested() { return s_Canceled; }
  // The outermost running task was made cancelable.
  static bool IsCancelable();

  // The innermost running task, or null.
  static ZEMProgress* GetCurrent() { return s_pCurrent; }
  // The clock the throttle reads (tests give their own); null restores the steady clock.
  static Clock SetClock(Clock clock);

 private:
  void Check();
  void Report();
  ZEMUnicodeString FullText() const;

  static Sink* s_pSink;
  static ZEMProgress* s_pCurrent;
  static bool s_Canceled;

  ZEMUnicodeString _Text;
  std::int64_t _Total;
  std::int64_t _Done = 0;
  int _Countdown;
  int _Stride;
  ZEMProgress* _pOuter;  // borrowed: the enclosing task, or null
  bool _Cancelable;
};

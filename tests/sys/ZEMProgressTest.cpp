/*
 * Checks how nested progress tasks report to one installed sink, how often they do so, and how a
 * cancel request lives and ends. Sink, clock and current task are global to ZEMProgress, so the
 * fixture installs a hand-driven clock before each test and takes sink and clock out again
 * afterwards. The tests step tasks while moving that clock, then compare the calls a recording
 * sink has written down. One test runs on the real clock instead.
 */
#include "host/sys/ZEMProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ZEMTestFixture.h"

namespace {
// Milliseconds, moved only by the tests, so the number of updates does not depend on the speed of
// the machine.
std::int64_t g_Now = 0;
int g_ClockReads = 0;
std::int64_t FakeClock() {
  ++g_ClockReads;
  return g_Now;
}

// Writes down every call as one line: "begin TEXT TOTAL", "update TEXT DONE/TOTAL @TIME", "end".
class RecordingSink : public ZEMProgress::Sink {
 public:
  void OnProgressBegin(const ZEMUnicodeString& text, std::int64_t total) override {
    calls.push_back("begin " + text.ToUtf8() + " " + std::to_string(total));
  }
  void OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) override {
    calls.push_back("update " + text.ToUtf8() + " " + std::to_string(done) + "/" + std::to_string(total));
    // One entry for each update line and none for begin or end, so the gaps between updates can be
    // measured.
    times.push_back(g_Now);
    // Called after the line is stored, so a callback that removes the sink still leaves its own
    // update on record.
    if (onUpdate) onUpdate();
  }
  void OnProgressEnd() override { calls.push_back("end"); }

  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 matches at the start of the line only, so a task text that contains
    // the prefix is not counted.
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::int64_t> times;
  std::function<void()> onUpdate;
};

class Progress : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    g_Now = 1000;
    g_ClockReads = 0;
    _PreviousClock = ZEMProgress::SetClock(&FakeClock);
  }
  void TearDown() override {
    // The sink is a member of the fixture, so the global pointer to it has to go before the
    // fixture does.
    ZEMProgress::SetSink(nullptr);
    ZEMProgress::SetClock(_PreviousClock);
    // A task still current here would have outlived its test and would become the parent of the
    // next test's tasks.
    EXPECT_EQ(ZEMProgress::GetCurrent(), nullptr);
    ZEMLeakCheckedTest::TearDown();
  }
  // Steps a task `steps` times, the clock going on 1 ms every `stepsPerMs` steps.
  static void Run(ZEMProgress& task, int steps, int stepsPerMs) {
    for (int i = 1; i <= steps; ++i) {
      task.Step();
      if (i % stepsPerMs == 0) ++g_Now;
    }
  }
  RecordingSink _Sink;
  ZEMProgress::Clock _PreviousClock = nullptr;
};
}  // namespace

TEST_F(Progress, UpdatesReachTheSinkAtMostTwentyTimesASecondAndTheClockIsReadRarely) {
  ZEMProgress::SetSink(&_Sink);
  {
    ZEMProgress task(ZEMUnicodeString("opening big.db"), 200000);
    // The clock moves 1 ms every 100 steps, so 200000 steps take 2000 ms; at twenty updates a
    // second that allows the 40 checked below.
    Run(task, 200000, 100);  // 2 s of work
    EXPECT_EQ(task.GetDone(), 200000);
  }
  ASSERT_GE(_Sink.calls.size(), 2u);
  EXPECT_EQ(_Sink.calls.front(), "begin opening big.db 200000");
  EXPECT_EQ(_Sink.calls.back(), "end");
  const int updates = _Sink.Count("update");
  EXPECT_GE(updates, 30) << "2 s of work keeps the front-end informed";
  EXPECT_LE(updates, 40);
  for (std::size_t i = 1; i < _Sink.times.size(); ++i)
    EXPECT_GE(_Sink.times[i] - _Sink.times[i - 1], ZEMProgress::UpdateIntervalMs) << "update " << i;
  // 200000 / 50 allows fewer than 4000 reads for 200000 steps.
  EXPECT_LT(g_ClockReads, 200000 / 50) << "the clock is read every few steps, not at each";
  EXPECT_EQ(_Sink.calls[1].rfind("update opening big.db ", 0), 0u) << _Sink.calls[1];
}

TEST_F(Progress, SlowStepsAreStillReportedOnTime) {
  ZEMProgress::SetSink(&_Sink);
  {
    ZEMProgress task(ZEMUnicodeString("completing"), 0);
    // Here the clock moves 10 ms at every step. A task that kept skipping many steps between two
    // clock reads would report too late, which the lower bound of 12 updates would show.
    for (int i = 0; i < 100; ++i) {
      task.Step(5);
      g_Now += 10;  // each step takes 10 ms: 1 s in all
    }
  }
  const int updates = _Sink.Count("update");
  EXPECT_GE(updates, 12) << "the clock is read more often when steps are slow";
  EXPECT_LE(updates, 20);
  // An unknown total is given as 0; done counts the step sizes.
  long long last = 0;
  for (const std::string& c : _Sink.calls) {
    long long done = 0;
    if (c.rfind("update", 0) != 0) continue;
    ASSERT_EQ(std::sscanf(c.c_str(), "update completing %lld/0", &done), 1) << c;
    EXPECT_EQ(done % 5, 0) << c;
    EXPECT_GT(done, last) << c;
    last = done;
  }
  // The steps add up to 100 * 5 = 500. The last update need not show the final count, but it has
  // to come from the last fifth of the work.
  EXPECT_GT(last, 400);
}

TEST_F(Progress, WithoutASinkStepsNeverReadTheClock) {
  {
    ZEMProgress outer(ZEMUnicodeString("import"), 0);
    ZEMProgress inner(ZEMUnicodeString("nodes"), 1000000);
    EXPECT_EQ(ZEMProgress::GetCurrent(), &inner);
    // The count must go on without a sink, though no time is asked for.
    Run(inner, 1000000, 1000);
    EXPECT_EQ(inner.GetDone(), 1000000);
  }
  EXPECT_EQ(g_ClockReads, 0);
  EXPECT_TRUE(_Sink.calls.empty());
}

TEST_F(Progress, NestedTasksReportTheInnermostCountUnderTheJoinedTexts) {
  ZEMProgress::SetSink(&_Sink);
  std::vector<std::string> inner, unnamed, outerOnly;
  {
    ZEMProgress outer(ZEMUnicodeString("opening a.db"), 0);
    {
      ZEMProgress nodes(ZEMUnicodeString("nodes"), 1000);
      Run(nodes, 1000, 10);  // 100 ms
    }
    EXPECT_EQ(ZEMProgress::GetCurrent(), &outer);
    EXPECT_EQ(_Sink.Count("end"), 0) << "a nested task's end is not the work's end";
    // Leaves out the begin line; what remains are the updates made while the nested task ran.
    inner.assign(_Sink.calls.begin() + 1, _Sink.calls.end());
    std::size_t mark = _Sink.calls.size();
    {
      ZEMProgress task(ZEMUnicodeString(), -5);
      EXPECT_EQ(task.GetTotal(), 0) << "a negative total is unknown";
      // Moves the clock a whole interval on, so that an update is due during the 200 steps, which
      // themselves take only 2 ms.
      g_Now += ZEMProgress::UpdateIntervalMs;
      Run(task, 200, 100);
    }
    unnamed.assign(_Sink.calls.begin() + static_cast<long>(mark), _Sink.calls.end());
    mark = _Sink.calls.size();
    // Lifts the outer count to 1000 in one step. The first update after it must then show a number
    // starting with 10, such as 1064; had the 1200 steps of the two nested tasks been added, it
    // would be above 2200.
    outer.Step(1000);
    g_Now += ZEMProgress::UpdateIntervalMs;
    Run(outer, 300, 100);
    outerOnly.assign(_Sink.calls.begin() + static_cast<long>(mark), _Sink.calls.end());
  }
  EXPECT_EQ(_Sink.calls.front(), "begin opening a.db 0");
  EXPECT_EQ(_Sink.Count("begin"), 1);
  EXPECT_EQ(_Sink.calls.back(), "end");
  EXPECT_EQ(_Sink.Count("end"), 1);

  ASSERT_FALSE(inner.empty());
  for (const std::string& c : inner) EXPECT_EQ(c.rfind("update opening a.db: nodes ", 0), 0u) << c;
  EXPECT_NE(inner.back().find("/1000"), std::string::npos) << inner.back();
  ASSERT_FALSE(unnamed.empty());
  for (const std::string& c : unnamed) EXPECT_EQ(c.rfind("update opening a.db ", 0), 0u) << "a task without text adds none: " << c;
  EXPECT_NE(unnamed.back().find("/0"), std::string::npos) << unnamed.back();
  ASSERT_FALSE(outerOnly.empty());
  const std::string& last = outerOnly.front();
  EXPECT_EQ(last.rfind("update opening a.db 10", 0), 0u) << "the outer count again, its own steps only: " << last;
}

TEST_F(Progress, ASinkRemovedMidTaskHearsItsEndAndNothingMore) {
  RecordingSink other;
  {
    ZEMProgress::ScopedSink scope(&_Sink);
    ZEMProgress task(ZEMUnicodeString("import"), 100);
    Run(task, 50, 1);
    // Swapping the sink mid-task ends the work for the old one and begins it for the new one at
    // once, before another step is made.
    EXPECT_EQ(ZEMProgress::SetSink(&other), &_Sink);
    const std::size_t before = _Sink.calls.size();
    EXPECT_EQ(_Sink.calls.back(), "end");
    ASSERT_FALSE(other.calls.empty());
    EXPECT_EQ(other.calls.front(), "begin import 100") << "a sink installed mid-task begins with it";
    Run(task, 50, 1);
    EXPECT_EQ(_Sink.calls.size(), before);
    EXPECT_EQ(ZEMProgress::SetSink(nullptr), &other);
    const std::size_t otherBefore = other.calls.size();
    EXPECT_EQ(other.calls.back(), "end");
    Run(task, 50, 1);
    EXPECT_EQ(other.calls.size(), otherBefore) << "no call once removed";
    // Three runs of 50 steps against a total of 100: the count is not cut off at the total.
    EXPECT_EQ(task.GetDone(), 150);
  }
  // The task is destroyed before the scope, so its end finds no sink; the scope then puts back the
  // null that was there when it began.
  EXPECT_EQ(ZEMProgress::GetSink(), nullptr) << "the scope puts back the sink before it";
  EXPECT_EQ(_Sink.Count("end"), 1);
  EXPECT_EQ(other.Count("begin"), 1);
  EXPECT_EQ(other.Count("end"), 1);
}

TEST_F(Progress, ASinkThatRemovesItselfOrStartsATaskInItsUpdateIsSafe) {
  ZEMProgress::SetSink(&_Sink);
  int nestedSteps = 0;
  // Runs inside the sink's own update call. Two things must hold on return: the nested task's end
  // must not upset the outer one, and the removed sink must not be called again.
  _Sink.onUpdate = [&] {
    // A task started from the sink (an event handler it pumps) is counted but not reported.
    ZEMProgress nested(ZEMUnicodeString("repaint"), 10);
    nested.Step(10);
    nestedSteps += static_cast<int>(nested.GetDone());
    ZEMProgress::SetSink(nullptr);
  };
  {
    ZEMProgress task(ZEMUnicodeString("apply"), 0);
    Run(task, 10000, 10);
  }
  EXPECT_EQ(nestedSteps, 10);
  // The 10000 steps take 1000 ms, enough for many updates, yet only the begin line and the one
  // update that removed the sink are there.
  ASSERT_EQ(_Sink.calls.size(), 2u) << "removed from inside its own update: no end, nothing more";
  EXPECT_EQ(_Sink.calls[0], "begin apply 0");
  EXPECT_EQ(_Sink.calls[1].rfind("update apply ", 0), 0u);
}

TEST_F(Progress, OnTheSteadyClockAMillionStepsGiveFewUpdates) {
  // A null clock selects the real one; TearDown still puts back the clock saved in SetUp.
  ZEMProgress::SetClock(nullptr);
  ZEMProgress::SetSink(&_Sink);
  const auto start = std::chrono::steady_clock::now();
  // Volatile keeps the compiler from dropping the inner loop, so the steps take real time.
  volatile std::int64_t work = 0;
  {
    ZEMProgress task(ZEMUnicodeString("nodes"), 1000000);
    for (int i = 0; i < 1000000; ++i) {
      for (int k = 0; k < 50; ++k) work = work + k;
      task.Step();
    }
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // One update for each full interval that passed, plus one for where the first falls.
  EXPECT_LE(_Sink.Count("update"), ms / ZEMProgress::UpdateIntervalMs + 1);
  EXPECT_EQ(_Sink.Count("end"), 1);
}

namespace {

TEST_F(Progress, ACancelRequestLastsUntilTheOutermostTaskEnds) {
  ZEMProgress::RequestCancel();
  EXPECT_FALSE(ZEMProgress::IsCancelRequested()) << "no work runs: nothing to cancel";
  {
    // The third argument makes the work cancelable. The inner task below does not pass it and
    // still counts as cancelable, because the outermost task decides.
    ZEMProgress outer(ZEMUnicodeString("outer"), 0, true);
    EXPECT_TRUE(ZEMProgress::IsCancelable());
    {
      ZEMProgress inner(ZEMUnicodeString("inner"), 10);
      EXPECT_TRUE(ZEMProgress::IsCancelable()) << "the outermost task says";
      ZEMProgress::RequestCancel();
    }
    EXPECT_TRUE(ZEMProgress::IsCancelRequested()) << "an inner task's end keeps it";
  }
  // The request is dropped with the outermost task, so work started later does not begin
  // cancelled.
  EXPECT_FALSE(ZEMProgress::IsCancelRequested());
  ZEMProgress plain(ZEMUnicodeString("plain"), 0);
  EXPECT_FALSE(ZEMProgress::IsCancelable());
}

}  // namespace

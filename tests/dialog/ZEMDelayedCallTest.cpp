/*
 * Checks when delayed calls run, in what order, and what happens when a call is restarted, stopped
 * or deleted. Start puts a call in a queue shared by the whole process; RunDue and RunPending
 * empty it and return how many calls ran. Because of that sharing, each test must leave the queue
 * empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/dialog/ZEMDelayedCall.h"
#include "host/dialog/ZEMDispatchLoop.h"

namespace {

class DelayedCall : public ::testing::Test {
 protected:
  void TearDown() override {
    // The first test's wake-up function refers to a local vector that is gone by now, so it is
    // dropped before anything else can call it.
    ZEMDelayedCall::SetWakeUp({});
    EXPECT_EQ(ZEMDelayedCall::GetPendingCount(), 0) << "a call left pending";
  }
  std::vector<std::string> _Ran;
};

TEST_F(DelayedCall, RunsOnceWhenItsTimeComesAndEachStartPutsItsTimeOff) {
  std::vector<int> wakeUps;
  ZEMDelayedCall::SetWakeUp([&](int delay) { wakeUps.push_back(delay); });
  int depth = -1;
  ZEMDelayedCall call([&] {
    _Ran.push_back("call");
    depth = ZEMDispatchLoop::GetDepth();
  });
  EXPECT_EQ(ZEMDelayedCall::GetNextDelay(), -1);
  call.Start(60000);
  call.Start(60000);
  EXPECT_TRUE(call.IsPending());
  EXPECT_EQ(ZEMDelayedCall::GetPendingCount(), 1) << "started twice, pending once";
  ASSERT_FALSE(wakeUps.empty());
  // The margin under 60000 allows for time passing between Start and the notice.
  EXPECT_GT(wakeUps.back(), 59000) << "the front-end is told when to wake";
  EXPECT_EQ(ZEMDelayedCall::RunDue(), 0) << "not due yet";
  call.Start(0);
  EXPECT_EQ(ZEMDelayedCall::GetNextDelay(), 0);
  EXPECT_EQ(ZEMDelayedCall::RunDue(), 1);
  EXPECT_EQ(_Ran, std::vector<std::string>{"call"});
  EXPECT_EQ(depth, 1) << "a call runs as a dispatch of the loop";
  EXPECT_FALSE(call.IsPending());
  EXPECT_EQ(wakeUps.back(), -1) << "nothing left to wake for";
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 0) << "once only";
}

TEST_F(DelayedCall, RunsInTheOrderOfTheirTimesAndLeavesTheOnesStartedMeanwhileForTheNextTurn) {
  // Declared before they are filled, so that one call's function can reach another's pointer.
  std::unique_ptr<ZEMDelayedCall> late, early, victim;
  late = std::make_unique<ZEMDelayedCall>([&] {
    _Ran.push_back("late");
    late->Start(0);  // again: for the next turn
  });
  early = std::make_unique<ZEMDelayedCall>([&] {
    _Ran.push_back("early");
    victim.reset();  // its owner goes before its turn
  });
  victim = std::make_unique<ZEMDelayedCall>([&] { _Ran.push_back("victim"); });
  late->Start(20);
  victim->Start(10);
  early->Start(0);
  // By time the order is early (0), victim (10), late (20). Early deletes victim, so two run, and
  // late's restart waits for the next RunPending.
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 2);
  EXPECT_EQ(_Ran, (std::vector<std::string>{"early", "late"}));
  EXPECT_TRUE(late->IsPending());
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 1);
  late->Stop();
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 0) << "a stopped call does not run";
}

TEST_F(DelayedCall, ACallThatDeletesItselfRunsToItsEnd) {
  std::unique_ptr<ZEMDelayedCall> call;
  bool ended = false;
  call = std::make_unique<ZEMDelayedCall>([&] {
    // This destroys the call whose function is running. The function must outlive it, since the
    // next line still uses its captures.
    call.reset();
    ended = true;
  });
  call->Start(0);
  EXPECT_EQ(ZEMDelayedCall::RunDue(), 1);
  EXPECT_TRUE(ended);
  EXPECT_EQ(call, nullptr);
}

}  // namespace

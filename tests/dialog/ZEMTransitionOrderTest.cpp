#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/dialog/ZEMStateCommand.h"
#include "tests/frame/ZEMHostTest.h"

namespace {

// State "S" with agent A and three transitions: no -> "X" (false), yes -> "Y" (true),
// alsoYes -> "Z" (true). The conditions count their calls by name.
class OrderCmd : public ZEMStateCommand {
 public:
  OrderCmd(std::map<std::string, int>* calls, bool loopGraph, int agentBehaviour = 0)
      : ZEMStateCommand("OrderCmd"),
        _pCalls(calls),
        _LoopGraph(loopGraph),
        _Behaviour(agentBehaviour) {}

  void BuildGraph() override {
    _pAgent = new ZEMDialogAgent("A", _Behaviour);
    _pOther = new ZEMDialogAgent("B", _Behaviour);
    if (_LoopGraph) {
      // "Loop" loops on itself while A is valued.
      ZEMDialogState* loop = GetInitialState("Loop");
      loop->AddDialogAgent(_pAgent);
      loop->AddDialogAgent(_pOther);
      AddTransition(loop, loop, IsOutputSetCondition(_pAgent), Action(&OrderCmd::Looped));
      return;
    }
    ZEMDialogState* s = GetInitialState("S");
    s->AddDialogAgent(_pAgent);
    s->AddDialogAgent(_pOther);
    AddTransition(s, AddDialogState("X"), Condition(&OrderCmd::No));
    AddTransition(s, AddDialogState("Y"),
                  AndCondition(IsOutputSetCondition(_pAgent), Condition(&OrderCmd::Yes)));
    AddTransition(s, AddDialogState("Z"), Condition(&OrderCmd::AlsoYes));
  }
  ZEMStatusChangeRC Activate(ZEMCommand*, ZEMNotification*) override {
    ++(*_pCalls)["Activate"];
    return _AbortOnActivate ? ZEMStatusChangeRCAborted : ZEMStatusChangeRCCompleted;
  }
  ZEMStatusChangeRC Cancel(ZEMCommand*, ZEMNotification*) override {
    ++(*_pCalls)["Cancel"];
    return ZEMStatusChangeRCCompleted;
  }
  bool No(void*) { return ++(*_pCalls)["No"], false; }
  bool Yes(void*) { return ++(*_pCalls)["Yes"], true; }
  bool AlsoYes(void*) { return ++(*_pCalls)["AlsoYes"], true; }
  bool Looped(void*) {
    ++(*_pCalls)["Looped"];
    ++_Depth;
    if (_Depth > 1) ++(*_pCalls)["Nested"];
    if ((*_pCalls)["Looped"] == 1) _pOther->Accept();  // a valuation inside the pass
    --_Depth;
    return true;
  }

  std::map<std::string, int>* _pCalls;  // the test's
  bool _LoopGraph;
  int _Behaviour;
  bool _AbortOnActivate = false;
  int _Depth = 0;
  ZEMDialogAgent* _pAgent = nullptr;  // owned
  ZEMDialogAgent* _pOther = nullptr;  // owned

 protected:
  ~OrderCmd() override {
    ZEMCommandDeletion(_pAgent);
    ZEMCommandDeletion(_pOther);
  }
};

class TransitionOrder : public ZEMHostTest {
 protected:
  OrderCmd* Start(bool loopGraph = false, int behaviour = 0, bool abort = false) {
    auto* command = new OrderCmd(&calls, loopGraph, behaviour);
    command->_AbortOnActivate = abort;
    ZEMDispatchLoop::Dispatch([&] { result = Host().GetEngine()->StartCommand(command); });
    return command;
  }
  std::map<std::string, int> calls;
  HRESULT result = E_FAIL;
};

TEST_F(TransitionOrder, FirstHoldingTransitionInOrderAddedFires) {
  OrderCmd* command = Start();
  ZEMDispatchLoop::Dispatch([&] { command->_pAgent->Accept(); });
  EXPECT_STREQ(command->GetCurrentState()->GetName(), "Y");
  EXPECT_EQ(calls["No"], 1);
  EXPECT_EQ(calls["Yes"], 1);
  EXPECT_EQ(calls["AlsoYes"], 0);  // never tested: an earlier one fired
}

TEST_F(TransitionOrder, ValuationOfAnAgentOutsideTheCurrentStateIsIgnored) {
  OrderCmd* command = Start();
  auto stray = ZEMVar<ZEMDialogAgent>::Adopt(new ZEMDialogAgent("stray"));
  stray->Accept();
  EXPECT_EQ(calls["No"], 0);
  EXPECT_STREQ(command->GetCurrentState()->GetName(), "S");
}

// The action values another agent of the state: that starts a second pass once the first is
// over, never a pass nested in the action. In the second pass A is still valued unless its
// Repeat behaviour had the engine re-arm it after the loop transition.
TEST_F(TransitionOrder, ValuationDuringAPassStartsTheNextPassAfterIt) {
  OrderCmd* kept = Start(true, 0);
  ZEMDispatchLoop::Dispatch([&] { kept->_pAgent->Accept(); });
  EXPECT_EQ(calls["Looped"], 2);
  EXPECT_EQ(calls["Nested"], 0);

  calls.clear();
  OrderCmd* repeat = Start(true, ZEMDialogAgent::Repeat);
  ZEMDispatchLoop::Dispatch([&] { repeat->_pAgent->Accept(); });
  EXPECT_EQ(calls["Looped"], 1);
  EXPECT_FALSE(repeat->_pAgent->IsOutputSet());
  EXPECT_EQ(calls["Nested"], 0);
}

TEST_F(TransitionOrder, AbortedActivationEndsTheCommandAtOnce) {
  Start(false, 0, true);
  EXPECT_EQ(result, S_FALSE);
  EXPECT_EQ(calls["Activate"], 1);
  EXPECT_EQ(calls["Cancel"], 1);
  EXPECT_EQ(Host().GetEngine()->GetCurrentCommand(), nullptr);
}

}  // namespace

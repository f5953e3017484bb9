/*
 * Checks which callbacks hear a command's notification, and when an object asked to go later is
 * destroyed. Listeners register OnNotify on a sender, the sender sends, and the strings in seen
 * show what arrived, from whom and in what order. The last test instead follows the live object
 * count through the delayed destruction queue.
 */
#include "host/dialog/ZEMCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ZEMTestFixture.h"

namespace {

class Listener : public ZEMCommand {
 public:
  using ZEMCommand::ZEMCommand;
  void OnNotify(ZEMCommand* sender, ZEMNotification* n, ZEMCommandClientData data) {
    // Record first, hook second: the hook may release the sender, so its name is read before that.
    seen.push_back(std::string(n->GetKind()) + "@" + sender->GetName());
    if (onNotify) onNotify();
  }
  std::vector<std::string> seen;
  std::function<void()> onNotify;
};

using Notifications = ZEMLeakCheckedTest;

TEST_F(Notifications, DeliveredByKindInOrderWithTheSender) {
  auto sender = ZEMVar<ZEMCommand>::Adopt(new ZEMCommand("button"));
  auto a = ZEMVar<Listener>::Adopt(new Listener("a"));
  auto close = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("Close"));
  auto click = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("Click"));
  a->AddAnalyseNotificationCB(sender, close, &Listener::OnNotify, nullptr);
  // A null notification registers for all kinds. Click matches just this callback, Close matches
  // both, which gives the three entries expected below.
  a->AddAnalyseNotificationCB(sender, nullptr, &Listener::OnNotify, nullptr);
  sender->SendNotification(click);
  sender->SendNotification(close);
  EXPECT_EQ(a->seen, (std::vector<std::string>{"Click@button", "Close@button", "Close@button"}));
}

TEST_F(Notifications, RemovedCallbackAndDeadListenerGetNothing) {
  auto sender = ZEMVar<ZEMCommand>::Adopt(new ZEMCommand("s"));
  auto n = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("N"));
  auto a = ZEMVar<Listener>::Adopt(new Listener("a"));
  ZEMCallback cb = a->AddAnalyseNotificationCB(sender, n, &Listener::OnNotify, nullptr);
  a->RemoveAnalyseNotificationCB(cb);
  sender->SendNotification(n);
  EXPECT_TRUE(a->seen.empty());
  {
    // b dies at the end of this block with its callback still registered on the living sender.
    auto b = ZEMVar<Listener>::Adopt(new Listener("b"));
    b->AddAnalyseNotificationCB(sender, n, &Listener::OnNotify, nullptr);
  }
  sender->SendNotification(n);  // b is gone: nothing runs, nothing crashes
}

TEST_F(Notifications, UnansweredNotificationGoesToTheFather) {
  auto father = ZEMVar<ZEMCommand>::Adopt(new ZEMCommand("father"));
  auto child = ZEMVar<ZEMCommand>::Adopt(new ZEMCommand(father, "child"));
  auto l = ZEMVar<Listener>::Adopt(new Listener("l"));
  auto n = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("N"));
  // The child has no callback of its own, so the send climbs. The listener is then given the
  // father as sender, hence "N@father" and not "N@child".
  l->AddAnalyseNotificationCB(father, n, &Listener::OnNotify, nullptr);
  child->SendNotification(n);
  EXPECT_EQ(l->seen, (std::vector<std::string>{"N@father"}));
}

TEST_F(Notifications, ListenerThatDestroysTheSenderInsideItsCallback) {
  // A raw pointer, because the callback gives up the creation reference. Nothing may touch or
  // release the sender after the send.
  auto* sender = new ZEMCommand("s");
  auto n = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("N"));
  auto l = ZEMVar<Listener>::Adopt(new Listener("l"));
  auto second = ZEMVar<Listener>::Adopt(new Listener("second"));
  l->AddAnalyseNotificationCB(sender, n, &Listener::OnNotify, nullptr);
  second->AddAnalyseNotificationCB(sender, n, &Listener::OnNotify, nullptr);
  l->onNotify = [&] { sender->Release(); };  // the owner lets go during the send
  sender->SendNotification(n);
  EXPECT_EQ(l->seen.size(), 1u);
  EXPECT_EQ(second->seen.size(), 1u);  // the send finished on the kept-alive sender
}

TEST_F(Notifications, DelayedDestructionWaitsForTheLoop) {
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  auto* c = new ZEMCommand("c");
  // The request takes over the creation reference, so the test never calls Release. Two requests
  // leave one entry pending, and the object stays counted until Run destroys it.
  c->RequestDelayedDestruction();
  c->RequestDelayedDestruction();  // a second request is ignored
  EXPECT_EQ(ZEMDelayedDestruction::Pending(), 1);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 1);
  EXPECT_EQ(ZEMDelayedDestruction::Run(), 1);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before);
}

}  // namespace

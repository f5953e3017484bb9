#pragma once
// Commands: the host's interactive objects (state commands, agents, windows and widgets) form
// a tree through their father. A command sends notifications; another command listens with
// AddAnalyseNotificationCB and its member runs, nested in the send, with the sender passed in.
#include <string>
#include <vector>

#include "host/dialog/ZEMNotification.h"
#include "host/om/ZEMBaseUnknown_WR.h"

class ZEMCommand;
using ZEMCommandClientData = void*;
using ZEMCommandMethod = void (ZEMCommand::*)(ZEMCommand* sender, ZEMNotification* notification,
                                              ZEMCommandClientData data);
// Identifies one callback, for RemoveAnalyseNotificationCB.
using ZEMCallback = unsigned long;

class ZEMCommand : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMCommand)
 public:
  explicit ZEMCommand(const char* name = "");
  ZEMCommand(ZEMCommand* father, const char* name);

  const char* GetName() const { return _Name.c_str(); }
  // The father is borrowed: a command never keeps its father alive.
  void SetFather(ZEMCommand* father);
  ZEMCommand* GetFather() const;

  // Runs `method` on this command whenever `sender` sends a notification of the kind of
  // `notification` (any kind when null). The sender and the listener are referenced weakly.
  template <class Derived>
  ZEMCallback AddAnalyseNotificationCB(ZEMCommand* sender, ZEMNotification* notification,
                                       void (Derived::*method)(ZEMCommand*, ZEMNotification*,
                                                               ZEMCommandClientData),
                                       ZEMCommandClientData data) {
    return AddCallback(sender, notification, static_cast<ZEMCommandMethod>(method), data);
  }
  void RemoveAnalyseNotificationCB(ZEMCallback callback);

  // Delivers the notification, nested in this call, to the listeners of this sender and of
  // that kind, in the order they were added; when none listens, the father sends it on.
  void SendNotification(ZEMNotification* notification);

  // Asks the host to delete the object when control returns to the loop, never inside the
  // caller's stack. The request takes over the owner's reference (the creation reference the
  // host or the creator holds): the owner must not release it again. See ZEMDelayedDestruction.
  void RequestDelayedDestruction();

 protected:
  ~ZEMCommand() override;

 private:
  ZEMCallback AddCallback(ZEMCommand* sender, ZEMNotification* notification,
                          ZEMCommandMethod method, ZEMCommandClientData data);

  std::string _Name;
  ZEMBaseUnknown_WR _Father;
};

// The queue of objects waiting for their delayed destruction. Each entry is the owner's
// reference, handed over by the request; a second request for a queued object is ignored.
// The loop runs the queue after each dispatched user action; tests run it where the loop would.
class ZEMDelayedDestruction {
 public:
  static void Request(ZEMBaseUnknown* object);
  static bool IsRequested(const ZEMBaseUnknown* object);
  // Takes a queued object off the queue and gives its reference back to the caller; false
  // when it was not queued.
  static bool Withdraw(ZEMBaseUnknown* object);
  // Releases every queued reference (and those queued meanwhile); the number released.
  static int Run();
  static int Pending();
};

// Deletes a command that its owner holds, at once: cuts it off its father and releases the
// owner's reference (taking it back from the delayed-destruction queue first, so it is
// released once). A send in progress from the command keeps it alive until the send ends.
void ZEMCommandDeletion(ZEMCommand* command);

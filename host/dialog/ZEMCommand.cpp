#include "host/dialog/ZEMCommand.h"

#include <algorithm>
#include <deque>

ZEM_IMPLEMENT_INTERFACE(ZEMNotification)
ZEM_IMPLEMENT_INTERFACE(ZEMCommand)

namespace {

struct Callback {
  ZEMCallback id;
  ZEMBaseUnknown_WR sender;     // weak: a dead sender sends nothing
  ZEMBaseUnknown_WR listener;   // weak: a dead listener is skipped, then dropped
  ZEMCommand* listenerCommand;  // valid while `listener` is alive
  std::string kind;             // empty: every kind
  ZEMCommandMethod method;
  ZEMCommandClientData data;
  bool removed;
};

// Callbacks of the whole process, in the order added. Sends are nested, so entries are only
// marked removed while a send may be walking the list, and swept when no send runs.
std::vector<Callback>& Callbacks() {
  static std::vector<Callback> callbacks;
  return callbacks;
}
int g_SendDepth = 0;
ZEMCallback g_NextId = 1;

void Sweep() {
  if (g_SendDepth > 0) return;
  auto& cbs = Callbacks();
  cbs.erase(std::remove_if(cbs.begin(), cbs.end(),
                           [](const Callback& c) {
                             return c.removed || c.listener.IsGone() || c.sender.IsGone();
                           }),
            cbs.end());
}

std::deque<ZEMBaseUnknown*>& Queue() {
  static std::deque<ZEMBaseUnknown*> queue;
  return queue;
}

}  // namespace

ZEMCommand::ZEMCommand(const char* name) : _Name(name ? name : "") {}

ZEMCommand::ZEMCommand(ZEMCommand* father, const char* name) : ZEMCommand(name) {
  SetFather(father);
}

ZEMCommand::~ZEMCommand() {
  for (Callback& c : Callbacks())
    if (c.listenerCommand == this) c.removed = true;
  Sweep();
}

void ZEMCommand::SetFather(ZEMCommand* father) { _Father.Set(father); }

ZEMCommand* ZEMCommand::GetFather() const {
  ZEMBaseUnknown_var father = _Father.Get();
  return dynamic_cast<ZEMCommand*>(father.get());
}

ZEMCallback ZEMCommand::AddCallback(ZEMCommand* sender, ZEMNotification* notification,
                                    ZEMCommandMethod method, ZEMCommandClientData data) {
  if (!sender || !method) return 0;
  Sweep();
  ZEMCallback id = g_NextId++;
  Callbacks().push_back(Callback{id, ZEMBaseUnknown_WR(sender), ZEMBaseUnknown_WR(this), this,
                                 notification ? notification->GetKind() : "", method, data, false});
  return id;
}

void ZEMCommand::RemoveAnalyseNotificationCB(ZEMCallback callback) {
  for (Callback& c : Callbacks())
    if (c.id == callback && c.listenerCommand == this) c.removed = true;
  Sweep();
}

void ZEMCommand::SendNotification(ZEMNotification* notification) {
  if (!notification) return;
  // Keep the sender and the notification alive while listeners run: a listener may release
  // the last other reference on either.
  ZEMVar<ZEMCommand> self(this);
  ZEMVar<ZEMNotification> keep(notification);
  bool delivered = false;
  ++g_SendDepth;
  // Index-based: listeners may add callbacks (which appends) during the walk. Callbacks added
  // meanwhile are not called for this notification.
  const std::size_t count = Callbacks().size();
  for (std::size_t i = 0; i < count; ++i) {
    Callback c = Callbacks()[i];
    if (c.removed) continue;
    ZEMBaseUnknown_var sender = c.sender.Get();
    if (sender.get() != static_cast<ZEMBaseUnknown*>(this)) continue;
    if (!c.kind.empty() && c.kind != notification->GetKind()) continue;
    ZEMBaseUnknown_var listener = c.listener.Get();
    if (!listener) continue;
    delivered = true;
    (c.listenerCommand->*c.method)(this, notification, c.data);
  }
  --g_SendDepth;
  Sweep();
  if (!delivered)
    if (ZEMCommand* father = GetFather()) father->SendNotification(notification);
}

void ZEMCommand::RequestDelayedDestruction() { ZEMDelayedDestruction::Request(this); }

void ZEMDelayedDestruction::Request(ZEMBaseUnknown* object) {
  if (!object || IsRequested(object)) return;
  Queue().push_back(object);
}

bool ZEMDelayedDestruction::IsRequested(const ZEMBaseUnknown* object) {
  const auto& q = Queue();
  return std::find(q.begin(), q.end(), object) != q.end();
}

bool ZEMDelayedDestruction::Withdraw(ZEMBaseUnknown* object) {
  auto& q = Queue();
  auto it = std::find(q.begin(), q.end(), object);
  if (it == q.end()) return false;
  q.erase(it);
  return true;
}

int ZEMDelayedDestruction::Run() {
  int released = 0;
  while (!Queue().empty()) {
    ZEMBaseUnknown* object = Queue().front();
    Queue().pop_front();
    object->Release();
    ++released;
  }
  return released;
}

int ZEMDelayedDestruction::Pending() { return static_cast<int>(Queue().size()); }

void ZEMCommandDeletion(ZEMCommand* command) {
  if (!command) return;
  ZEMDelayedDestruction::Withdraw(command);
  command->SetFather(nullptr);
  command->Release();
}

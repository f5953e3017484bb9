#include "host/plm/ZEMPLMNavNode.h"

#include <new>

#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMNavNode)

ZEMPLMNavNode::ZEMPLMNavNode(ZEMPLMSession* session, std::uint32_t index, bool navigable)
    : _Index(index), _SessionNumber(NumberOfSession(session)), _Navigable(navigable) {}

std::uint32_t ZEMPLMNavNode::NumberOfSession(ZEMPLMSession* session) {
  if (!session) return 0;
  // A session makes its nodes one after the other: its number is nearly always the last.
  for (std::size_t i = _Sessions.size(); i-- > 1;)
    if (_Sessions[i] == session) return static_cast<std::uint32_t>(i);
  if (_Sessions.size() >= (std::size_t{1} << 31)) return 0;
  try {
    if (_Sessions.empty()) _Sessions.push_back(nullptr);
    _Sessions.push_back(session);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return static_cast<std::uint32_t>(_Sessions.size() - 1);
}

void ZEMPLMNavNode::ForgetSession() {
  if (_SessionNumber) _Sessions[_SessionNumber] = nullptr;
  _SessionNumber = 0;
}

// Nodes are made for every node a tree shows: keep the fullest in the pool's 48-byte class.
static_assert(sizeof(ZEMPLMNavNode) <= 16 + sizeof(ZEMBaseUnknown), "a node outgrew its layout");

ZEMListValZEMUnicodeString* ZEMPLMNavNode::ListNodeTexts() {
  ZEMPLMSession* session = GetSession();
  return session ? session->NodeTexts(_Index) : nullptr;
}

ZEMListValZEMBaseUnknown_var* ZEMPLMNavNode::ListChildren() {
  ZEMPLMSession* session = GetSession();
  return session ? session->NodeChildren(_Index) : nullptr;
}

bool ZEMPLMNavNode::IsInitiallyExpanded() const {
  ZEMPLMSession* session = GetSession();
  return session && session->IsNodeExpanded(_Index);
}

#include "host/plm/ZEMPLMNavNode.h"

#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMNavNode)

ZEMPLMNavNode::ZEMPLMNavNode(ZEMPLMSession* session, std::uint32_t index, bool navigable)
    : _pSession(session), _Index(index), _Navigable(navigable) {}

ZEMListValZEMUnicodeString* ZEMPLMNavNode::ListNodeTexts() {
  return _pSession ? _pSession->NodeTexts(_Index) : nullptr;
}

ZEMListValZEMBaseUnknown_var* ZEMPLMNavNode::ListChildren() {
  return _pSession ? _pSession->NodeChildren(_Index) : nullptr;
}

HRESULT ZEMPLMNavNode::QueryInterface(const IID& iid, void** ppv) {
  if (!_Navigable && &iid == &ZEMINavigateObject::ClassId()) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return ZEMBaseUnknown::QueryInterface(iid, ppv);
}

bool ZEMPLMNavNode::IsInitiallyExpanded() const { return _pSession && _pSession->IsNodeExpanded(_Index); }

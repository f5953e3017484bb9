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
  static const IID* const navigate = &ZEMINavigateObject::ClassId();
  if (&iid == navigate) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!_Navigable) return E_NOINTERFACE;
    ZEMINavigateObject* p = this;
    *ppv = p;
    p->AddRef();
    return S_OK;
  }
  HRESULT rc = E_NOINTERFACE;
  if (FindKnownInterface(iid, ppv, rc)) return rc;
  return ZEMBaseUnknown::QueryInterface(iid, ppv);
}

bool ZEMPLMNavNode::IsInitiallyExpanded() const { return _pSession && _pSession->IsNodeExpanded(_Index); }

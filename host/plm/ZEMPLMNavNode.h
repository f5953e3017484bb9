#pragma once
// A node of a session's navigation tree. The session keeps the node's data in tree order
// and makes this counted object the first time someone asks for the node; the object
// borrows the session and answers empty once the session is closed.
#include <cstdint>

#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMInterfaceTable.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"

class ZEMPLMSession;

class ZEMPLMNavNode : public virtual ZEMINavigateObject {
  ZEM_DECLARE_INTERFACE(ZEMPLMNavNode)
 public:
  ZEMPLMNavNode(ZEMPLMSession* session, std::uint32_t index, bool navigable);

  ZEMListValZEMUnicodeString* ListNodeTexts() override;
  ZEMListValZEMBaseUnknown_var* ListChildren() override;
  // A node made not navigable offers no ZEMINavigateObject. The interfaces that walks over
  // the tree ask every node for are answered without a dynamic_cast (FindKnownInterface).
  HRESULT QueryInterface(const IID& iid, void** ppv) override;

  // Whether the structure shows the node expanded when the tree is first built.
  bool IsInitiallyExpanded() const;
  bool IsNavigable() const { return _Navigable; }
  std::uint32_t GetIndex() const { return _Index; }
  // The node's place in the session's tree order, which a window's map of shown nodes uses.
  bool GetDenseNumber(std::uint32_t& oNumber) const override {
    oNumber = _Index;
    return true;
  }
  ZEMPLMSession* GetSession() const { return _pSession; }
  // Called by the session when it closes.
  void ForgetSession() { _pSession = nullptr; }

 protected:
  // The interfaces every node class answers by its ZEMInterfaceTable.
  template <class Self>
  // Tried in this order: a walk asks every node first whether it is an occurrence and a
  // fake identifier, then a representation occurrence.
  using KnownInterfaces = ZEMInterfaceTable<Self, ZEMIPLMNavOccurrence, ZEMIImmFakeIdentifier, ZEMIPLMNavRepOccurrence,
                                            ZEMPLMNavNode, ZEMIImmUITreeNode, ZEMIPLMComponent,
                                            ZEMIPLMNavEntity, ZEMICkeObject, ZEMBaseUnknown>;
  // True when `iid` is one of KnownInterfaces; the answer is then in *ppv and oResult.
  virtual bool FindKnownInterface(const IID& iid, void** ppv, HRESULT& oResult) = 0;

  ZEMPLMSession* _pSession;  // borrowed; null once the session is closed
  std::uint32_t _Index;
  bool _Navigable;
};

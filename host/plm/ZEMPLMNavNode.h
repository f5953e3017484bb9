#pragma once
// A node of a session's navigation tree. The session keeps the node's data in tree order
// and makes this counted object the first time someone asks for the node; the object
// borrows the session and answers empty once the session is closed.
#include <cstdint>
#include <vector>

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
  // the tree ask every node for are answered without a dynamic_cast: each node class answers
  // them in its own QueryInterface (QueryKnown), one function without a frame or a call.
  HRESULT QueryInterface(const IID& iid, void** ppv) override = 0;

  // Whether the structure shows the node expanded when the tree is first built.
  bool IsInitiallyExpanded() const;
  bool IsNavigable() const { return _Navigable; }
  std::uint32_t GetIndex() const { return _Index; }
  // The node's place in the session's tree order, which a window's map of shown nodes uses.
  bool GetDenseNumber(std::uint32_t& oNumber) const override {
    oNumber = _Index;
    return true;
  }
  ZEMPLMSession* GetSession() const { return _SessionNumber ? _Sessions[_SessionNumber] : nullptr; }
  // Called by the session when it closes: all its nodes forget it at the first call.
  void ForgetSession();

 protected:
  // The interfaces every node class answers by its ZEMInterfaceTable.
  template <class Self>
  // Tried in this order: a walk asks every node first whether it is an occurrence and a
  // fake identifier, then a representation occurrence.
  using KnownInterfaces = ZEMInterfaceTable<Self, ZEMIPLMNavOccurrence, ZEMIImmFakeIdentifier, ZEMIPLMNavRepOccurrence,
                                            ZEMPLMNavNode, ZEMIImmUITreeNode, ZEMIPLMComponent,
                                            ZEMIPLMNavEntity, ZEMICkeObject, ZEMBaseUnknown>;
  // ZEMINavigateObject, then KnownInterfaces, then the general path: the body of every node
  // class's QueryInterface.
  template <class Self>
  static HRESULT QueryKnown(Self* self, const IID& iid, void** ppv) {
    if (&iid == &ZEMINavigateObject::ClassId()) {
      if (!ppv) return E_INVALIDARG;
      *ppv = nullptr;
      if (!self->_Navigable) return E_NOINTERFACE;
      ZEMINavigateObject* p = self;
      *ppv = p;
      p->AddRef();
      return S_OK;
    }
    const HRESULT rc = KnownInterfaces<Self>::Answer(self, iid, ppv);
    if (rc != KnownInterfaces<Self>::NotListed) return rc;
    return self->ZEMBaseUnknown::QueryInterface(iid, ppv);
  }

  std::uint32_t _Index;
  // The session by its number in _Sessions (borrowed), 0 for none: four bytes instead of a
  // pointer keep a node in the small-object pool's 48-byte class.
  std::uint32_t _SessionNumber : 31;
  bool _Navigable : 1;

 private:
  // The number of `session`, given the first time one of its nodes is made; 0 for none or
  // when no memory is left.
  static std::uint32_t NumberOfSession(ZEMPLMSession* session);
  // The sessions that made nodes, at their numbers; slot 0 is none. A closed session's slot
  // stays null for good, so that its nodes never reach a session made later at its address.
  // One pointer a session for the process's life. UI thread only, as all host objects.
  inline static std::vector<ZEMPLMSession*> _Sessions;
};

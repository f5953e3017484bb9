#pragma once
// A PLM object of a session (instance, reference, representation...). Made by the session
// the first time a node hands it out; one object however many nodes use it. Keeps its
// type (counted) and borrows the session for its values.
#include <cstdint>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMPLMType.h"

class ZEMPLMSession;

class ZEMPLMObject final : public virtual ZEMIPLMComponent, public virtual ZEMIPLMNavEntity, public virtual ZEMICkeObject {
  ZEM_DECLARE_INTERFACE(ZEMPLMObject)
 public:
  ZEMPLMObject(ZEMPLMSession* session, std::uint32_t index, ZEMPLMType* type);

  // The interfaces a walk over the tree asks every object for, without a dynamic_cast.
  HRESULT QueryInterface(const IID& iid, void** ppv) override;

  HRESULT GetPLMTypeId(ZEMPLMTypeId& oId) override;
  HRESULT GetPLMType(ZEMPLMType*& oType) override;
  HRESULT GetCkeType(ZEMPLMType*& oType) override;
  // Empty once the session is closed.
  HRESULT ListAttributeValues(ZEMListValZEMUnicodeString& oNames, ZEMListValZEMUnicodeString& oValues) override;

  std::uint32_t GetIndex() const { return _Index; }
  void ForgetSession() { _pSession = nullptr; }

 private:
  ZEMPLMSession* _pSession;  // borrowed; null once the session is closed
  std::uint32_t _Index;
  ZEMVar<ZEMPLMType> _pType;  // counted
};

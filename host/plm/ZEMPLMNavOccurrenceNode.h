#pragma once
// An occurrence node: its first related object is the instance, its second the reference.
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavOccurrenceNode final : public ZEMPLMNavNode, public virtual ZEMIPLMNavOccurrence {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT GetFirstRelatedObject(ZEMBaseUnknown_var& oObject) override;
  HRESULT GetSecondRelatedObject(ZEMBaseUnknown_var& oObject) override;

 protected:
  bool FindKnownInterface(const IID& iid, void** ppv, HRESULT& oResult) override {
    return KnownInterfaces<ZEMPLMNavOccurrenceNode>::Find(this, iid, ppv, oResult);
  }
};

#pragma once
// A representation occurrence node: its related object is the representation.
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavRepOccurrenceNode final : public ZEMPLMNavNode, public virtual ZEMIPLMNavRepOccurrence {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT GetRelatedObject(ZEMBaseUnknown_var& oObject) override;

 protected:
  bool FindKnownInterface(const IID& iid, void** ppv, HRESULT& oResult) override {
    return KnownInterfaces<ZEMPLMNavRepOccurrenceNode>::Find(this, iid, ppv, oResult);
  }
};

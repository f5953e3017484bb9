#pragma once
// A representation occurrence node: its related object is the representation.
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavRepOccurrenceNode final : public ZEMPLMNavNode, public virtual ZEMIPLMNavRepOccurrence {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT QueryInterface(const IID& iid, void** ppv) override { return QueryKnown(this, iid, ppv); }
  HRESULT GetRelatedObject(ZEMBaseUnknown_var& oObject) override;
};

#pragma once
// An occurrence node: its first related object is the instance, its second the reference.
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavOccurrenceNode final : public ZEMPLMNavNode, public virtual ZEMIPLMNavOccurrence {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT QueryInterface(const IID& iid, void** ppv) override { return QueryKnown(this, iid, ppv); }
  HRESULT GetFirstRelatedObject(ZEMBaseUnknown_var& oObject) override;
  HRESULT GetSecondRelatedObject(ZEMBaseUnknown_var& oObject) override;
};

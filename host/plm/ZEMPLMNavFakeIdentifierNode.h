#pragma once
// A node that stands for another node of the tree (the identified object).
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavFakeIdentifierNode final : public ZEMPLMNavNode, public virtual ZEMIImmFakeIdentifier {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT QueryInterface(const IID& iid, void** ppv) override { return QueryKnown(this, iid, ppv); }
  HRESULT GetIdentifiedObject(ZEMBaseUnknown_var& oObject) override;
};

#pragma once
// A plain tree node: a label and children, no PLM object.
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavTreeNode final : public ZEMPLMNavNode, public virtual ZEMIImmUITreeNode {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT QueryInterface(const IID& iid, void** ppv) override { return QueryKnown(this, iid, ppv); }
};

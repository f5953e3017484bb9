#pragma once
// A plain tree node: a label and children, no PLM object.
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavTreeNode final : public ZEMPLMNavNode, public virtual ZEMIImmUITreeNode {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;

 protected:
  bool FindKnownInterface(const IID& iid, void** ppv, HRESULT& oResult) override {
    return KnownInterfaces<ZEMPLMNavTreeNode>::Find(this, iid, ppv, oResult);
  }
};

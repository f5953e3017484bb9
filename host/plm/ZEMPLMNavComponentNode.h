#pragma once
// A node that is the PLM object itself: asked for the object's interfaces (ZEMIPLMComponent,
// ZEMIPLMNavEntity, ZEMICkeObject) it answers with the object's.
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavComponentNode final : public ZEMPLMNavNode {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;
  HRESULT QueryInterface(const IID& iid, void** ppv) override;
};

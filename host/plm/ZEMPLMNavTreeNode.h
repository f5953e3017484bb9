#pragma once
// A plain tree node: a label and children, no PLM object.
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/plm/ZEMPLMNavNode.h"

class ZEMPLMNavTreeNode : public ZEMPLMNavNode, public virtual ZEMIImmUITreeNode {
 public:
  using ZEMPLMNavNode::ZEMPLMNavNode;

};

#include "host/om/ZEMBaseUnknown_WR.h"

void ZEMBaseUnknown_WR::Reset() {
  ZEMWeakBlock* block = std::exchange(_pBlock, nullptr);
  if (!block) return;
  // A live object keeps its block for later weak references; a dead one left it to us.
  if (--block->weakRefs == 0 && !block->object) delete block;
}

void ZEMBaseUnknown_WR::Attach(ZEMWeakBlock* block) {
  _pBlock = block;
  if (_pBlock) ++_pBlock->weakRefs;
}

// Identifiers of the interfaces that navigation tree nodes offer.
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMIWindowWithGraph.h"

ZEM_IMPLEMENT_INTERFACE(ZEMINavigateObject)
ZEM_IMPLEMENT_INTERFACE(ZEMIImmUITreeNode)
ZEM_IMPLEMENT_INTERFACE(ZEMIImmFakeIdentifier)
ZEM_IMPLEMENT_INTERFACE(ZEMIWindowWithGraph)

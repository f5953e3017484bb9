// Identifiers of the PLM interfaces.
#include "host/plm/ZEMIAdpType.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMICkeType.h"
#include "host/plm/ZEMIImmSelectClause.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"

// Expands the implementation macro once for each of the eight PLM interfaces, then binds two
// namespace-level IID names to what ClassId returns for ZEMIPLMComponent and ZEMIImmSelectClause,
// so those names and their classes give the same identifier.
ZEM_IMPLEMENT_INTERFACE(ZEMIAdpType)
ZEM_IMPLEMENT_INTERFACE(ZEMICkeType)
ZEM_IMPLEMENT_INTERFACE(ZEMICkeObject)
ZEM_IMPLEMENT_INTERFACE(ZEMIPLMComponent)
ZEM_IMPLEMENT_INTERFACE(ZEMIPLMNavEntity)
ZEM_IMPLEMENT_INTERFACE(ZEMIPLMNavOccurrence)
ZEM_IMPLEMENT_INTERFACE(ZEMIPLMNavRepOccurrence)
ZEM_IMPLEMENT_INTERFACE(ZEMIImmSelectClause)

const IID& IID_ZEMIPLMComponent = ZEMIPLMComponent::ClassId();
const IID& IID_ZEMIImmSelectClause = ZEMIImmSelectClause::ClassId();

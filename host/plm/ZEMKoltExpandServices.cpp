/*
 * Fills a clause from the dictionary: it lists the types already there, resolves each through a
 * handle and adds the attributes marked for selection.
 */
#include "host/plm/ZEMKoltExpandServices.h"

#include "host/plm/ZEMPLMRepositoryName.h"
#include "host/plm/ZEMPLMTypeH.h"

HRESULT ZEMKoltExpandServices::CompleteSelectClause(int typeMask, ZEMIImmSelectClause* clause) {
  if (!clause) return E_INVALIDARG;
  ZEMListVal<ZEMPLMTypeId> types;
  clause->ListTypes(types);
  HRESULT rc = S_OK;
  for (const ZEMPLMTypeId& id : types) {
    ZEMPLMTypeH handle(id, ZEMPLMRepositoryName_Null);
    // An unknown type does not stop the loop, so E_FAIL can come with the other types completed.
    // The check precedes the mask test, so it applies even with mask 0.
    if (!handle.IsValid()) {
      rc = E_FAIL;
      continue;
    }
    if (!(typeMask & ZEMImmTypeMask_Attributes)) continue;
    for (ZEMPLMAttribute* attribute : handle.Type()->AllAttributes())
      if (attribute->GetDefinition().InSelectClause) clause->AddAttribute(id, attribute);
  }
  return rc;
}

#pragma once
// Knowledge services on PLM objects: their attribute descriptions and the reserved-by attribute.
#include "host/plm/ZEMAttributeInfosList.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMICkeType.h"

class ZEMCkePLMNavPublicServices {
 public:
  // Appends the descriptions of the object's attributes: its type's (inherited first), then
  // those of the type's extension types. The filter and the last argument are not used (0).
  static HRESULT ListAttributesFromObject(int filter, ZEMICkeObject* object, ZEMListValZEMAttributeInfos& oList,
                                          int reserved = 0);
  // The identifier of the attribute that tells who reserved an object (the structure's
  // "reservedByAttribute"); S_FALSE and empty when the structure names none.
  static HRESULT GetReservedByAttributeName(ZEMICkeType* type, ZEMString& oName);
};

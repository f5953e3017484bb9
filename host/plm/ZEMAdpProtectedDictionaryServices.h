#pragma once
// Display texts of enumeration values.
#include "host/base/ZEMUnicodeString.h"
#include "host/plm/ZEMIAdpType.h"

class ZEMAdpProtectedDictionaryServices {
 public:
  // The display text of the value `key` of the attribute `attributeId` of the type (its own
  // or inherited attributes). Fails, leaving the text unchanged, for an unknown attribute or key.
  static HRESULT GetEnumNLSValue(ZEMIAdpType* type, const ZEMString& attributeId, const ZEMString& key,
                                 ZEMUnicodeString& oText);
};

/*
 * Finds the display text of an enumeration key by going from the interface to the ZEMPLMType
 * behind it, then to the attribute, then to the key.
 */
#include "host/plm/ZEMAdpProtectedDictionaryServices.h"

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMType.h"

HRESULT ZEMAdpProtectedDictionaryServices::GetEnumNLSValue(ZEMIAdpType* type, const ZEMString& attributeId,
                                                           const ZEMString& key, ZEMUnicodeString& oText) {
  auto plmType = ZEMQueryVar<ZEMPLMType>(type);
  // An object that does not offer ZEMPLMType counts as a bad argument, unlike an unknown attribute
  // or key.
  if (!plmType) return E_INVALIDARG;
  ZEMPLMAttribute* attribute = plmType->FindAttribute(attributeId);
  if (!attribute) return E_FAIL;
  const ZEMUnicodeString* display = attribute->FindEnumDisplay(key);
  if (!display) return E_FAIL;
  oText = *display;
  return S_OK;
}

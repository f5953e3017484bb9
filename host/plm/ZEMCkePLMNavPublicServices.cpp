/*
 * Answers knowledge queries from two sources: an object's type for its attribute descriptions, the
 * current dictionary for the reserved-by attribute.
 */
#include "host/plm/ZEMCkePLMNavPublicServices.h"

#include "host/plm/ZEMPLMDictionary.h"

HRESULT ZEMCkePLMNavPublicServices::ListAttributesFromObject(int, ZEMICkeObject* object,
                                                             ZEMListValZEMAttributeInfos& oList, int) {
  if (!object) return E_INVALIDARG;
  ZEMVar<ZEMPLMType> type;
  // A success code with a null type is also treated as failure.
  if (FAILED(object->GetCkeType(*type.Out())) || !type) return E_FAIL;
  oList.Append(type->AttributeInfos());
  return S_OK;
}

HRESULT ZEMCkePLMNavPublicServices::GetReservedByAttributeName(ZEMICkeType* type, ZEMString& oName) {
  // The type is only checked for null; the name does not depend on it.
  if (!type) return E_INVALIDARG;
  ZEMPLMDictionary* dictionary = ZEMPLMDictionary::GetCurrent();
  if (!dictionary) return E_FAIL;
  oName = dictionary->GetReservedByAttribute();
  return oName.IsEmpty() ? S_FALSE : S_OK;
}

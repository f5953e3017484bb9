/*
 * Answers dictionary queries by reading types and attribute definitions and handing the results to
 * the caller. The class keeps no state, and a null type or attribute gives E_INVALIDARG. Results
 * go into the caller's own strings and lists, except in ListAttributesForQuorvel, which allocates
 * a list.
 */
#include "host/plm/ZEMNPXNavMetadataServices.h"

HRESULT ZEMNPXNavMetadataServices::GetNLSTypeName(ZEMPLMType* type, ZEMUnicodeString& oName) {
  if (!type) return E_INVALIDARG;
  oName = type->GetDisplayName();
  return S_OK;
}

HRESULT ZEMNPXNavMetadataServices::GetExtensions(ZEMPLMType* type, ZEMListPtrZEMPLMType& oList) {
  if (!type) return E_INVALIDARG;
  type->ListExtensions(oList);
  return S_OK;
}

HRESULT ZEMNPXNavMetadataServices::ListAttributesForQuorvel(ZEMPLMType* type, int filter,
                                                            ZEMListPtrZEMPLMAttribute*& oList) {
  // Cleared before the check, so that a failed call does not leave an old pointer for the caller
  // to release.
  oList = nullptr;
  if (!type) return E_INVALIDARG;
  auto* list = new ZEMListPtrZEMPLMAttribute;
  for (ZEMPLMAttribute* attribute : type->AllAttributes()) {
    // Only bit 32 is tested: filter 0 keeps every attribute, while 32 or 33 drops those that are
    // not Listed.
    if ((filter & ZEMNPXAttributeFilter_Queryable) && !attribute->GetDefinition().Listed) continue;
    attribute->AddRef();
    list->Append(attribute);
  }
  oList = list;
  return S_OK;
}

HRESULT ZEMNPXNavMetadataServices::GetNLSAttName(ZEMPLMType* type, const ZEMString& id, ZEMUnicodeString& oName) {
  if (!type) return E_INVALIDARG;
  ZEMPLMAttribute* attribute = type->FindAttribute(id);
  if (!attribute) return E_FAIL;
  oName = attribute->GetDefinition().Display;
  return S_OK;
}

namespace {
// Each text also serves as its own key, in UTF-8. Both lists grow by one per text, so positions
// match only if the lists had equal lengths beforehand.
HRESULT AppendTexts(const std::vector<ZEMUnicodeString>& texts, ZEMListValZEMUnicodeString& oValues,
                    ZEMListValZEMString& oKeys) {
  for (const ZEMUnicodeString& text : texts) {
    oValues.Append(text);
    oKeys.Append(ZEMString(text.ToUtf8()));
  }
  return texts.empty() ? S_FALSE : S_OK;
}
}  // namespace

HRESULT ZEMNPXNavMetadataServices::GetAttrAV(ZEMPLMAttribute* attribute, ZEMListValZEMUnicodeString& oValues,
                                             ZEMListValZEMString& oKeys, void*) {
  if (!attribute) return E_INVALIDARG;
  return AppendTexts(attribute->GetDefinition().Authorized, oValues, oKeys);
}

HRESULT ZEMNPXNavMetadataServices::GetAttrHV(ZEMPLMAttribute* attribute, ZEMListValZEMUnicodeString& oValues,
                                             ZEMListValZEMString& oKeys) {
  if (!attribute) return E_INVALIDARG;
  // HasHelp is separate from the texts: an attribute with the flag but an empty Help list succeeds
  // and appends nothing.
  if (!attribute->GetDefinition().HasHelp) return E_FAIL;
  // The result is dropped because it would be S_FALSE for an empty list, where this method reports
  // S_OK.
  AppendTexts(attribute->GetDefinition().Help, oValues, oKeys);
  return S_OK;
}

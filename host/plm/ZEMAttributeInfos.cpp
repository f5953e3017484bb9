/*
 * Translates enumeration keys in two steps: one call tells whether an attribute needs it and lists
 * its keys, the other turns keys into texts. The type is only checked for null; the attribute held
 * by the description supplies the data.
 */
#include "host/plm/ZEMAttributeInfos.h"

ZEMAttributeInfos::ZEMAttributeInfos(ZEMPLMAttribute* attribute) : _pAttribute(attribute) {}

const ZEMString& ZEMAttributeInfos::NoName() {
  // A static string lets Name() return a reference even without an attribute.
  static const ZEMString none;
  return none;
}

HRESULT ZEMAttributeInfos::RequireTranslationForValues(ZEMICkeType* type, const ZEMAttributeInfos& info,
                                                       int& oRequired, ZEMListValZEMUnicodeString& oStoredValues) {
  oRequired = 0;
  if (!type || !info._pAttribute) return E_INVALIDARG;
  const auto& definition = info._pAttribute->GetDefinition();
  if (!definition.IsEnumeration) return S_OK;
  oRequired = 1;
  for (const auto& value : definition.EnumValues) oStoredValues.Append(ZEMUnicodeString(value.Key));
  return S_OK;
}

HRESULT ZEMAttributeInfos::TranslateValues(ZEMICkeType* type, const ZEMAttributeInfos& info,
                                           const ZEMListValZEMUnicodeString& storedValues,
                                           ZEMListValZEMUnicodeString& oDisplayTexts) {
  if (!type || !info._pAttribute) return E_INVALIDARG;
  for (const ZEMUnicodeString& stored : storedValues) {
    const ZEMUnicodeString* display = info._pAttribute->FindEnumDisplay(ZEMString(stored.ToUtf8()));
    // An unknown value still adds an entry, which keeps positions aligned: for A, X, B with X
    // unknown, the second text added is empty.
    oDisplayTexts.Append(display ? *display : ZEMUnicodeString());
  }
  return S_OK;
}

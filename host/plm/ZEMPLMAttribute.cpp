#include "host/plm/ZEMPLMAttribute.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMAttribute)

ZEMPLMAttribute::ZEMPLMAttribute(Definition definition)
    : _Definition(std::move(definition)), _UnicodeId(ZEMUnicodeString::Permanent(_Definition.Id)) {}

HRESULT ZEMPLMAttribute::GetId(ZEMString& oId) const {
  if (_Definition.Id.IsEmpty()) return E_FAIL;
  oId = _Definition.Id;
  return S_OK;
}

HRESULT ZEMPLMAttribute::GetId(ZEMString*& oId) const {
  oId = nullptr;
  if (_Definition.Id.IsEmpty()) return E_FAIL;
  oId = new ZEMString(_Definition.Id);
  return S_OK;
}

HRESULT ZEMPLMAttribute::GetAttributeType(AttrTypes& oKind) const {
  oKind = _Definition.Kind;
  return S_OK;
}

HRESULT ZEMPLMAttribute::IsEnumeration() const { return _Definition.IsEnumeration ? S_OK : S_FALSE; }

HRESULT ZEMPLMAttribute::GetEnumerationInfo(ZEMRawCollint& oValues, ZEMListValZEMString& oKeys) const {
  if (!_Definition.IsEnumeration) return E_FAIL;
  int position = 0;
  for (const EnumValue& value : _Definition.EnumValues) {
    oValues.Append(++position);
    oKeys.Append(value.Key);
  }
  return S_OK;
}

const ZEMUnicodeString* ZEMPLMAttribute::FindEnumDisplay(const ZEMString& key) const {
  for (const EnumValue& value : _Definition.EnumValues)
    if (value.Key == key) return &value.Display;
  return nullptr;
}

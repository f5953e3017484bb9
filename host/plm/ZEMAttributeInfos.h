#pragma once
// The description of one attribute of an object, as the knowledge services give it, with
// the translation of stored values (enumeration keys) into display texts.
#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMICkeType.h"
#include "host/plm/ZEMPLMAttribute.h"

class ZEMAttributeInfos {
 public:
  ZEMAttributeInfos() = default;
  explicit ZEMAttributeInfos(ZEMPLMAttribute* attribute);

  // The attribute's identifier (empty for an empty description). Inline: a search for an
  // attribute among an object's descriptions reads every name before the one it wants.
  const ZEMString& Name() const { return _pAttribute ? _pAttribute->Id() : NoName(); }
  ZEMPLMAttribute* Attribute() const { return _pAttribute.get(); }  // borrowed

  // oRequired becomes 1 when the attribute's stored values have display texts (an
  // enumeration: the stored values are its keys), else 0; oStoredValues gets those keys.
  static HRESULT RequireTranslationForValues(ZEMICkeType* type, const ZEMAttributeInfos& info, int& oRequired,
                                             ZEMListValZEMUnicodeString& oStoredValues);
  // Appends, for each stored value in order, its display text (empty for an unknown value).
  static HRESULT TranslateValues(ZEMICkeType* type, const ZEMAttributeInfos& info,
                                 const ZEMListValZEMUnicodeString& storedValues,
                                 ZEMListValZEMUnicodeString& oDisplayTexts);

  friend bool operator==(const ZEMAttributeInfos& a, const ZEMAttributeInfos& b) {
    return a._pAttribute == b._pAttribute;
  }

 private:
  static const ZEMString& NoName();

  ZEMVar<ZEMPLMAttribute> _pAttribute;  // counted; a copy costs one count, the name is the attribute's
};

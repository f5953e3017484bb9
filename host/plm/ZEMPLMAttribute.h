#pragma once
// An attribute of the PLM dictionary: identifier, kind, enumeration values, authorised and
// help values, and whether the query panel and the completed select clause list it.
// Immutable once the dictionary is loaded.
#include <string>
#include <string_view>
#include <vector>

#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown.h"

// Kinds of attribute values. 4 and 5 are fixed by the module's callers.
enum AttrTypes {
  AttrType_String = 1,
  AttrType_Integer = 2,
  AttrType_Real = 3,
  AttrType_Date = 4,
  AttrType_Boolean = 5,
};

class ZEMPLMAttribute : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMPLMAttribute)
 public:
  struct EnumValue {
    ZEMString Key;
    ZEMUnicodeString Display;
  };
  struct Definition {
    ZEMString Id;
    ZEMUnicodeString Display;
    AttrTypes Kind = AttrType_String;
    bool IsEnumeration = false;
    std::vector<EnumValue> EnumValues;
    std::vector<ZEMUnicodeString> Authorized;
    bool HasHelp = false;  // false: the help-value query fails
    std::vector<ZEMUnicodeString> Help;
    bool Listed = true;
    bool InSelectClause = true;
  };

  explicit ZEMPLMAttribute(Definition definition);

  HRESULT GetId(ZEMString& oId) const;
  // A new ZEMString in *oId that the caller deletes.
  HRESULT GetId(ZEMString*& oId) const;
  HRESULT GetAttributeType(AttrTypes& oKind) const;
  // 0 when the attribute is an enumeration, S_FALSE otherwise.
  HRESULT IsEnumeration() const;
  // Appends one position (1..n) per value and the values' keys at the same positions;
  // fails for an attribute that is no enumeration.
  HRESULT GetEnumerationInfo(ZEMRawCollint& oValues, ZEMListValZEMString& oKeys) const;

  const Definition& GetDefinition() const { return _Definition; }
  const ZEMString& Id() const { return _Definition.Id; }
  // The identifier as Unicode text, made once: copies share it.
  const ZEMUnicodeString& UnicodeId() const { return _UnicodeId; }
  // The display text of an enumeration key; null when the key is not one of its values.
  const ZEMUnicodeString* FindEnumDisplay(const ZEMString& key) const;
  // Checks a stored value: each ";"-separated part must be of the attribute's kind (empty
  // parts are allowed, so an empty value means none). Empty when it is, else the problem
  // with the part and the attribute ("value "x" of attribute "a" is not a date ...").
  // Integers and dates are decimal 64-bit integers, reals finite decimal numbers, booleans
  // "true" or "false", enumerations one of their keys.
  std::string CheckValue(std::string_view value) const;

 private:
  Definition _Definition;
  ZEMUnicodeString _UnicodeId;
};

using ZEMListPtrZEMPLMAttribute = ZEMListPtr<ZEMPLMAttribute>;

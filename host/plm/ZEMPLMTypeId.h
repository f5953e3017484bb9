#pragma once
// Identifier of a PLM type: its name in the dictionary. A plain value. One that a type gave
// (ZEMPLMType::GetTypeId) also remembers that type, so that a handle made from it while
// the type's dictionary is the current one skips the lookup by name; its name is then the
// type's own text (kept alive with the type), not a copy.
#include "host/base/ZEMString.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMPLMType;

class ZEMPLMTypeId {
 public:
  ZEMPLMTypeId() = default;
  explicit ZEMPLMTypeId(const ZEMString& name) : _Name(name) {}

  const ZEMString& GetName() const { return _pTypeName ? *_pTypeName : _Name; }
  bool IsNull() const { return GetName().IsEmpty(); }
  // The type that gave the identifier (borrowed; alive while the identifier is), or null.
  const ZEMPLMType* GetType() const { return _pType; }
  friend bool operator==(const ZEMPLMTypeId& a, const ZEMPLMTypeId& b) { return a.GetName() == b.GetName(); }

 private:
  friend class ZEMPLMType;

  ZEMString _Name;                        // empty when the identifier names _pType
  ZEMBaseUnknown_var _pHold;              // counted: keeps _pType alive
  const ZEMPLMType* _pType = nullptr;     // the same object as _pHold
  const ZEMString* _pTypeName = nullptr;  // _pType's name, or null
};

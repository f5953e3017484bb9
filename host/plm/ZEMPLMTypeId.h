#pragma once
// Identifier of a PLM type: its name in the dictionary. A plain value.
#include "host/base/ZEMString.h"

class ZEMPLMTypeId {
 public:
  ZEMPLMTypeId() = default;
  explicit ZEMPLMTypeId(const ZEMString& name) : _Name(name) {}

  const ZEMString& GetName() const { return _Name; }
  bool IsNull() const { return _Name.IsEmpty(); }
  friend bool operator==(const ZEMPLMTypeId& a, const ZEMPLMTypeId& b) { return a._Name == b._Name; }

 private:
  ZEMString _Name;
};

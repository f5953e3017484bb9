#pragma once
// Names a PLM repository where the dictionary asks for one. This host has a single
// dictionary per session, so every caller passes ZEMPLMRepositoryName_Null.
#include "host/base/ZEMString.h"

class ZEMPLMRepositoryName {
 public:
  ZEMPLMRepositoryName() = default;
  explicit ZEMPLMRepositoryName(const ZEMString& name) : _Name(name) {}
  bool IsNull() const { return _Name.IsEmpty(); }
  const ZEMString& GetName() const { return _Name; }

 private:
  ZEMString _Name;
};

inline const ZEMPLMRepositoryName ZEMPLMRepositoryName_Null{};

#pragma once
// A select clause: for each type added, the attributes a query on that type returns.
#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMPLMAttribute;
using ZEMListPtrZEMPLMAttribute = ZEMListPtr<ZEMPLMAttribute>;

class ZEMIImmSelectClause : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMIImmSelectClause)
 public:
  // Adds the type with no attribute yet; adding it again changes nothing.
  virtual HRESULT AddType(const ZEMPLMTypeId& id) = 0;
  // Adds an attribute to a type of the clause (once); fails for a type not in the clause.
  virtual HRESULT AddAttribute(const ZEMPLMTypeId& id, ZEMPLMAttribute* attribute) = 0;
  // Appends the identifiers of the types of the clause, in the order added.
  virtual HRESULT ListTypes(ZEMListVal<ZEMPLMTypeId>& oTypes) = 0;
  // Appends the clause's attributes for the type, one reference each for the caller;
  // fails for a type not in the clause.
  virtual HRESULT GetAttributesFromType(const ZEMPLMTypeId& id, ZEMListPtrZEMPLMAttribute& oList) = 0;
};

extern const IID& IID_ZEMIImmSelectClause;

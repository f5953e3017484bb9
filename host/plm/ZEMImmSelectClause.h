#pragma once
// A select clause: the attributes a query returns for each of its types. Made empty; the
// expansion services fill it (ZEMKoltExpandServices::CompleteSelectClause).
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMIImmSelectClause.h"
#include "host/plm/ZEMPLMAttribute.h"

class ZEMImmSelectClause : public virtual ZEMIImmSelectClause {
 public:
  ZEMImmSelectClause() = default;

  HRESULT AddType(const ZEMPLMTypeId& id) override;
  HRESULT AddAttribute(const ZEMPLMTypeId& id, ZEMPLMAttribute* attribute) override;
  HRESULT ListTypes(ZEMListVal<ZEMPLMTypeId>& oTypes) override;
  HRESULT GetAttributesFromType(const ZEMPLMTypeId& id, ZEMListPtrZEMPLMAttribute& oList) override;

 private:
  struct Entry {
    ZEMPLMTypeId Type;
    std::vector<ZEMVar<ZEMPLMAttribute>> Attributes;  // counted
  };
  Entry* Find(const ZEMPLMTypeId& id);
  std::vector<Entry> _Entries;
};

/*
 * Keeps the clause as a vector with one entry per type, in the order added. Find() searches it
 * linearly for the other methods that take a type identifier, so a type must be added before its
 * attributes.
 */
#include "host/plm/ZEMImmSelectClause.h"

// The pointer given leads into _Entries and may dangle once AddType() grows the vector.
ZEMImmSelectClause::Entry* ZEMImmSelectClause::Find(const ZEMPLMTypeId& id) {
  for (Entry& entry : _Entries)
    if (entry.Type == id) return &entry;
  return nullptr;
}

HRESULT ZEMImmSelectClause::AddType(const ZEMPLMTypeId& id) {
  if (id.IsNull()) return E_INVALIDARG;
  if (!Find(id)) _Entries.push_back(Entry{id, {}});
  return S_OK;
}

HRESULT ZEMImmSelectClause::AddAttribute(const ZEMPLMTypeId& id, ZEMPLMAttribute* attribute) {
  Entry* entry = Find(id);
  if (!entry || !attribute) return E_INVALIDARG;
  // Duplicates are recognised by object address, not by identifier; S_FALSE still passes as
  // success.
  for (const auto& known : entry->Attributes)
    if (known.get() == attribute) return S_FALSE;
  entry->Attributes.emplace_back(attribute);
  return S_OK;
}

HRESULT ZEMImmSelectClause::ListTypes(ZEMListVal<ZEMPLMTypeId>& oTypes) {
  for (const Entry& entry : _Entries) oTypes.Append(entry.Type);
  return S_OK;
}

HRESULT ZEMImmSelectClause::GetAttributesFromType(const ZEMPLMTypeId& id, ZEMListPtrZEMPLMAttribute& oList) {
  Entry* entry = Find(id);
  if (!entry) return E_FAIL;
  for (const auto& attribute : entry->Attributes) {
    attribute->AddRef();
    oList.Append(attribute.get());
  }
  return S_OK;
}

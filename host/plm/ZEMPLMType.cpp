/*
 * Answers what a dictionary type is by walking its chain of super types: its identifier, its
 * attributes, its extension types and the descriptions made from both. MakeAttributeInfos joins
 * AllAttributes and ListExtensions into the cached list _Infos, which SetSuperType and
 * AddAttribute drop again. GetSuperType, GetAdpTypeFromPLMType and ListExtensions hand out
 * pointers with a reference the caller must release, while AllAttributes and FindAttribute lend
 * theirs.
 */
#include "host/plm/ZEMPLMType.h"

#include <algorithm>

#include "host/plm/ZEMPLMDictionary.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMType)

ZEMPLMType::ZEMPLMType(Definition definition, ZEMPLMDictionary* dictionary)
    : _Definition(std::move(definition)), _pDictionary(dictionary) {}

HRESULT ZEMPLMType::GetTypeId(ZEMPLMTypeId& oId) const {
  // The identifier points at the type's own name, which it keeps alive with the type: the
  // walk of a tree asks every node's type for its identifier.
  if (oId._pType == this) return S_OK;
  // An identifier filled before is emptied out of line, then filled: most are new.
  if (oId._pHold || !oId._Name.IsEmpty()) [[unlikely]]
    return Refill(oId);
  // The const_cast is there for the count alone: Adopt takes over the reference added here without
  // adding another, so the identifier owns exactly one.
  ZEMBaseUnknown* self = const_cast<ZEMPLMType*>(this);
  self->AddRef();
  oId._pHold = ZEMBaseUnknown_var::Adopt(self);
  oId._pType = this;
  oId._pTypeName = &_Definition.Name;
  return S_OK;
}

// With the four fields emptied, GetTypeId finds nothing to empty and takes its filling path, so
// the two methods call each other once and no further.
HRESULT ZEMPLMType::Refill(ZEMPLMTypeId& oId) const noexcept {
  oId._pHold = nullptr;
  oId._pType = nullptr;
  oId._pTypeName = nullptr;
  oId._Name = ZEMString();
  return GetTypeId(oId);
}

HRESULT ZEMPLMType::GetMetaType(int& oMeta) const {
  oMeta = _Definition.Meta < 0 ? 0 : _Definition.Meta;
  return S_OK;
}

HRESULT ZEMPLMType::GetSuperType(ZEMPLMType*& oSuper) const {
  oSuper = _pSuper.get();
  if (!oSuper) return S_FALSE;
  oSuper->AddRef();
  return S_OK;
}

HRESULT ZEMPLMType::IsAbstract() const { return _Definition.Abstract ? S_OK : S_FALSE; }

HRESULT ZEMPLMType::GetAdpTypeFromPLMType(ZEMPLMType* type, ZEMIAdpType*& oAdpType) {
  oAdpType = nullptr;
  if (!type) return E_INVALIDARG;
  type->AddRef();
  oAdpType = type;
  return S_OK;
}

std::vector<ZEMPLMAttribute*> ZEMPLMType::AllAttributes() const {
  // The chain is gathered from this type upwards and read backwards, so with C under B under A the
  // attributes come as A's, B's, then C's.
  std::vector<const ZEMPLMType*> chain;
  for (const ZEMPLMType* t = this; t; t = t->_pSuper.get()) chain.push_back(t);
  std::vector<ZEMPLMAttribute*> all;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& attribute : (*it)->_Attributes) all.push_back(attribute.get());
  return all;
}

ZEMPLMAttribute* ZEMPLMType::FindAttribute(const ZEMString& id) const {
  for (const ZEMPLMType* t = this; t; t = t->_pSuper.get())
    for (const auto& attribute : t->_Attributes)
      if (attribute->Id() == id) return attribute.get();
  return nullptr;
}

void ZEMPLMType::ListExtensions(ZEMListPtrZEMPLMType& oList) const {
  if (!_pDictionary) return;
  // The type's own extensions first, then those its super types bring, each once.
  std::vector<ZEMPLMType*> found;
  // An extension named both here and by a super type keeps its first place, and a name the
  // dictionary does not find is passed over.
  for (const ZEMPLMType* t = this; t; t = t->_pSuper.get())
    for (const ZEMString& name : t->_Definition.Extensions)
      if (ZEMPLMType* extension = _pDictionary->FindType(name))
        if (std::find(found.begin(), found.end(), extension) == found.end()) found.push_back(extension);
  for (ZEMPLMType* extension : found) {
    extension->AddRef();
    oList.Append(extension);
  }
}

const ZEMListValZEMAttributeInfos& ZEMPLMType::MakeAttributeInfos() const {
  std::vector<ZEMPLMAttribute*> own = AllAttributes();
  ZEMListPtrZEMPLMType extensions;
  ListExtensions(extensions);
  std::vector<std::vector<ZEMPLMAttribute*>> brought;
  // Counted beforehand so that _Infos is reserved in one go. The references ListExtensions added
  // are released in the loop, once the attributes are taken.
  std::size_t count = own.size();
  for (ZEMPLMType* extension : extensions) {
    brought.push_back(extension->AllAttributes());
    count += brought.back().size();
    extension->Release();
  }
  _Infos.Reserve(static_cast<int>(count));
  for (ZEMPLMAttribute* attribute : own) _Infos.Append(ZEMAttributeInfos(attribute));
  for (const auto& attributes : brought)
    for (ZEMPLMAttribute* attribute : attributes) _Infos.Append(ZEMAttributeInfos(attribute));
  _InfosMade = true;
  return _Infos;
}

void ZEMPLMType::SetSuperType(ZEMPLMType* super) {
  _pSuper = super;
  DropAttributeInfos();
}

void ZEMPLMType::AddAttribute(ZEMPLMAttribute* attribute) {
  _Attributes.emplace_back(attribute);
  DropAttributeInfos();
}

/*
 * Holds the types and attributes of a dictionary and gives them the numbers by which they are
 * found again. The constructor adds the core types, AddType appends further ones with links still
 * given as names, and Finish turns those names into links and numbers the attributes. Attribute
 * lookups therefore find nothing new until Finish has run. Type and attribute numbers start at 1,
 * so 0 can mean "none" and each vector index is the number less one.
 */
#include "host/plm/ZEMPLMDictionary.h"

#include <set>

#include "host/plm/ZEMPLMCoreTypes.h"

namespace {
ZEMUnicodeString Quoted(const ZEMString& text) {
  return ZEMUnicodeString("\"") + ZEMUnicodeString(text) + ZEMUnicodeString("\"");
}
}  // namespace

// Core types get numbers 1 to 6 and meta types 0 to 5, so here the meta type is the number less
// one. They must come first, because IsCoreNumber relies on those numbers.
ZEMPLMDictionary::ZEMPLMDictionary() {
  int meta = 0;
  for (const char* name : PLMType_CoreTypes) {
    ZEMPLMType::Definition core;
    core.Name = name;
    core.Abstract = true;
    core.Meta = meta++;
    ZEMUnicodeString ignored;
    AddType(std::move(core), {}, ignored);
  }
}

// Types are counted and may be held elsewhere after this. Each was built with a pointer to this
// dictionary, so it is told to forget it.
ZEMPLMDictionary::~ZEMPLMDictionary() {
  if (_pCurrent == this) _pCurrent = nullptr;
  for (auto& type : _Types)
    if (type) type->ForgetDictionary();
}

bool ZEMPLMDictionary::AddType(ZEMPLMType::Definition definition,
                               std::vector<ZEMPLMAttribute::Definition> attributes,
                               ZEMUnicodeString& oError) {
  if (definition.Name.IsEmpty()) {
    oError = "a type has an empty name";
    return false;
  }
  if (_TypeNumbers.count(definition.Name.Std())) {
    oError = ZEMUnicodeString("type ") + Quoted(definition.Name) + ZEMUnicodeString(" is defined twice");
    return false;
  }
  // -1 is let through as "not given"; Finish then replaces it with an inherited meta type.
  if (definition.Meta < -1 || definition.Meta > 5) {
    oError = ZEMUnicodeString("type ") + Quoted(definition.Name) +
             ZEMUnicodeString(": meta type must be 0 to 5");
    return false;
  }
  // Copied now, because the definition is moved away on the next line while messages and the
  // number map still need the name.
  ZEMString name = definition.Name;
  auto type = ZEMVar<ZEMPLMType>::Adopt(new ZEMPLMType(std::move(definition), this));
  if (!type) {
    oError = "out of memory";
    return false;
  }
  for (auto& attributeDefinition : attributes) {
    ZEMString id = attributeDefinition.Id;
    auto attribute = ZEMVar<ZEMPLMAttribute>::Adopt(new ZEMPLMAttribute(std::move(attributeDefinition)));
    if (!attribute) {
      oError = "out of memory";
      return false;
    }
    if (id.IsEmpty()) {
      oError = ZEMUnicodeString("type ") + Quoted(name) + ZEMUnicodeString(": an attribute has an empty id");
      return false;
    }
    type->AddAttribute(attribute);
  }
  // Recorded only after every attribute was accepted, so a failed call leaves the dictionary as it
  // was. The size after the push is the number: the first type after the six core ones gets 7.
  _Types.push_back(type);
  auto number = static_cast<std::uint32_t>(_Types.size());
  _TypeNumbers.emplace(name.Std(), number);
  _TypeNumbersByObject.emplace(type.get(), number);
  return true;
}

bool ZEMPLMDictionary::Finish(ZEMUnicodeString& oError) {
  // Writes the message and returns false, so a check can end with "return fail(...)". An empty
  // `other` adds no quoted name.
  auto fail = [&](const ZEMString& type, const char* what, const ZEMString& other) {
    oError = ZEMUnicodeString("type ") + Quoted(type) + ZEMUnicodeString(what) +
             (other.IsEmpty() ? ZEMUnicodeString() : Quoted(other));
    return false;
  };
  // Names first, cycles by name, and only then the counted links (a cycle of counted
  // super types would never be freed).
  for (auto& type : _Types) {
    const ZEMString& superName = type->GetDefinition().Super;
    if (!superName.IsEmpty() && !FindType(superName))
      return fail(type->GetName(), ": unknown super type ", superName);
  }
  for (auto& type : _Types) {
    // The step count catches cycles that do not include the starting type: in A, B, C, B the walk
    // from A never meets A again, but it soon takes more steps than there are types.
    std::size_t steps = 0;
    for (ZEMPLMType* t = FindType(type->GetDefinition().Super); t; t = FindType(t->GetDefinition().Super))
      if (++steps > _Types.size() || t == type.get())
        return fail(type->GetName(), ": its super types form a cycle", ZEMString());
  }
  for (auto& type : _Types)
    if (!type->GetDefinition().Super.IsEmpty()) type->SetSuperType(FindType(type->GetDefinition().Super));
  for (auto& type : _Types) {
    if (type->Meta() >= 0) continue;
    // The walk collects types without a meta type up to the first ancestor that has one, and gives
    // it to them all. Two such types below PLMPort both become 4.
    std::vector<ZEMPLMType*> unresolved;
    ZEMPLMType* t = type.get();
    while (t && t->Meta() < 0) {
      unresolved.push_back(t);
      t = t->SuperType();
    }
    // With no such ancestor the meta type is 0, the same as PLMCoreReference.
    int meta = t ? t->Meta() : 0;
    for (ZEMPLMType* u : unresolved) u->SetMeta(meta);
  }
  for (auto& type : _Types) {
    for (const ZEMString& extension : type->GetDefinition().Extensions) {
      ZEMPLMType* found = FindType(extension);
      if (!found) return fail(type->GetName(), ": unknown extension type ", extension);
      if (found == type.get()) return fail(type->GetName(), ": is its own extension", ZEMString());
    }
    // Ids need to be unique only along one chain of super types; unrelated types may declare the
    // same id. This check needs the super links set above.
    std::set<std::string> ids;
    for (ZEMPLMAttribute* attribute : type->AllAttributes())
      if (!ids.insert(attribute->Id().Std()).second)
        return fail(type->GetName(), ": attribute declared twice along its super types: ", attribute->Id());
  }
  // Rebuilt from nothing, so Finish can run again after more types are added; attributes of
  // earlier types then keep their numbers. If type 7 declares two attributes and type 8 one, they
  // get 1, 2 and 3.
  _Attributes.clear();
  _AttributeOwners.clear();
  _AttributeNumbers.clear();
  for (std::size_t i = 0; i < _Types.size(); ++i) {
    for (const auto& attribute : _Types[i]->OwnAttributes()) {
      _Attributes.push_back(attribute.get());
      _AttributeOwners.push_back(static_cast<std::uint32_t>(i + 1));
      _AttributeNumbers.emplace(attribute.get(), static_cast<std::uint32_t>(_Attributes.size()));
    }
  }
  // Descriptions asked while loading are made again from the finished dictionary.
  for (auto& type : _Types) type->DropAttributeInfos();
  return true;
}

ZEMPLMType* ZEMPLMDictionary::FindTypeByName(const ZEMString& name) const {
  // A miss leaves _pLastFound alone, so the next lookup can still hit it.
  auto it = _TypeNumbers.find(name.Std());
  if (it == _TypeNumbers.end()) return nullptr;
  _pLastFound = _Types[it->second - 1].get();
  return _pLastFound;
}

ZEMPLMType* ZEMPLMDictionary::TypeByNumber(std::uint32_t number) const {
  return number >= 1 && number <= _Types.size() ? _Types[number - 1].get() : nullptr;
}

// Null gives 0 as well, since null is never entered in the map.
std::uint32_t ZEMPLMDictionary::TypeNumber(const ZEMPLMType* type) const {
  auto it = _TypeNumbersByObject.find(type);
  return it == _TypeNumbersByObject.end() ? 0 : it->second;
}

std::uint32_t ZEMPLMDictionary::AttributeNumber(const ZEMPLMAttribute* attribute) const {
  auto it = _AttributeNumbers.find(attribute);
  return it == _AttributeNumbers.end() ? 0 : it->second;
}

ZEMPLMType* ZEMPLMDictionary::AttributeOwner(std::uint32_t number) const {
  return number >= 1 && number <= _AttributeOwners.size() ? TypeByNumber(_AttributeOwners[number - 1])
                                                          : nullptr;
}

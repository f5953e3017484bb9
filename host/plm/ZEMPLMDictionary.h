#pragma once
// The PLM dictionary of a session: the types (the six core types first, then the
// structure's own), their attributes, and the reserved-by attribute name. Types are
// numbered from 1 in the order added and attributes from 1 in declaration order; the
// repository stores these numbers. The static host services answer from the current
// dictionary, which a session sets while it is open.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMType.h"

class ZEMPLMDictionary {
 public:
  ZEMPLMDictionary();
  ~ZEMPLMDictionary();
  ZEMPLMDictionary(const ZEMPLMDictionary&) = delete;
  ZEMPLMDictionary& operator=(const ZEMPLMDictionary&) = delete;

  // Adds a type and its own attributes; names are resolved by Finish. False with a message
  // for a name already used, an empty name, a meta type outside 0..5, or no memory.
  bool AddType(ZEMPLMType::Definition definition,
               std::vector<ZEMPLMAttribute::Definition> attributes, ZEMUnicodeString& oError);
  // Resolves super types and extensions, inherits meta types, numbers the attributes and
  // checks the whole: unknown names, cycles, an attribute declared twice along a chain.
  bool Finish(ZEMUnicodeString& oError);

  // Borrowed, or null. A walk asks for the same type at every node: the last one found is
  // tried first, inline (types are never removed and names never change, so it stays right
  // when types are added).
  ZEMPLMType* FindType(const ZEMString& name) const {
    if (ZEMPLMType* type = LastFound(name)) return type;
    return FindTypeByName(name);
  }
  // The last type FindType found when it has that name, else null (borrowed).
  ZEMPLMType* LastFound(const ZEMString& name) const {
    return _pLastFound && SameName(_pLastFound->GetName().Std(), name.Std()) ? _pLastFound : nullptr;
  }
  // The same for a name of 8 to 16 bytes, without a call; null for other lengths too (then
  // FindType answers). For a caller whose usual case should save no registers.
  ZEMPLMType* LastFoundWithoutCall(const ZEMString& name) const {
    const std::size_t n = name.Std().size();
    return _pLastFound && n - 8 <= 8 && SameName(_pLastFound->GetName().Std(), name.Std()) ? _pLastFound : nullptr;
  }
  ZEMPLMType* TypeByNumber(std::uint32_t number) const;
  std::uint32_t TypeNumber(const ZEMPLMType* type) const;  // 0 when not of this dictionary
  std::uint32_t TypeCount() const { return static_cast<std::uint32_t>(_Types.size()); }
  const std::vector<ZEMVar<ZEMPLMType>>& Types() const { return _Types; }
  // Core types are numbered 1..6.
  static bool IsCoreNumber(std::uint32_t number) { return number >= 1 && number <= 6; }

  // Inline: a session asks it for every value it hands out.
  ZEMPLMAttribute* AttributeByNumber(std::uint32_t number) const {
    return number >= 1 && number <= _Attributes.size() ? _Attributes[number - 1] : nullptr;
  }
  std::uint32_t AttributeNumber(const ZEMPLMAttribute* attribute) const;
  std::uint32_t AttributeCount() const { return static_cast<std::uint32_t>(_Attributes.size()); }
  // The type that declares the attribute (borrowed).
  ZEMPLMType* AttributeOwner(std::uint32_t number) const;

  const ZEMString& GetReservedByAttribute() const { return _ReservedBy; }
  void SetReservedByAttribute(const ZEMString& id) { _ReservedBy = id; }

  // Inline: every type handle made from a name or an identifier reads it.
  static ZEMPLMDictionary* GetCurrent() { return _pCurrent; }
  // The session sets itself the dictionary it opened, and null when it closes.
  static void SetCurrent(ZEMPLMDictionary* dictionary) { _pCurrent = dictionary; }

 private:
  inline static ZEMPLMDictionary* _pCurrent = nullptr;  // borrowed

  ZEMPLMType* FindTypeByName(const ZEMString& name) const;
  // Whether two names are the same bytes. Type names are short: up to 16 bytes they are
  // compared as two words inline (the first eight and the last eight, overlapping), which
  // costs less than the call to memcmp.
  static bool SameName(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n < 8 || n > 16) return std::memcmp(p, q, n) == 0;
    std::uint64_t x0, y0, x1, y1;
    std::memcpy(&x0, p, 8);
    std::memcpy(&y0, q, 8);
    std::memcpy(&x1, p + n - 8, 8);
    std::memcpy(&y1, q + n - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }

  std::vector<ZEMVar<ZEMPLMType>> _Types;  // counted
  mutable ZEMPLMType* _pLastFound = nullptr;  // borrowed from _Types: the last FindType found
  std::unordered_map<std::string, std::uint32_t> _TypeNumbers;
  std::unordered_map<const ZEMPLMType*, std::uint32_t> _TypeNumbersByObject;
  std::vector<ZEMPLMAttribute*> _Attributes;  // borrowed from their types
  std::vector<std::uint32_t> _AttributeOwners;
  std::unordered_map<const ZEMPLMAttribute*, std::uint32_t> _AttributeNumbers;
  ZEMString _ReservedBy;
};

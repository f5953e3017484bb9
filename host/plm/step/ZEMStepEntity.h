#pragma once
// One entity instance of a STEP file, read on demand: its type and its parameters as plain
// values whose texts point into the file's text. A complex instance has several parts, each
// a type with its own parameters, in the order the file gives them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZEMStepValue {
  // Named: a value instance (@N) or a constant (#NAME), which the mapping does not follow.
  enum Kind {
    Omitted,
    Derived,
    Integer,
    Real,
    String,
    Enum,
    Binary,
    Reference,
    List,
    Typed,
    Named
  };
  Kind Type = Omitted;
  std::string_view
      Text;  // raw string contents, enumeration name, number, or the type of a typed value
  std::uint64_t Ref = 0;            // Reference
  std::vector<ZEMStepValue> Items;  // List: the members; Typed: the one wrapped value

  bool IsString() const { return Type == String; }
  bool IsReference() const { return Type == Reference; }
  bool IsList() const { return Type == List; }
  bool IsNumber() const { return Type == Integer || Type == Real; }
};

struct ZEMStepEntity {
  struct Part {
    std::string_view Type;
    std::vector<ZEMStepValue> Params;
  };
  std::uint64_t Id = 0;
  std::size_t Offset = 0;
  std::vector<Part> Parts;  // one for a simple instance
  bool Complex = false;

  // The part of that type, or null.
  const Part* Find(std::string_view type) const {
    for (const Part& part : Parts)
      if (part.Type == type) return &part;
    return nullptr;
  }
  std::string_view Type() const { return Parts.empty() ? std::string_view() : Parts.front().Type; }
  const std::vector<ZEMStepValue>& Params() const { return Parts.front().Params; }
  // The n-th parameter (0-based) of a simple instance, or null when it has fewer.
  const ZEMStepValue* Param(std::size_t n) const {
    if (Complex || Parts.empty() || n >= Parts.front().Params.size()) return nullptr;
    return &Parts.front().Params[n];
  }
};

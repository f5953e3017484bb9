#include "host/plm/step/ZEMPLMStepReader.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <vector>

#include "host/base/ZEMTime.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/step/ZEMStepFile.h"
#include "host/plm/step/ZEMStepLexer.h"
#include "host/sys/ZEMProgress.h"

using nlohmann::json;

namespace {

// Limits of the unfolded tree: an assembly used n times is written n times, so a small file
// of repeated sub-assemblies can stand for more nodes than any memory holds.
constexpr int kMaxDepth = 1000;
constexpr std::size_t kMaxNodes = 2'000'000;

// The types of the instances the mapping reads, simple or as parts of complex ones.
const char* const kTypes[] = {"PRODUCT",
                              "PRODUCT_DEFINITION_FORMATION",
                              "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE",
                              "PRODUCT_DEFINITION",
                              "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS",
                              "NEXT_ASSEMBLY_USAGE_OCCURRENCE",
                              "QUANTIFIED_ASSEMBLY_COMPONENT_USAGE",
                              "PROPERTY_DEFINITION_REPRESENTATION",
                              "APPLIED_DATE_AND_TIME_ASSIGNMENT",
                              "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT",
                              "APPLIED_DATE_ASSIGNMENT",
                              "APPROVAL_DATE_TIME",
                              "CC_DESIGN_APPROVAL",
                              "APPLIED_APPROVAL_ASSIGNMENT",
                              "PRODUCT_DEFINITION_SHAPE",
                              "SHAPE_DEFINITION_REPRESENTATION",
                              "SHAPE_REPRESENTATION_RELATIONSHIP",
                              "STYLED_ITEM",
                              "OVER_RIDING_STYLED_ITEM",
                              "CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM",
                              "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION",
                              "PRESENTATION_LAYER_ASSIGNMENT",
                              "PRODUCT_RELATED_PRODUCT_CATEGORY",
                              "APPLIED_DOCUMENT_REFERENCE",
                              "DOCUMENT_PRODUCT_EQUIVALENCE"};

// Thrown inside this file only; caught at Map.
struct MapError {
  std::size_t Offset;
  std::string Problem;
};

[[noreturn]] void Fail(std::size_t offset, const std::string& problem) {
  throw MapError{offset, problem};
}

std::string Ref(std::uint64_t id) { return "#" + std::to_string(id); }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trim(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The parts of the mapping that are read, then turned into the document.
struct Product {
  std::uint64_t Id = 0;
  std::string PartNumber, Name, Description;
  bool Document = false;  // a document, attached to products rather than placed in the tree
};

// Attribute index -> values in file order.
using ValueMap = std::map<int, std::vector<std::string>>;

struct Usage {
  std::uint64_t Id = 0;
  std::size_t Offset = 0;
  std::string InstanceId, Name, Description, Designator;
  int Parent = -1, Child = -1;  // definitions
  ValueMap Values;
};

struct Attribute {
  std::string Id, Display;
  // Text and Measure come from the file's own properties and take their kind from their
  // values; Name (colours, layers, statuses) is always text, Date always a date.
  enum Kind { Text, Date, Measure, Name } Source = Text;
};

struct Definition {
  std::uint64_t Id = 0;
  std::size_t Offset = 0;
  int Product = -1;
  bool Document = false;    // of a document
  std::vector<int> Usages;  // where this one is the assembly, in file order
  bool Used = false;        // a component of some assembly
  ValueMap Values;
};

// The attributes of one type of the document: products, or the components that place them.
struct AttributeSet {
  std::vector<Attribute> List;
  std::unordered_map<std::string, int> Index;
};

// What an assignment or a property is about: definitions (of a product, a formation or a
// definition), or one usage.
struct Target {
  std::vector<int> Definitions;
  int Usage = -1;
  bool Empty() const { return Definitions.empty() && Usage < 0; }
};

class Mapper {
 public:
  explicit Mapper(const ZEMStepFile& file) : _File(file) {}

  json Run() {
    ZEMProgress progress(ZEMUnicodeString("Building the product structure"), 6);
    IndexTypes();
    ReadProducts();
    progress.Step();
    ReadUsages();
    CheckCycles();
    progress.Step();
    ReadProperties();
    progress.Step();
    ReadDates();
    ReadApprovals();
    ReadDocuments();
    progress.Step();
    ReadPresentation();
    progress.Step();
    json document = Build();
    progress.Step();
    return document;
  }

 private:
  // ---- reading the instances ------------------------------------------------------------

  // The instances of the types the mapping reads, by type, in one pass over the table.
  void IndexTypes() {
    std::vector<int> slot;
    for (const char* name : kTypes) {
      int type = _File.FindName(name);
      if (type < 0) continue;
      if (slot.size() <= static_cast<std::size_t>(type))
        slot.resize(static_cast<std::size_t>(type) + 1, -1);
      slot[type] = static_cast<int>(_ByType.size());
      _TypeSlot[name] = static_cast<int>(_ByType.size());
      _ByType.emplace_back();
    }
    for (const ZEMStepFile::Record& r : _File.GetRecords())
      if (r.Type < slot.size() && slot[r.Type] >= 0) _ByType[slot[r.Type]].push_back(&r);
    // Complex instances with a part of one of those types, such as a definition written
    // with a subtype beside it, are taken as instances of that type.
    std::vector<bool> mixed(_ByType.size(), false);
    for (const ZEMStepFile::ComplexPart& part : _File.GetComplexParts())
      if (part.Type < slot.size() && slot[part.Type] >= 0)
        if (const ZEMStepFile::Record* r = _File.Find(part.Id)) {
          _ByType[slot[part.Type]].push_back(r);
          mixed[slot[part.Type]] = true;
        }
    for (std::size_t i = 0; i < _ByType.size(); ++i)
      if (mixed[i]) {
        std::sort(_ByType[i].begin(), _ByType[i].end());  // the table is in number order
        _ByType[i].erase(std::unique(_ByType[i].begin(), _ByType[i].end()), _ByType[i].end());
      }
  }

  // The parts of a complex instance that hold the attributes of a type, from its supertypes
  // down: the complex form gives each part the attributes its own type declares.
  static std::vector<std::string_view> PartsOf(std::string_view type) {
    static const std::map<std::string_view, std::vector<std::string_view>> chains = {
        {"PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS",
         {"PRODUCT_DEFINITION", "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS"}},
        {"PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE",
         {"PRODUCT_DEFINITION_FORMATION", "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE"}},
        {"NEXT_ASSEMBLY_USAGE_OCCURRENCE",
         {"PRODUCT_DEFINITION_RELATIONSHIP", "PRODUCT_DEFINITION_USAGE", "ASSEMBLY_COMPONENT_USAGE",
          "NEXT_ASSEMBLY_USAGE_OCCURRENCE"}},
        // A usage with a quantity: the attributes of a usage, then the quantity (the seventh).
        {"QUANTIFIED_ASSEMBLY_COMPONENT_USAGE",
         {"PRODUCT_DEFINITION_RELATIONSHIP", "PRODUCT_DEFINITION_USAGE", "ASSEMBLY_COMPONENT_USAGE",
          "QUANTIFIED_ASSEMBLY_COMPONENT_USAGE"}}};
    auto it = chains.find(type);
    return it != chains.end() ? it->second : std::vector<std::string_view>{type};
  }

  // Turns a complex instance into the simple instance of that type it stands for: the
  // attributes of the parts along the type's chain, in order. False when it has no part of
  // that type.
  static bool AsSimple(ZEMStepEntity& e, std::string_view type) {
    if (!e.Complex) return e.Type() == type;
    if (!e.Find(type)) return false;
    ZEMStepEntity::Part simple;
    simple.Type = type;
    for (std::string_view name : PartsOf(type))
      if (const ZEMStepEntity::Part* part = e.Find(name))
        simple.Params.insert(simple.Params.end(), part->Params.begin(), part->Params.end());
    e.Parts.assign(1, std::move(simple));
    e.Complex = false;
    return true;
  }

  // Calls f with each instance of those types, in the order of their numbers.
  template <typename F>
  void ForEach(std::initializer_list<const char*> types, F&& f) {
    std::vector<const ZEMStepFile::Record*> records;
    for (const char* t : types) {
      auto it = _TypeSlot.find(t);
      if (it != _TypeSlot.end())
        records.insert(records.end(), _ByType[it->second].begin(), _ByType[it->second].end());
    }
    if (types.size() > 1)
      std::sort(records.begin(), records.end());  // the table is in number order
    if (types.size() > 1) records.erase(std::unique(records.begin(), records.end()), records.end());
    ZEMStepEntity entity;
    for (const ZEMStepFile::Record* r : records) {
      if (!_File.Read(*r, entity)) Fail(r->Offset, "cannot read " + Ref(r->Id));
      if (entity.Complex)
        for (const char* t : types)
          if (AsSimple(entity, t)) break;
      f(entity);
    }
  }

  // The instance of that number, or false; `from` is the instance that refers to it.
  bool Get(std::uint64_t id, ZEMStepEntity& oEntity) const { return _File.Read(id, oEntity); }
  // The instance of that number as an instance of that type, simple or complex; false when
  // it is neither.
  bool GetAs(std::uint64_t id, std::string_view type, ZEMStepEntity& oEntity) const {
    return _File.Read(id, oEntity) && AsSimple(oEntity, type);
  }

  std::string Decode(const ZEMStepValue* value, const ZEMStepEntity& owner) const {
    if (!value || !value->IsString()) return "";
    std::string text, problem;
    if (!ZEMStepLexer::DecodeString(value->Text, text, &problem))
      Fail(owner.Offset, Ref(owner.Id) + ": " + problem);
    return text;
  }

  std::string StringParam(const ZEMStepEntity& e, std::size_t n) const {
    return Decode(e.Param(n), e);
  }

  std::uint64_t RefParam(const ZEMStepEntity& e, std::size_t n, const char* what) const {
    const ZEMStepValue* v = e.Param(n);
    if (!v || !v->IsReference())
      Fail(e.Offset, Ref(e.Id) + " (" + std::string(e.Type()) + "): its " + what +
                         " is not an entity reference");
    return v->Ref;
  }

  std::vector<std::uint64_t> RefList(const ZEMStepValue* v) const {
    std::vector<std::uint64_t> refs;
    if (v && v->IsList())
      for (const ZEMStepValue& item : v->Items)
        if (item.IsReference()) refs.push_back(item.Ref);
    return refs;
  }

  void ReadProducts() {
    ForEach({"PRODUCT"}, [&](const ZEMStepEntity& e) {
      Product p;
      p.Id = e.Id;
      p.PartNumber = StringParam(e, 0);
      p.Name = StringParam(e, 1);
      p.Description = StringParam(e, 2);
      for (std::uint64_t context : RefList(e.Param(3)))
        p.Document = p.Document || IsDocumentContext(context, 2);
      _ProductIndex[e.Id] = static_cast<int>(_Products.size());
      _Products.push_back(std::move(p));
    });
    ReadDocumentCategories();
    ForEach({"PRODUCT_DEFINITION_FORMATION", "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE"},
            [&](const ZEMStepEntity& e) {
              std::uint64_t of = RefParam(e, 2, "product");
              auto it = _ProductIndex.find(of);
              if (it == _ProductIndex.end())
                Fail(e.Offset, Ref(e.Id) + ": the product " + Ref(of) + " is not a PRODUCT");
              _FormationProduct[e.Id] = it->second;
            });
    ForEach({"PRODUCT_DEFINITION", "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS"},
            [&](const ZEMStepEntity& e) {
              std::uint64_t formation = RefParam(e, 2, "formation");
              auto it = _FormationProduct.find(formation);
              if (it == _FormationProduct.end())
                Fail(e.Offset, Ref(e.Id) + ": the formation " + Ref(formation) +
                                   " is not a PRODUCT_DEFINITION_FORMATION");
              Definition d;
              d.Id = e.Id;
              d.Offset = e.Offset;
              d.Product = it->second;
              const ZEMStepValue* context = e.Param(3);
              d.Document = _Products[it->second].Document || (context && context->IsReference() &&
                                                              IsDocumentContext(context->Ref, 0));
              int index = static_cast<int>(_Definitions.size());
              _DefinitionIndex[e.Id] = index;
              _ByFormation[formation].push_back(index);
              _ByProduct[_Products[it->second].Id].push_back(index);
              _Definitions.push_back(std::move(d));
            });
    if (std::all_of(_Definitions.begin(), _Definitions.end(),
                    [](const Definition& d) { return d.Document; }))
      Fail(_File.GetText().size(), "the file holds no product definition");
  }

  // Whether a context says that what it frames is a document: a product context of the
  // discipline "document" (its parameter 2), or a definition context named "digital document
  // definition" or "physical document definition" (its parameter 0). Contexts are shared by
  // many products, so each is read once.
  bool IsDocumentContext(std::uint64_t id, std::size_t param) {
    auto [it, added] = _DocumentContexts.emplace(id, false);
    if (!added) return it->second;
    ZEMStepEntity context;
    if (Get(id, context) && !context.Complex) {
      std::string text = Lower(Trim(StringParam(context, param)));
      it->second = param == 2 ? text.find("document") != std::string::npos
                              : text == "digital document definition" ||
                                    text == "physical document definition";
    }
    return it->second;
  }

  // Products of the category "document" are documents too.
  void ReadDocumentCategories() {
    ForEach({"PRODUCT_RELATED_PRODUCT_CATEGORY"}, [&](const ZEMStepEntity& e) {
      if (Lower(Trim(StringParam(e, 0))) != "document") return;
      for (std::uint64_t product : RefList(e.Param(2)))
        if (auto it = _ProductIndex.find(product); it != _ProductIndex.end())
          _Products[it->second].Document = true;
    });
  }

  // The quantity of a usage (a measure with its unit, or a measure item): its number, and
  // in oDisplay the attribute it is shown as, "Quantity" for a count, "Quantity (m)" for a
  // measure in a unit the reader names. Empty when the instance is no measure.
  std::string QuantityText(std::uint64_t id, std::string& oDisplay) const {
    ZEMStepEntity quantity;
    oDisplay = "Quantity";
    if (!Get(id, quantity)) return "";
    const std::vector<ZEMStepValue>* params = nullptr;
    std::size_t at = 0;  // of the value; its unit follows it
    if (const ZEMStepEntity::Part* measure = quantity.Find("MEASURE_WITH_UNIT");
        quantity.Complex && measure)
      params = &measure->Params;
    else if (!quantity.Complex && quantity.Type() == "MEASURE_WITH_UNIT")
      params = &quantity.Parts.front().Params;
    else if (!quantity.Complex && quantity.Type() == "MEASURE_REPRESENTATION_ITEM")
      params = &quantity.Parts.front().Params, at = 1;
    if (!params || params->size() <= at) return "";
    const ZEMStepValue& value = (*params)[at];
    const bool count = value.Type == ZEMStepValue::Typed && value.Text == "COUNT_MEASURE";
    if (!count && params->size() > at + 1 && (*params)[at + 1].IsReference())
      if (const std::string unit = UnitText((*params)[at + 1].Ref); !unit.empty())
        oDisplay += " (" + unit + ")";
    return ValueText(value, quantity);
  }

  void ReadUsages() {
    // A usage with a quantity is read as one, whether it is also a next assembly usage
    // (the complex form most writers use) or not.
    ForEach(
        {"QUANTIFIED_ASSEMBLY_COMPONENT_USAGE", "NEXT_ASSEMBLY_USAGE_OCCURRENCE"},
        [&](const ZEMStepEntity& e) {
          Usage u;
          u.Id = e.Id;
          u.Offset = e.Offset;
          u.InstanceId = StringParam(e, 0);
          u.Name = StringParam(e, 1);
          u.Description = StringParam(e, 2);
          u.Designator = StringParam(e, 5);
          if (e.Type() == "QUANTIFIED_ASSEMBLY_COMPONENT_USAGE")
            if (const ZEMStepValue* quantity = e.Param(6); quantity && quantity->IsReference()) {
              std::string display;
              const std::string text = QuantityText(quantity->Ref, display);
              if (!text.empty())
                AddTo(u.Values,
                      AttributeIndex(_ComponentAttributes, "V_quantity" + display.substr(8),
                                     display, Attribute::Measure),
                      text);
            }
          std::uint64_t relating = RefParam(e, 3, "assembly");
          std::uint64_t related = RefParam(e, 4, "component");
          if (!_DefinitionIndex.count(related)) {
            // A component in another file (the reference section) is a part known by its
            // resource only.
            std::string uri = _File.GetExternal(related);
            if (!uri.empty()) ExternalDefinition(related, uri, e.Offset);
          }
          auto parent = _DefinitionIndex.find(relating), child = _DefinitionIndex.find(related);
          if (parent == _DefinitionIndex.end())
            Fail(e.Offset,
                 Ref(e.Id) + ": the assembly " + Ref(relating) + " is not a PRODUCT_DEFINITION");
          if (child == _DefinitionIndex.end())
            Fail(e.Offset,
                 Ref(e.Id) + ": the component " + Ref(related) + " is not a PRODUCT_DEFINITION");
          u.Parent = parent->second;
          u.Child = child->second;
          // A document placed in an assembly is attached to it, not a node of the tree.
          if (_Definitions[u.Child].Document || _Definitions[u.Parent].Document) {
            if (!_Definitions[u.Parent].Document)
              AddValue({u.Parent}, AttributeIndex("V_documents", "Documents", Attribute::Name),
                       ProductLabel(u.Child));
            return;
          }
          _Definitions[u.Parent].Usages.push_back(static_cast<int>(_Usages.size()));
          _Definitions[u.Child].Used = true;
          _UsageIndex[e.Id] = static_cast<int>(_Usages.size());
          _Usages.push_back(std::move(u));
        });
  }

  // The definition standing for a component of another file, made once: a part named by
  // its resource.
  void ExternalDefinition(std::uint64_t id, const std::string& uri, std::size_t offset) {
    Product p;
    p.Id = id;
    p.Name = uri;
    _Products.push_back(std::move(p));
    Definition d;
    d.Id = id;
    d.Offset = offset;
    d.Product = static_cast<int>(_Products.size()) - 1;
    _DefinitionIndex[id] = static_cast<int>(_Definitions.size());
    _Definitions.push_back(std::move(d));
  }

  // An assembly that contains itself would make an endless tree; one nested too deeply or
  // unfolding into too many nodes is refused before anything is built. Sizes and depths are
  // those of the unfolded tree below each definition, summed as the walk leaves it.
  void CheckCycles() {
    std::vector<std::size_t> size(_Definitions.size(), 1);
    std::vector<int> depth(_Definitions.size(), 1);
    std::vector<char> state(_Definitions.size(), 0);  // 0 new, 1 on the path, 2 done
    struct Frame {
      int Definition;
      std::size_t Next;
    };
    for (std::size_t start = 0; start < _Definitions.size(); ++start) {
      if (state[start]) continue;
      std::vector<Frame> stack{{static_cast<int>(start), 0}};
      state[start] = 1;
      while (!stack.empty()) {
        Frame& f = stack.back();
        const Definition& d = _Definitions[f.Definition];
        if (f.Next == d.Usages.size()) {
          for (int ui : d.Usages) {
            const Usage& u = _Usages[ui];
            size[f.Definition] = std::min(size[f.Definition] + size[u.Child], kMaxNodes + 1);
            depth[f.Definition] = std::max(depth[f.Definition], depth[u.Child] + 1);
            if (depth[f.Definition] > kMaxDepth)
              Fail(u.Offset, Ref(u.Id) + ": assemblies nested deeper than " +
                                 std::to_string(kMaxDepth) + " levels");
            if (size[f.Definition] > kMaxNodes)
              Fail(u.Offset, Ref(u.Id) + ": the structure unfolds into more than " +
                                 std::to_string(kMaxNodes) + " nodes");
          }
          state[f.Definition] = 2;
          stack.pop_back();
          continue;
        }
        const Usage& u = _Usages[d.Usages[f.Next++]];
        if (state[u.Child] == 1)
          Fail(u.Offset,
               Ref(u.Id) + ": the assembly " + Ref(_Definitions[u.Child].Id) + " contains itself");
        if (state[u.Child] == 0) {
          state[u.Child] = 1;
          stack.push_back({u.Child, 0});
        }
      }
    }
  }

  // The definitions that an item of an assignment stands for: a definition, a formation or
  // a product (every definition of it).
  std::vector<int> DefinitionsOf(std::uint64_t id) const {
    if (auto it = _DefinitionIndex.find(id); it != _DefinitionIndex.end()) return {it->second};
    if (auto it = _ByFormation.find(id); it != _ByFormation.end()) return it->second;
    if (auto it = _ByProduct.find(id); it != _ByProduct.end()) return it->second;
    return {};
  }

  // What a property or an assignment is about: definitions as above, or a usage.
  Target TargetOf(std::uint64_t id) const {
    Target t;
    if (auto it = _UsageIndex.find(id); it != _UsageIndex.end())
      t.Usage = it->second;
    else
      t.Definitions = DefinitionsOf(id);
    return t;
  }

  static int AttributeIndex(AttributeSet& set, const std::string& id, const std::string& display,
                            Attribute::Kind source) {
    auto it = set.Index.find(id);
    if (it != set.Index.end()) return it->second;
    int index = static_cast<int>(set.List.size());
    set.List.push_back({id, display, source});
    set.Index[id] = index;
    return index;
  }
  int AttributeIndex(const std::string& id, const std::string& display, Attribute::Kind source) {
    return AttributeIndex(_ProductAttributes, id, display, source);
  }

  static void AddTo(ValueMap& map, int attribute, const std::string& value) {
    auto& values = map[attribute];
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  void AddValue(const std::vector<int>& definitions, int attribute, const std::string& value) {
    for (int d : definitions) AddTo(_Definitions[d].Values, attribute, value);
  }
  // A value of an attribute of the target's own type: a product's or a component's.
  void Add(const Target& target, const std::string& id, const std::string& display,
           Attribute::Kind source, const std::string& value) {
    if (target.Usage >= 0)
      AddTo(_Usages[target.Usage].Values, AttributeIndex(_ComponentAttributes, id, display, source),
            value);
    if (!target.Definitions.empty())
      AddValue(target.Definitions, AttributeIndex(id, display, source), value);
  }

  // The short text of a unit: an SI unit's symbol with its prefix, a named unit's name.
  std::string UnitText(std::uint64_t id, int depth = 0) const {
    ZEMStepEntity unit;
    if (depth > 4 || !Get(id, unit)) return "";
    if (const ZEMStepEntity::Part* si = unit.Find("SI_UNIT")) {
      static const std::map<std::string_view, const char*> prefixes = {
          {"EXA", "E"},  {"PETA", "P"},  {"TERA", "T"},  {"GIGA", "G"},
          {"MEGA", "M"}, {"KILO", "k"},  {"HECTO", "h"}, {"DECA", "da"},
          {"DECI", "d"}, {"CENTI", "c"}, {"MILLI", "m"}, {"MICRO", "\xc2\xb5"},
          {"NANO", "n"}, {"PICO", "p"},  {"FEMTO", "f"}, {"ATTO", "a"}};
      static const std::map<std::string_view, const char*> names = {{"METRE", "m"},
                                                                    {"GRAM", "g"},
                                                                    {"SECOND", "s"},
                                                                    {"AMPERE", "A"},
                                                                    {"KELVIN", "K"},
                                                                    {"MOLE", "mol"},
                                                                    {"CANDELA", "cd"},
                                                                    {"RADIAN", "rad"},
                                                                    {"STERADIAN", "sr"},
                                                                    {"HERTZ", "Hz"},
                                                                    {"NEWTON", "N"},
                                                                    {"PASCAL", "Pa"},
                                                                    {"JOULE", "J"},
                                                                    {"WATT", "W"},
                                                                    {"COULOMB", "C"},
                                                                    {"VOLT", "V"},
                                                                    {"FARAD", "F"},
                                                                    {"OHM", "\xce\xa9"},
                                                                    {"SIEMENS", "S"},
                                                                    {"WEBER", "Wb"},
                                                                    {"TESLA", "T"},
                                                                    {"HENRY", "H"},
                                                                    {"DEGREE_CELSIUS",
                                                                     "\xc2\xb0"
                                                                     "C"},
                                                                    {"LUMEN", "lm"},
                                                                    {"LUX", "lx"},
                                                                    {"BECQUEREL", "Bq"},
                                                                    {"GRAY", "Gy"},
                                                                    {"SIEVERT", "Sv"}};
      std::string text;
      if (si->Params.size() >= 2) {
        if (si->Params[0].Type == ZEMStepValue::Enum) {
          auto p = prefixes.find(si->Params[0].Text);
          if (p != prefixes.end()) text += p->second;
        }
        if (si->Params[1].Type == ZEMStepValue::Enum) {
          auto n = names.find(si->Params[1].Text);
          text += n != names.end() ? std::string(n->second) : Lower(si->Params[1].Text);
        }
      }
      if (unit.Find("AREA_UNIT")) text += "\xc2\xb2";
      if (unit.Find("VOLUME_UNIT")) text += "\xc2\xb3";
      return text;
    }
    if (const ZEMStepEntity::Part* named = unit.Find("CONVERSION_BASED_UNIT")) {
      if (!named->Params.empty()) return Decode(&named->Params[0], unit);
    }
    if (const ZEMStepEntity::Part* ctx = unit.Find("CONTEXT_DEPENDENT_UNIT")) {
      if (!ctx->Params.empty()) return Decode(&ctx->Params[0], unit);
    }
    return "";  // derived units and others without a short name
  }

  // A value of a property item as text: numbers as written, strings decoded, .T./.F. as
  // booleans. Empty when the value is of no kind the mapping reads.
  std::string ValueText(const ZEMStepValue& v, const ZEMStepEntity& owner) const {
    const ZEMStepValue* inner = &v;
    while (inner->Type == ZEMStepValue::Typed && inner->Items.size() == 1) inner = &inner->Items[0];
    switch (inner->Type) {
      case ZEMStepValue::Integer:
      case ZEMStepValue::Real: {
        std::string text(inner->Text);
        if (text.size() > 1 && text.back() == '.') text.pop_back();  // "3." is 3
        if (text.find('E') != std::string::npos || text.find('e') != std::string::npos) {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%.15g", std::strtod(text.c_str(), nullptr));
          text = buffer;
        }
        return text;
      }
      case ZEMStepValue::String:
        return Decode(inner, owner);
      case ZEMStepValue::Enum:
        if (inner->Text == "T") return "true";
        if (inner->Text == "F") return "false";
        return std::string(inner->Text);
      default:
        return "";
    }
  }

  // One item of a property representation: its name, value and unit.
  bool ReadItem(std::uint64_t id, std::string& oName, std::string& oValue, std::string& oUnit,
                bool& oMeasure) const {
    ZEMStepEntity item;
    if (!Get(id, item)) return false;
    oUnit.clear();
    oMeasure = false;
    std::string_view type = item.Type();
    if (!item.Complex && type == "DESCRIPTIVE_REPRESENTATION_ITEM") {
      oName = StringParam(item, 0);
      oValue = StringParam(item, 1);
      return true;
    }
    if (!item.Complex &&
        (type == "MEASURE_REPRESENTATION_ITEM" || type == "VALUE_REPRESENTATION_ITEM")) {
      oName = StringParam(item, 0);
      const ZEMStepValue* value = item.Param(1);
      if (!value) return false;
      oValue = ValueText(*value, item);
      oMeasure = type == "MEASURE_REPRESENTATION_ITEM" || value->IsNumber() ||
                 (value->Type == ZEMStepValue::Typed && !value->Items.empty() &&
                  value->Items[0].IsNumber());
      if (const ZEMStepValue* unit = item.Param(2); unit && unit->IsReference())
        oUnit = UnitText(unit->Ref);
      return !oValue.empty();
    }
    if (item.Complex) {
      const ZEMStepEntity::Part* measure = item.Find("MEASURE_WITH_UNIT");
      const ZEMStepEntity::Part* named = item.Find("REPRESENTATION_ITEM");
      if (!measure || measure->Params.empty()) return false;
      oName = named && !named->Params.empty() ? Decode(&named->Params[0], item) : "";
      oValue = ValueText(measure->Params[0], item);
      oMeasure = true;
      if (measure->Params.size() > 1 && measure->Params[1].IsReference())
        oUnit = UnitText(measure->Params[1].Ref);
      return !oValue.empty();
    }
    return false;
  }

  // User-defined attributes: a property of a product, its definition or its formation, or of
  // a usage (an attribute of the component), represented by descriptive, measure or value
  // items. Validation properties (volumes, areas, centroids) are left to the geometry.
  void ReadProperties() {
    ForEach({"PROPERTY_DEFINITION_REPRESENTATION"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* defRef = e.Param(0);
      const ZEMStepValue* repRef = e.Param(1);
      if (!defRef || !repRef || !defRef->IsReference() || !repRef->IsReference()) return;
      ZEMStepEntity property, representation;
      if (!GetAs(defRef->Ref, "PROPERTY_DEFINITION", property)) return;
      std::string propertyName = Trim(StringParam(property, 0));
      std::string lowered = Lower(propertyName);
      if (lowered == "geometric validation property" || lowered == "geometric_validation_property")
        return;
      const ZEMStepValue* target = property.Param(2);
      if (!target || !target->IsReference()) return;
      Target owner = TargetOf(target->Ref);
      if (owner.Empty()) return;
      if (!Get(repRef->Ref, representation) || representation.Complex) return;
      // A material is a property of its own: the material's name is an item's name in a
      // representation called "material name", or the text of an item called so.
      bool material = lowered == "material property" || lowered == "material";
      bool materialNames =
          material && Lower(Trim(StringParam(representation, 0))) == "material name";
      for (std::uint64_t itemId : RefList(representation.Param(1))) {
        std::string name, value, unit;
        bool measure = false;
        if (!ReadItem(itemId, name, value, unit, measure)) continue;
        name = Trim(name);
        if (material && !measure) {
          std::string l = Lower(name);
          if (materialNames) value = name;
          if (materialNames || l == "material name" || l == "material") {
            if (!Trim(value).empty())
              Add(owner, "V_material", "Material", Attribute::Name, Trim(value));
            continue;
          }
        }
        if (material && measure && Lower(name) == "density") name = "Density";
        if (name.empty()) name = propertyName;
        if (name.empty()) continue;
        std::string display = unit.empty() ? name : name + " (" + unit + ")";
        Add(owner, "U_" + display, display, measure ? Attribute::Measure : Attribute::Text, value);
      }
    });
  }

  // Seconds since 1970 UTC of a DATE_AND_TIME or CALENDAR_DATE; false when it is neither or
  // is no valid day.
  bool DateSeconds(std::uint64_t id, std::int64_t& oSeconds) const {
    ZEMStepEntity e;
    if (!Get(id, e) || e.Complex) return false;
    std::uint64_t dateId = id, timeId = 0;
    if (e.Type() == "DATE_AND_TIME") {
      const ZEMStepValue* d = e.Param(0);
      const ZEMStepValue* t = e.Param(1);
      if (!d || !d->IsReference()) return false;
      dateId = d->Ref;
      if (t && t->IsReference()) timeId = t->Ref;
    }
    ZEMStepEntity date;
    if (!Get(dateId, date) || date.Complex || date.Type() != "CALENDAR_DATE") return false;
    auto integer = [](const ZEMStepEntity& x, std::size_t n, long long fallback) -> long long {
      const ZEMStepValue* v = x.Param(n);
      if (!v || !v->IsNumber()) return fallback;
      return static_cast<long long>(
          std::llround(std::strtod(std::string(v->Text).c_str(), nullptr)));
    };
    // CALENDAR_DATE(year, day, month)
    long long year = integer(date, 0, 0), day = integer(date, 1, 0), month = integer(date, 2, 0);
    if (year < 1 || year > 9999) return false;
    long long hour = 0, minute = 0, second = 0;
    int offset = 0;  // seconds ahead of UTC
    bool zoned = false;
    ZEMStepEntity time;
    if (timeId && Get(timeId, time) && !time.Complex && time.Type() == "LOCAL_TIME") {
      // LOCAL_TIME(hour, minute, second, zone)
      hour = integer(time, 0, 0);
      minute = integer(time, 1, 0);
      second = integer(time, 2, 0);
      ZEMStepEntity zone;
      const ZEMStepValue* z = time.Param(3);
      if (z && z->IsReference() && Get(z->Ref, zone) && !zone.Complex &&
          zone.Type() == "COORDINATED_UNIVERSAL_TIME_OFFSET") {
        // COORDINATED_UNIVERSAL_TIME_OFFSET(hours, minutes, sense): local time is ahead of
        // or behind UTC by the offset.
        const long long hours = integer(zone, 0, 0), minutes = integer(zone, 1, 0);
        const ZEMStepValue* sense = zone.Param(2);
        if (hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && sense &&
            sense->Type == ZEMStepValue::Enum) {
          if (sense->Text == "EXACT") {
            zoned = true;
          } else if (sense->Text == "AHEAD" || sense->Text == "BEHIND") {
            offset =
                static_cast<int>(hours * 3600 + minutes * 60) * (sense->Text == "AHEAD" ? 1 : -1);
            zoned = true;
          }
        }
      }
    }
    // A date or time without a zone is the local clock's, so that a day stays that day where
    // it is shown and matched.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
      return false;
    return ZEMTime::FromCivil(static_cast<int>(year), static_cast<int>(month),
                              static_cast<int>(day), static_cast<int>(hour),
                              static_cast<int>(minute), static_cast<int>(second),
                              zoned ? &offset : nullptr, oSeconds);
  }

  static std::string RoleDisplay(std::string role) {
    for (char& c : role)
      if (c == '_') c = ' ';
    role = Trim(role);
    if (role.empty()) return "Date";
    if (role[0] >= 'a' && role[0] <= 'z') role[0] = static_cast<char>(role[0] - 'a' + 'A');
    return role;
  }

  // Dates assigned to a definition, a formation or a product, named by their role
  // ("creation_date" gives "Creation date").
  void ReadDates() {
    ForEach({"APPLIED_DATE_AND_TIME_ASSIGNMENT", "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT",
             "APPLIED_DATE_ASSIGNMENT"},
            [&](const ZEMStepEntity& e) {
              const ZEMStepValue* when = e.Param(0);
              const ZEMStepValue* roleRef = e.Param(1);
              std::int64_t seconds = 0;
              if (!when || !when->IsReference() || !DateSeconds(when->Ref, seconds)) return;
              std::string role;
              ZEMStepEntity roleEntity;
              if (roleRef && roleRef->IsReference() && Get(roleRef->Ref, roleEntity) &&
                  !roleEntity.Complex)
                role = StringParam(roleEntity, 0);
              std::string display = RoleDisplay(role);
              int a = AttributeIndex("D_" + display, display, Attribute::Date);
              for (std::uint64_t item : RefList(e.Param(2)))
                AddValue(DefinitionsOf(item), a, std::to_string(seconds));
            });
  }

  // The name a document is known by: its own, else that of the document product it stands
  // for, else its id. Empty when the instance is no document.
  std::string DocumentName(std::uint64_t id,
                           const std::unordered_map<std::uint64_t, int>& equivalents) const {
    ZEMStepEntity e;
    if (!Get(id, e)) return "";
    if (e.Complex && !AsSimple(e, "DOCUMENT")) return "";
    if (e.Type().find("DOCUMENT") == std::string_view::npos) return "";
    std::string name = Trim(StringParam(e, 1));
    if (name.empty())
      if (auto it = equivalents.find(id); it != equivalents.end())
        name = Trim(ProductLabel(_ByProduct.at(_Products[it->second].Id).front()));
    return name.empty() ? Trim(StringParam(e, 0)) : name;
  }

  // Documents attached to products: the documents of a definition with associated
  // documents, and those an APPLIED_DOCUMENT_REFERENCE assigns to a definition, a formation
  // or a product (or a usage). They become the attribute "Documents", their names joined.
  void ReadDocuments() {
    std::unordered_map<std::uint64_t, int> equivalents;  // document -> document product
    ForEach({"DOCUMENT_PRODUCT_EQUIVALENCE"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* document = e.Param(2);
      const ZEMStepValue* product = e.Param(3);
      if (!document || !product || !document->IsReference() || !product->IsReference()) return;
      std::vector<int> definitions = DefinitionsOf(product->Ref);
      if (!definitions.empty()) equivalents[document->Ref] = _Definitions[definitions[0]].Product;
    });
    auto attach = [&](Target target, std::uint64_t document) {
      target.Definitions.erase(std::remove_if(target.Definitions.begin(), target.Definitions.end(),
                                              [&](int d) { return _Definitions[d].Document; }),
                               target.Definitions.end());
      if (target.Empty()) return;
      std::string name = DocumentName(document, equivalents);
      if (!name.empty()) Add(target, "V_documents", "Documents", Attribute::Name, name);
    };
    ForEach({"PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS"}, [&](const ZEMStepEntity& e) {
      Target target;
      target.Definitions = DefinitionsOf(e.Id);
      for (std::uint64_t document : RefList(e.Param(4))) attach(target, document);
    });
    ForEach({"APPLIED_DOCUMENT_REFERENCE"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* document = e.Param(0);
      if (!document || !document->IsReference()) return;
      for (std::uint64_t item : RefList(e.Param(2))) attach(TargetOf(item), document->Ref);
    });
  }

  // Approvals of a definition, a formation or a product: their status and their date.
  void ReadApprovals() {
    std::unordered_map<std::uint64_t, std::int64_t> approvalDates;
    ForEach({"APPROVAL_DATE_TIME"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* when = e.Param(0);
      const ZEMStepValue* approval = e.Param(1);
      std::int64_t seconds = 0;
      if (when && approval && when->IsReference() && approval->IsReference() &&
          DateSeconds(when->Ref, seconds))
        approvalDates[approval->Ref] = seconds;
    });
    ForEach({"CC_DESIGN_APPROVAL", "APPLIED_APPROVAL_ASSIGNMENT"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* approvalRef = e.Param(0);
      if (!approvalRef || !approvalRef->IsReference()) return;
      std::vector<int> definitions;
      for (std::uint64_t item : RefList(e.Param(1)))
        for (int d : DefinitionsOf(item)) definitions.push_back(d);
      if (definitions.empty()) return;
      ZEMStepEntity approval, status;
      if (Get(approvalRef->Ref, approval) && !approval.Complex && approval.Type() == "APPROVAL") {
        const ZEMStepValue* statusRef = approval.Param(0);
        if (statusRef && statusRef->IsReference() && Get(statusRef->Ref, status) &&
            !status.Complex) {
          std::string name = StringParam(status, 0);
          if (!name.empty())
            AddValue(definitions,
                     AttributeIndex("V_approvalStatus", "Approval status", Attribute::Name), name);
        }
      }
      auto date = approvalDates.find(approvalRef->Ref);
      if (date != approvalDates.end())
        AddValue(definitions, AttributeIndex("D_Approval date", "Approval date", Attribute::Date),
                 std::to_string(date->second));
    });
  }

  // The colour named by a style, found down its references: a predefined colour's name, or
  // a colour given as red, green and blue as "#RRGGBB".
  std::string ColourOf(std::uint64_t id, int depth) const {
    ZEMStepEntity e;
    if (depth > 8 || !Get(id, e) || e.Complex) return "";
    std::string_view type = e.Type();
    if (type == "DRAUGHTING_PRE_DEFINED_COLOUR" || type == "PRE_DEFINED_COLOUR")
      return StringParam(e, 0);
    if (type == "COLOUR_RGB") {
      std::string name = StringParam(e, 0);
      if (!name.empty()) return name;
      char buffer[8];
      int rgb[3];
      for (int i = 0; i < 3; ++i) {
        const ZEMStepValue* v = e.Param(static_cast<std::size_t>(i) + 1);
        double x = v && v->IsNumber() ? std::strtod(std::string(v->Text).c_str(), nullptr) : 0.0;
        rgb[i] = static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0));
      }
      std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
      return buffer;
    }
    if (type == "CURVE_STYLE" || type == "POINT_STYLE")
      return "";  // edges and points: not the part's colour
    if (type == "PRESENTATION_STYLE_BY_CONTEXT") {
      // Its context is a representation or a usage, no place to look for a colour.
      for (std::uint64_t inner : RefList(e.Param(0))) {
        std::string colour = ColourOf(inner, depth + 1);
        if (!colour.empty()) return colour;
      }
      return "";
    }
    std::vector<const ZEMStepValue*> pending;
    for (const ZEMStepValue& p : e.Params()) pending.push_back(&p);
    while (!pending.empty()) {
      const ZEMStepValue* v = pending.back();
      pending.pop_back();
      if (v->IsReference()) {
        std::string colour = ColourOf(v->Ref, depth + 1);
        if (!colour.empty()) return colour;
      } else {
        for (auto it = v->Items.rbegin(); it != v->Items.rend(); ++it) pending.push_back(&*it);
      }
    }
    return "";
  }

  // The usage that a style's context stands for: the usage itself, its shape, a
  // representation of that shape, or the relationship that places the component.
  int UsageOfContext(std::uint64_t id,
                     const std::unordered_map<std::uint64_t, int>& byContext) const {
    if (auto it = _UsageIndex.find(id); it != _UsageIndex.end()) return it->second;
    auto it = byContext.find(id);
    return it != byContext.end() ? it->second : -1;
  }

  // The things that stand for a usage in a style's context: its shape (a
  // PRODUCT_DEFINITION_SHAPE of the usage), the representations of that shape, and the
  // relationship that places the component.
  std::unordered_map<std::uint64_t, int> UsageContexts() {
    std::unordered_map<std::uint64_t, int> byContext;
    ForEach({"PRODUCT_DEFINITION_SHAPE"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* d = e.Param(2);
      if (!d || !d->IsReference()) return;
      if (auto it = _UsageIndex.find(d->Ref); it != _UsageIndex.end()) byContext[e.Id] = it->second;
    });
    ForEach({"SHAPE_DEFINITION_REPRESENTATION"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* s = e.Param(0);
      const ZEMStepValue* r = e.Param(1);
      if (!s || !r || !s->IsReference() || !r->IsReference()) return;
      if (auto it = byContext.find(s->Ref); it != byContext.end()) byContext[r->Ref] = it->second;
    });
    ForEach({"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* r = e.Param(0);
      const ZEMStepValue* s = e.Param(1);
      if (!s || !r || !s->IsReference() || !r->IsReference()) return;
      if (auto it = byContext.find(s->Ref); it != byContext.end()) byContext[r->Ref] = it->second;
    });
    return byContext;
  }

  // The faces of each solid of a product's shape, through its shells: face -> definition,
  // and the number of faces of each definition.
  void FacesOf(const std::unordered_map<std::uint64_t, int>& itemOf,
               std::unordered_map<std::uint64_t, int>& oFaceOf, std::vector<int>& oFaces) const {
    oFaces.assign(_Definitions.size(), 0);
    ZEMStepEntity solid, shell;
    for (const auto& [item, d] : itemOf) {
      if (!Get(item, solid) || solid.Complex) continue;
      std::string_view type = solid.Type();
      std::vector<std::uint64_t> shells;
      if (type == "MANIFOLD_SOLID_BREP" || type == "FACETED_BREP" || type == "BREP_WITH_VOIDS") {
        if (const ZEMStepValue* outer = solid.Param(1); outer && outer->IsReference())
          shells.push_back(outer->Ref);
        if (type == "BREP_WITH_VOIDS")
          for (std::uint64_t v : RefList(solid.Param(2))) shells.push_back(v);
      } else if (type == "SHELL_BASED_SURFACE_MODEL") {
        shells = RefList(solid.Param(1));
      } else {
        continue;
      }
      for (std::size_t i = 0; i < shells.size() && i < 10000; ++i) {
        if (!Get(shells[i], shell) || shell.Complex) continue;
        std::string_view shellType = shell.Type();
        if (shellType == "ORIENTED_CLOSED_SHELL" || shellType == "ORIENTED_OPEN_SHELL") {
          if (const ZEMStepValue* of = shell.Param(2); of && of->IsReference())
            shells.push_back(of->Ref);
          continue;
        }
        if (shellType != "CLOSED_SHELL" && shellType != "OPEN_SHELL") continue;
        for (std::uint64_t face : RefList(shell.Param(1)))
          if (oFaceOf.emplace(face, d).second) ++oFaces[d];
      }
    }
  }

  // Colours: of a product's shape (its own), of a placed component (a style in the context
  // of a usage, the component's), and of the faces of a product without one of its own
  // when the same colour is on every face.
  void ReadColours(const std::unordered_map<std::uint64_t, int>& itemOf) {
    bool contexts = _File.FindName("PRESENTATION_STYLE_BY_CONTEXT") >= 0 ||
                    _File.FindName("CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM") >= 0;
    std::unordered_map<std::uint64_t, int> byContext;
    if (contexts && !_Usages.empty()) byContext = UsageContexts();
    std::vector<std::pair<std::uint64_t, std::string>> faceColours;  // in file order
    int a = -1;
    ForEach({"STYLED_ITEM", "OVER_RIDING_STYLED_ITEM", "CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM"},
            [&](const ZEMStepEntity& e) {
              const ZEMStepValue* item = e.Param(2);
              if (!item || !item->IsReference()) return;
              int usage = -1;
              if (e.Type() == "CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM") {
                // A context of several relationships names an occurrence deeper down, which
                // is no one component's.
                std::vector<std::uint64_t> context = RefList(e.Param(4));
                if (context.size() != 1) return;
                usage = UsageOfContext(context[0], byContext);
                if (usage < 0) return;
              }
              std::string colour;
              ZEMStepEntity style;
              for (std::uint64_t styleId : RefList(e.Param(1))) {
                // A style by context holds its styles first and the context second.
                if (contexts && Get(styleId, style) && !style.Complex &&
                    style.Type() == "PRESENTATION_STYLE_BY_CONTEXT") {
                  const ZEMStepValue* c = style.Param(1);
                  int of = c && c->IsReference() ? UsageOfContext(c->Ref, byContext) : -1;
                  if (of < 0) continue;
                  usage = of;
                  for (std::uint64_t inner : RefList(style.Param(0)))
                    if (!(colour = ColourOf(inner, 1)).empty()) break;
                } else {
                  colour = ColourOf(styleId, 0);
                }
                if (!colour.empty()) break;
              }
              if (colour.empty()) return;
              if (usage >= 0) {
                Target t;
                t.Usage = usage;
                Add(t, "V_colour", "Colour", Attribute::Name, colour);
                return;
              }
              auto it = itemOf.find(item->Ref);
              if (it == itemOf.end()) {
                faceColours.emplace_back(item->Ref, std::move(colour));
                return;
              }
              if (a < 0) a = AttributeIndex("V_colour", "Colour", Attribute::Name);
              AddValue({it->second}, a, colour);
            });
    if (faceColours.empty()) return;
    std::unordered_map<std::uint64_t, int> faceOf;
    std::vector<int> faces;
    FacesOf(itemOf, faceOf, faces);
    // Each coloured face once (its first colour), then the colours each definition's faces have.
    std::vector<int> coloured(_Definitions.size(), 0);
    std::vector<std::set<std::string>> colours(_Definitions.size());
    std::set<std::uint64_t> seen;
    for (const auto& [face, colour] : faceColours) {
      auto it = faceOf.find(face);
      if (it == faceOf.end() || !seen.insert(face).second) continue;
      ++coloured[it->second];
      colours[it->second].insert(colour);
    }
    for (std::size_t d = 0; d < _Definitions.size(); ++d) {
      if (coloured[d] == 0 || coloured[d] != faces[d] || colours[d].size() != 1) continue;
      if (a < 0) a = AttributeIndex("V_colour", "Colour", Attribute::Name);
      if (_Definitions[d].Values.count(a)) continue;  // the product's own colour comes first
      AddValue({static_cast<int>(d)}, a, *colours[d].begin());
    }
  }

  // Colours and layers of the shape of each definition: the items of its shape
  // representation and of the representations tied to that one.
  void ReadPresentation() {
    bool styled = _File.FindType("STYLED_ITEM") >= 0 ||
                  _File.FindType("OVER_RIDING_STYLED_ITEM") >= 0 ||
                  _File.FindType("CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM") >= 0;
    bool layered = _File.FindType("PRESENTATION_LAYER_ASSIGNMENT") >= 0;
    if (!styled && !layered) return;
    std::unordered_map<std::uint64_t, int> shapeOf;  // product definition shape -> definition
    ForEach({"PRODUCT_DEFINITION_SHAPE"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* d = e.Param(2);
      if (!d || !d->IsReference()) return;
      auto it = _DefinitionIndex.find(d->Ref);
      if (it != _DefinitionIndex.end()) shapeOf[e.Id] = it->second;
    });
    std::unordered_map<std::uint64_t, int> representationOf;
    ForEach({"SHAPE_DEFINITION_REPRESENTATION"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* s = e.Param(0);
      const ZEMStepValue* r = e.Param(1);
      if (!s || !r || !s->IsReference() || !r->IsReference()) return;
      auto it = shapeOf.find(s->Ref);
      if (it != shapeOf.end()) representationOf[r->Ref] = it->second;
    });
    // A plain relationship ties a shape to the representation of its solids; the complex ones
    // with a transformation place components, and are not followed.
    std::vector<std::pair<std::uint64_t, int>> more;
    ForEach({"SHAPE_REPRESENTATION_RELATIONSHIP"}, [&](const ZEMStepEntity& e) {
      const ZEMStepValue* a = e.Param(2);
      const ZEMStepValue* b = e.Param(3);
      if (!a || !b || !a->IsReference() || !b->IsReference()) return;
      auto ia = representationOf.find(a->Ref), ib = representationOf.find(b->Ref);
      if (ia != representationOf.end() && ib == representationOf.end())
        more.emplace_back(b->Ref, ia->second);
      if (ib != representationOf.end() && ia == representationOf.end())
        more.emplace_back(a->Ref, ib->second);
    });
    for (auto& [rep, d] : more) representationOf.emplace(rep, d);
    std::unordered_map<std::uint64_t, int> itemOf;
    ZEMStepEntity rep;
    for (auto& [repId, d] : representationOf) {
      if (!Get(repId, rep) || rep.Complex) continue;
      for (std::uint64_t item : RefList(rep.Param(1))) itemOf.emplace(item, d);
    }
    if (styled) ReadColours(itemOf);
    if (layered) {
      int a = -1;
      ForEach({"PRESENTATION_LAYER_ASSIGNMENT"}, [&](const ZEMStepEntity& e) {
        std::string layer = StringParam(e, 0);
        if (layer.empty()) return;
        std::vector<int> definitions;
        for (std::uint64_t item : RefList(e.Param(2))) {
          auto it = itemOf.find(item);
          if (it != itemOf.end()) definitions.push_back(it->second);
        }
        if (definitions.empty()) return;
        if (a < 0) a = AttributeIndex("V_layer", "Layer", Attribute::Name);
        AddValue(definitions, a, layer);
      });
    }
  }

  // ---- the document ---------------------------------------------------------------------

  // A text value's day as seconds since 1970 UTC: "YYYY-MM-DD", optionally followed by
  // "THH:MM[:SS]" or " HH:MM[:SS]" and "Z".
  static bool ParseDateText(const std::string& text, std::int64_t& oSeconds) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    int n = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) != 3 || n != 10) return false;
    std::string rest = text.substr(10);
    if (!rest.empty()) {
      int k = 0;
      if (std::sscanf(rest.c_str(), "%*1[T ]%2d:%2d%n", &hh, &mm, &k) != 2) return false;
      rest = rest.substr(static_cast<std::size_t>(k));
      if (!rest.empty() && rest[0] == ':') {
        if (std::sscanf(rest.c_str(), ":%2d%n", &ss, &k) != 1) return false;
        rest = rest.substr(static_cast<std::size_t>(k));
      }
      if (!rest.empty() && rest != "Z") return false;
      if (hh > 23 || mm > 59 || ss > 60) return false;
    }
    QDate q(y, m, d);
    if (!q.isValid()) return false;
    oSeconds = (q.toJulianDay() - 2440588) * 86400 + hh * 3600 + mm * 60 + ss;
    return true;
  }

  static bool IsInteger(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    std::strtoll(s.c_str(), &end, 10);
    return !errno && *end == 0;
  }
  static bool IsReal(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == 0 && s.find_first_of("nNiI") == std::string::npos;
  }
  static bool BooleanOf(const std::string& s, bool& oValue) {
    std::string l = Lower(s);
    if (l == "true" || l == "yes") return oValue = true, true;
    if (l == "false" || l == "no") return oValue = false, true;
    return false;
  }

  // The kind of each attribute from its values: a date when every value is a date, a number
  // when every value is one, a boolean when every value is yes or no, else text. Values are
  // rewritten to the stored form of their kind.
  static std::vector<std::string> SettleKinds(const AttributeSet& set,
                                              const std::vector<ValueMap*>& owners) {
    std::vector<std::string> kinds(set.List.size(), "string");
    for (std::size_t a = 0; a < set.List.size(); ++a) {
      bool dates = true, integers = true, reals = true, booleans = true, any = false;
      for (const ValueMap* values : owners) {
        auto it = values->find(static_cast<int>(a));
        if (it == values->end()) continue;
        for (const std::string& v : it->second) {
          any = true;
          std::int64_t s;
          bool b;
          dates = dates && ParseDateText(v, s);
          integers = integers && IsInteger(v);
          reals = reals && IsReal(v);
          booleans = booleans && BooleanOf(v, b);
        }
      }
      if (set.List[a].Source == Attribute::Date) {
        kinds[a] = "date";
        continue;
      }
      if (set.List[a].Source == Attribute::Name) continue;
      if (!any) continue;
      std::string kind = dates      ? "date"
                         : integers ? "integer"
                         : reals    ? "real"
                         : booleans ? "boolean"
                                    : "string";
      kinds[a] = kind;
      for (ValueMap* values : owners) {
        auto it = values->find(static_cast<int>(a));
        if (it == values->end()) continue;
        for (std::string& v : it->second) {
          std::int64_t s;
          bool b;
          if (kind == "date" && ParseDateText(v, s)) v = std::to_string(s);
          if (kind == "boolean" && BooleanOf(v, b)) v = b ? "true" : "false";
        }
      }
    }
    return kinds;
  }

  // The attributes of a type after its fixed ones, in order of their display names, so that
  // the panel lists them so.
  static void AppendAttributes(const AttributeSet& set, const std::vector<std::string>& kinds,
                               json& oList) {
    std::vector<std::size_t> order(set.List.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return set.List[x].Display < set.List[y].Display;
    });
    for (std::size_t a : order)
      oList.push_back(
          {{"id", set.List[a].Id}, {"display", set.List[a].Display}, {"kind", kinds[a]}});
  }

  static std::string Joined(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) out += ';';
      out += values[i];
    }
    return out;
  }

  json ReferenceOf(int definition) {
    if (_Written[definition]) return "p" + std::to_string(_Definitions[definition].Id);
    _Written[definition] = true;
    const Definition& d = _Definitions[definition];
    const Product& p = _Products[d.Product];
    json attrs = json::object();
    attrs["V_partNumber"] = p.PartNumber;
    attrs["V_Name"] = p.Name;
    if (!p.Description.empty()) attrs["V_description"] = p.Description;
    for (const auto& [a, values] : d.Values) attrs[_ProductAttributes.List[a].Id] = Joined(values);
    return {{"id", "p" + std::to_string(d.Id)},
            {"type", d.Usages.empty() ? "Part" : "Assembly"},
            {"attrs", std::move(attrs)}};
  }

  static bool IsGenericName(const std::string& name) {
    std::string l = Lower(Trim(name));
    return l.empty() || l == "next assembly relationship";
  }

  std::string ProductLabel(int definition) const {
    const Definition& d = _Definitions[definition];
    const Product& p = _Products[d.Product];
    if (!Trim(p.Name).empty()) return p.Name;
    if (!Trim(p.PartNumber).empty()) return p.PartNumber;
    return Ref(d.Id);
  }

  std::string UsageLabel(const Usage& u) const {
    if (!IsGenericName(u.Name)) return u.Name;
    if (!Trim(u.Description).empty()) return u.Description;
    return ProductLabel(u.Child);
  }

  // Gives labels that repeat among siblings ".1", ".2" ... in order.
  static void NumberRepeats(json& children) {
    std::map<std::string, int> count, seen;
    for (const json& c : children) ++count[c["label"].get<std::string>()];
    for (json& c : children) {
      std::string label = c["label"].get<std::string>();
      if (count[label] > 1) c["label"] = label + "." + std::to_string(++seen[label]);
    }
  }

  json Children(int definition, int depth) {
    json children = json::array();
    for (int ui : _Definitions[definition].Usages) {
      const Usage& u = _Usages[ui];
      json attrs = json::object();
      attrs["V_instanceId"] = u.InstanceId;
      attrs["V_instanceName"] = u.Name;
      if (!u.Designator.empty()) attrs["V_referenceDesignator"] = u.Designator;
      for (const auto& [a, values] : u.Values)
        attrs[_ComponentAttributes.List[a].Id] = Joined(values);
      json node = {{"label", UsageLabel(u)},
                   {"instance", {{"type", "Component"}, {"attrs", std::move(attrs)}}},
                   {"reference", ReferenceOf(u.Child)}};
      if (!_Definitions[u.Child].Usages.empty()) {
        node["expanded"] = true;
        node["children"] = Children(u.Child, depth + 1);
      }
      children.push_back(std::move(node));
    }
    NumberRepeats(children);
    return children;
  }

  json Build() {
    std::vector<ValueMap*> definitions, usages;
    for (Definition& d : _Definitions) definitions.push_back(&d.Values);
    for (Usage& u : _Usages) usages.push_back(&u.Values);
    std::vector<std::string> productKinds = SettleKinds(_ProductAttributes, definitions);
    std::vector<std::string> componentKinds = SettleKinds(_ComponentAttributes, usages);
    json productAttrs =
        json::array({{{"id", "V_partNumber"}, {"display", "Part number"}, {"kind", "string"}},
                     {{"id", "V_Name"}, {"display", "Name"}, {"kind", "string"}},
                     {{"id", "V_description"}, {"display", "Description"}, {"kind", "string"}}});
    AppendAttributes(_ProductAttributes, productKinds, productAttrs);
    json componentAttrs =
        json::array({{{"id", "V_instanceId"}, {"display", "Instance id"}, {"kind", "string"}},
                     {{"id", "V_instanceName"}, {"display", "Instance name"}, {"kind", "string"}},
                     {{"id", "V_referenceDesignator"},
                      {"display", "Reference designator"},
                      {"kind", "string"}}});
    AppendAttributes(_ComponentAttributes, componentKinds, componentAttrs);
    json types = json::array({{{"name", "Product"},
                               {"display", "Product"},
                               {"super", "PLMCoreReference"},
                               {"abstract", true},
                               {"attributes", std::move(productAttrs)}},
                              {{"name", "Assembly"}, {"display", "Assembly"}, {"super", "Product"}},
                              {{"name", "Part"}, {"display", "Part"}, {"super", "Product"}},
                              {{"name", "Component"},
                               {"display", "Component"},
                               {"super", "PLMCoreInstance"},
                               {"attributes", std::move(componentAttrs)}}});
    _Written.assign(_Definitions.size(), false);
    std::vector<int> roots;
    for (std::size_t i = 0; i < _Definitions.size(); ++i)
      if (!_Definitions[i].Used && !_Definitions[i].Document) roots.push_back(static_cast<int>(i));
    QString fileName = QFileInfo(_File.GetName()).fileName();
    json root;
    if (roots.size() == 1) {
      root = {{"label", ProductLabel(roots[0])}, {"reference", ReferenceOf(roots[0])}};
      if (!_Definitions[roots[0]].Usages.empty()) {
        root["expanded"] = true;
        root["children"] = Children(roots[0], 1);
      }
    } else {
      // Several top products: the file stands above them as an assembly of its own.
      json children = json::array();
      for (int r : roots) {
        json node = {{"label", ProductLabel(r)},
                     {"instance", {{"type", "Component"}, {"attrs", json::object()}}},
                     {"reference", ReferenceOf(r)}};
        if (!_Definitions[r].Usages.empty()) {
          node["expanded"] = true;
          node["children"] = Children(r, 1);
        }
        children.push_back(std::move(node));
      }
      NumberRepeats(children);
      root = {
          {"label", fileName.toStdString()},
          {"expanded", true},
          {"reference", {{"type", "Assembly"}, {"attrs", {{"V_Name", fileName.toStdString()}}}}},
          {"children", std::move(children)}};
    }
    return {{"format", "selectunder-structure"},
            {"version", 1},
            {"document", fileName.toStdString()},
            {"types", std::move(types)},
            {"root", std::move(root)}};
  }

  const ZEMStepFile& _File;
  std::vector<Product> _Products;
  std::vector<Definition> _Definitions;
  std::vector<Usage> _Usages;
  AttributeSet _ProductAttributes, _ComponentAttributes;
  std::unordered_map<std::uint64_t, int> _ProductIndex, _FormationProduct, _DefinitionIndex,
      _UsageIndex;
  std::unordered_map<std::uint64_t, std::vector<int>> _ByFormation, _ByProduct;
  std::unordered_map<std::uint64_t, bool> _DocumentContexts;
  std::vector<bool> _Written;
  std::vector<std::vector<const ZEMStepFile::Record*>> _ByType;
  std::unordered_map<std::string_view, int> _TypeSlot;
};

}  // namespace

bool ZEMPLMStepReader::Map(const ZEMStepFile& file, json& oDocument, ZEMUnicodeString& oError) {
  try {
    oDocument = Mapper(file).Run();
    return true;
  } catch (const MapError& e) {
    oError = file.Message(e.Offset, e.Problem);
    return false;
  }
}

void ZEMPLMStepReader::Prepare(ZEMStepFile& file) {
  // Relationships that place components are complex instances with a part of the plain
  // relationship's type (one for each usage); they are not what the shape's relationships
  // stand for.
  std::vector<std::string> types;
  for (const char* type : kTypes)
    if (std::string_view(type) != "SHAPE_REPRESENTATION_RELATIONSHIP") types.emplace_back(type);
  file.KeepParts(std::move(types));
}

bool ZEMPLMStepReader::ReadFile(const QString& path, json& oDocument, ZEMUnicodeString& oError) {
  ZEMStepFile file;
  Prepare(file);
  return file.Open(path, oError) && Map(file, oDocument, oError);
}

bool ZEMPLMStepReader::ReadText(std::string_view text, const QString& name, json& oDocument,
                                ZEMUnicodeString& oError) {
  ZEMStepFile file;
  Prepare(file);
  return file.Scan(text, name, oError) && Map(file, oDocument, oError);
}

bool ZEMPLMStepReader::ImportToMemory(const QString& path, ZEMPLMRepository& oRepository,
                                      ZEMUnicodeString& oError) {
  json document;
  if (!ReadFile(path, document, oError)) return false;
  if (!oRepository.CreateInMemory(oError)) return false;
  if (!ZEMPLMJsonImport::ImportText(document.dump(), path, oRepository, oError) ||
      !oRepository.Commit(oError)) {
    oRepository.Close();
    return false;
  }
  return true;
}

/*
 * Reads the JSON exchange format into a repository. The text is parsed while repeated keys are
 * refused; the importer then checks the top fields, builds the dictionary, flattens the tree into
 * a node list, resolves ids and gates, and only after that starts writing. Problems are thrown
 * with their place and become an error text at the entry points. Some checks, those of attribute
 * values among them, run during the writing, so a failed import can leave rows behind and must not
 * be committed. ImportToFile and ImportToMemory commit by themselves; the other entry points leave
 * that to the caller.
 */
#include "host/plm/ZEMPLMJsonImport.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "host/base/ZEMTime.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/sys/ZEMProgress.h"

using nlohmann::json;

namespace {

constexpr int kMaxDepth = ZEMPLMRepository::MaxDepth;

// Thrown inside this file only, with the place and the problem; caught at the entry points.
struct InputError {
  std::string Text;
};

// Never returns, so a function may end in a call to it without a return value, as Kind does.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw InputError{where.empty() ? what : where + ": " + what};
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Refuses unknown names, so that a misspelt optional field is reported and does not silently fall
// back to its default. The caller must have made sure that the value is an object.
void CheckFields(const json& object, const std::string& where, std::initializer_list<const char*> allowed) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* name : allowed) known = known || it.key() == name;
    if (!known) Fail(where, "unknown field " + Quote(it.key()));
  }
}

// Returns null only when the field is absent. A field holding a JSON null is present and fails the
// type checks of the callers. The pointer leads into the parsed document and lives no longer than
// that.
const json* Field(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string Text(const json& object, const char* name, const std::string& where, bool required,
                 const std::string& fallback = {}) {
  // An optional field may be absent but not of the wrong type. A present but empty text passes, so
  // callers that need content test for it themselves.
  const json* value = Field(object, name);
  if (!value) {
    if (required) Fail(where, std::string("missing field ") + Quote(name));
    return fallback;
  }
  if (!value->is_string()) Fail(where, std::string("field ") + Quote(name) + " must be a text");
  return value->get<std::string>();
}

bool Flag(const json& object, const char* name, const std::string& where, bool fallback) {
  const json* value = Field(object, name);
  if (!value) return fallback;
  if (!value->is_boolean()) Fail(where, std::string("field ") + Quote(name) + " must be true or false");
  return value->get<bool>();
}

std::vector<ZEMUnicodeString> Texts(const json& array, const std::string& where) {
  if (!array.is_array()) Fail(where, "must be an array of texts");
  std::vector<ZEMUnicodeString> texts;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) Fail(where + "[" + std::to_string(i) + "]", "must be a text");
    texts.emplace_back(array[i].get<std::string>());
  }
  return texts;
}

AttrTypes Kind(const std::string& text, const std::string& where) {
  if (text == "string") return AttrType_String;
  if (text == "integer") return AttrType_Integer;
  if (text == "real") return AttrType_Real;
  if (text == "date") return AttrType_Date;
  if (text == "boolean") return AttrType_Boolean;
  Fail(where, "kind " + Quote(text) + " is not one of string, integer, real, date, boolean");
}

ZEMPLMAttribute::Definition ReadAttribute(const json& a, const std::string& where) {
  if (!a.is_object()) Fail(where, "an attribute must be an object");
  CheckFields(a, where, {"id", "display", "kind", "enum", "authorized", "help", "listed", "inSelectClause"});
  ZEMPLMAttribute::Definition d;
  d.Id = Text(a, "id", where, true);
  if (d.Id.IsEmpty()) Fail(where, "empty attribute id");
  d.Display = ZEMUnicodeString(Text(a, "display", where, false));
  d.Kind = Kind(Text(a, "kind", where, true), where);
  if (const json* e = Field(a, "enum")) {
    if (!e->is_array()) Fail(where + ".enum", "must be an array of {\"key\", \"display\"}");
    // Even an empty array makes the attribute an enumeration.
    d.IsEnumeration = true;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < e->size(); ++i) {
      std::string at = where + ".enum[" + std::to_string(i) + "]";
      const json& value = (*e)[i];
      if (!value.is_object()) Fail(at, "must be an object with \"key\" and \"display\"");
      CheckFields(value, at, {"key", "display"});
      std::string key = Text(value, "key", at, true);
      if (key.empty()) Fail(at, "empty key");
      // The semicolon separates the values of a list in a stored text, so a key holding one could
      // not be told from two values.
      if (key.find(';') != std::string::npos) Fail(at, "a key cannot hold \";\"");
      if (!keys.insert(key).second) Fail(at, "key " + Quote(key) + " is given twice");
      d.EnumValues.push_back({ZEMString(key), ZEMUnicodeString(Text(value, "display", at, false))});
    }
  }
  if (const json* v = Field(a, "authorized")) d.Authorized = Texts(*v, where + ".authorized");
  if (const json* v = Field(a, "help")) {
    // Set apart from the list itself, so that an empty help array stays different from no help at
    // all.
    d.HasHelp = true;
    d.Help = Texts(*v, where + ".help");
  }
  d.Listed = Flag(a, "listed", where, true);
  d.InSelectClause = Flag(a, "inSelectClause", where, true);
  return d;
}

void CheckValue(const ZEMPLMAttribute& attribute, const std::string& value, const std::string& where) {
  // An empty answer means that the value is accepted; otherwise it is the text of the problem.
  std::string problem = attribute.CheckValue(value);
  if (!problem.empty()) Fail(where, problem);
}

// The stored text of a value: booleans may be JSON booleans, dates ISO 8601 texts (each
// value of a list of several); the rest is stored as written.
std::string StoredValue(const ZEMPLMAttribute& attribute, const json& value, const std::string& where) {
  const AttrTypes kind = attribute.GetDefinition().Kind;
  // An enumeration takes only texts, even when its kind is boolean.
  if (value.is_boolean()) {
    if (kind != AttrType_Boolean || attribute.GetDefinition().IsEnumeration)
      Fail(where, "a value must be a text; true and false are values of a boolean attribute");
    return value.get<bool>() ? "true" : "false";
  }
  // Relies on the caller having refused everything but texts and booleans; the library throws on
  // another type.
  const std::string& text = value.get_ref<const std::string&>();
  if (kind != AttrType_Date || attribute.GetDefinition().IsEnumeration) return text;
  std::string stored;
  std::size_t start = 0;
  // Converts part by part and keeps the separators, empty parts included. "1970-01-02T00:00Z;5"
  // becomes "86400;5": the first part is a date, the second is not and is copied.
  for (;;) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string_view part = std::string_view(text).substr(start, end - start);
    std::int64_t seconds = 0;
    // A part that is not an ISO date (epoch seconds, or a mistake) stays as written: the
    // check then takes it or names it.
    if (ZEMPLMJsonImport::ParseIsoDate(part, seconds))
      stored += std::to_string(seconds);
    else
      stored += part;
    if (end == text.size()) break;
    stored += ';';
    start = end + 1;
  }
  return stored;
}

// An object written in place somewhere in the tree. Source points into the parsed document, which
// must outlive the import.
struct ObjectDef {
  const json* Source = nullptr;
  std::string Where;
  std::int64_t Number = 0;  // from 1 in order of first use; 0 until used
  // 0 for none, the number of a lazy type, or -1 between the object's first use and the moment the
  // gate of that node is known.
  std::int64_t Gate = 0;
};

// A node in two stages: ReadNode fills in the texts and the pointers into the document, and
// ResolveNodes turns them into object numbers, the target's Seq and the gate, which is what Write
// stores.
struct NodeDef {
  std::int64_t Seq = 0, Parent = 0;
  int Kind = ZEMPLMRepository::Node_Plain;
  std::string Label, Key, Identifies, Where;
  int Flags = 0;
  const json* First = nullptr;  // object or id text
  const json* Second = nullptr;
  std::int64_t FirstNumber = 0, SecondNumber = 0, Target = 0, Gate = 0;
};

class Importer {
 public:
  Importer(ZEMPLMRepository& repository) : _Repository(repository) {}

  // The order matters: ReadTypes checks the reserved-by name, so that is read before it, and
  // ResolveNodes needs both the finished dictionary and the complete node list. Nothing reaches
  // the repository before Write.
  void Run(const json& top) {
    if (!top.is_object()) Fail("", "the top level must be an object");
    CheckFields(top, "", {"format", "version", "document", "reservedByAttribute", "types", "root"});
    if (Text(top, "format", "", true) != "selectunder-structure")
      Fail("format", "must be \"selectunder-structure\"");
    const json* version = Field(top, "version");
    if (!version) Fail("", "missing field \"version\"");
    // The type is tested before the value is read. A version of 1.0 is refused too, since the
    // library parses it as a floating-point number.
    if (!version->is_number_integer() || version->get<std::int64_t>() != 1)
      Fail("version", version->dump() + " is not supported; this program reads version 1");
    _Document = Text(top, "document", "", true);
    _ReservedBy = Text(top, "reservedByAttribute", "", false);
    ReadTypes(top);
    const json* root = Field(top, "root");
    if (!root) Fail("", "missing field \"root\"");
    ReadNodes(*root);
    ResolveNodes();
    Write();
  }

 private:
  void ReadTypes(const json& top) {
    const json* types = Field(top, "types");
    if (!types) Fail("", "missing field \"types\"");
    if (!types->is_array()) Fail("types", "must be an array");
    for (std::size_t i = 0; i < types->size(); ++i) {
      std::string where = "types[" + std::to_string(i) + "]";
      const json& t = (*types)[i];
      if (!t.is_object()) Fail(where, "a type must be an object");
      CheckFields(t, where, {"name", "display", "super", "abstract", "meta", "modeler", "lazy", "extensions", "attributes"});
      ZEMPLMType::Definition d;
      // The name joins the place once it is known, so later messages read like "types[3]
      // (GenPart)".
      d.Name = Text(t, "name", where, true);
      where += " (" + d.Name.Std() + ")";
      d.Display = ZEMUnicodeString(Text(t, "display", where, false));
      d.Super = Text(t, "super", where, false);
      d.Abstract = Flag(t, "abstract", where, false);
      if (const json* meta = Field(t, "meta")) {
        if (!meta->is_number_integer() || meta->get<std::int64_t>() < 0 || meta->get<std::int64_t>() > 5)
          Fail(where, "field \"meta\" must be an integer from 0 to 5");
        d.Meta = meta->get<int>();
      }
      d.Modeler = Text(t, "modeler", where, false);
      d.Lazy = Flag(t, "lazy", where, false);
      if (const json* e = Field(t, "extensions"))
        for (const ZEMUnicodeString& name : Texts(*e, where + ".extensions")) d.Extensions.emplace_back(name.ToUtf8());
      std::vector<ZEMPLMAttribute::Definition> attributes;
      if (const json* a = Field(t, "attributes")) {
        if (!a->is_array()) Fail(where + ".attributes", "must be an array");
        for (std::size_t j = 0; j < a->size(); ++j)
          attributes.push_back(ReadAttribute((*a)[j], where + ".attributes[" + std::to_string(j) + "]"));
      }
      ZEMUnicodeString problem;
      if (!_Dictionary.AddType(std::move(d), std::move(attributes), problem)) Fail(where, problem.ToUtf8());
    }
    ZEMUnicodeString problem;
    if (!_Dictionary.Finish(problem)) Fail("types", problem.ToUtf8());
    // Runs after all types are in, because any type may supply the attribute. Attribute numbers
    // start at 1, hence the inclusive upper bound.
    if (!_ReservedBy.empty()) {
      bool found = false;
      for (std::uint32_t n = 1; n <= _Dictionary.AttributeCount(); ++n)
        found = found || _Dictionary.AttributeByNumber(n)->Id() == ZEMString(_ReservedBy);
      if (!found) Fail("reservedByAttribute", "no type has an attribute " + Quote(_ReservedBy));
    }
    _Dictionary.SetReservedByAttribute(_ReservedBy);
  }

  // Tree order, without recursion: a deep structure cannot exhaust the stack.
  void ReadNodes(const json& root) {
    struct Pending {
      const json* Node;
      std::int64_t Parent;
      int Depth;
      std::string Where;
    };
    std::vector<Pending> stack{{&root, 0, 0, "root"}};
    while (!stack.empty()) {
      Pending p = std::move(stack.back());
      stack.pop_back();
      // The root has depth 0, so kMaxDepth levels below it are still accepted.
      if (p.Depth > kMaxDepth) Fail(p.Where, "the structure is deeper than " + std::to_string(kMaxDepth) + " levels");
      NodeDef node = ReadNode(*p.Node, p.Where, p.Parent == 0);
      // Seq is the position in _Nodes plus 1. ResolveNodes relies on this to find a parent at
      // Parent - 1, and 0 stays free to mean "no parent".
      node.Seq = static_cast<std::int64_t>(_Nodes.size()) + 1;
      node.Parent = p.Parent;
      if (const json* children = Field(*p.Node, "children")) {
        if (!children->is_array()) Fail(p.Where + ".children", "must be an array of nodes");
        // Pushes the last child first so that the first is popped next: three children go on as 2,
        // 1, 0 and come off as 0, 1, 2. The decrement inside the condition keeps the unsigned
        // counter from wrapping.
        for (std::size_t i = children->size(); i-- > 0;)
          stack.push_back({&(*children)[i], node.Seq, p.Depth + 1, p.Where + ".children[" + std::to_string(i) + "]"});
      }
      _Nodes.push_back(std::move(node));
    }
  }

  NodeDef ReadNode(const json& n, const std::string& where, bool isRoot) {
    if (!n.is_object()) Fail(where, "a node must be an object");
    CheckFields(n, where, {"label", "id", "expanded", "children", "instance", "reference", "rep", "component",
                           "identifies", "navigable"});
    NodeDef node;
    node.Where = where;
    node.Label = Text(n, "label", where, true);
    node.Key = Text(n, "id", where, false);
    // The map serves as a set here; its value is never read. An empty id counts as none.
    if (!node.Key.empty() && !_NodeKeys.emplace(node.Key, 0).second)
      Fail(where, "node id " + Quote(node.Key) + " is used twice");
    if (Flag(n, "expanded", where, false)) node.Flags |= ZEMPLMRepository::NodeFlag_Expanded;
    if (!Flag(n, "navigable", where, true)) node.Flags |= ZEMPLMRepository::NodeFlag_NotNavigable;
    const json* instance = Field(n, "instance");
    const json* reference = Field(n, "reference");
    const json* rep = Field(n, "rep");
    const json* component = Field(n, "component");
    const json* identifies = Field(n, "identifies");
    // Instance and reference together count as one kind. A node with both gives 1 and passes, one
    // with an instance and a rep gives 2 and is refused, and 0 leaves a plain node.
    int kinds = (instance || reference) + (rep != nullptr) + (component != nullptr) + (identifies != nullptr);
    if (kinds > 1) Fail(where, "a node is one of: occurrence, rep, component, identifies");
    // From here on the checks pin down the pair: the root has a reference alone, and any other
    // occurrence has both.
    if (isRoot && (!reference || instance)) Fail(where, "the root is the document's occurrence: a \"reference\" and no \"instance\"");
    if (!isRoot && reference && !instance) Fail(where, "an occurrence needs an \"instance\" with its \"reference\"");
    if (instance && !reference) Fail(where, "an occurrence needs a \"reference\" with its \"instance\"");
    if (reference) {
      node.Kind = ZEMPLMRepository::Node_Occurrence;
      node.First = instance;
      node.Second = reference;
    } else if (rep) {
      node.Kind = ZEMPLMRepository::Node_RepOccurrence;
      node.First = rep;
    } else if (component) {
      node.Kind = ZEMPLMRepository::Node_Component;
      node.First = component;
    } else if (identifies) {
      node.Kind = ZEMPLMRepository::Node_FakeIdentifier;
      if (!identifies->is_string() || identifies->get<std::string>().empty())
        Fail(where, "field \"identifies\" must be the id of a node");
      node.Identifies = identifies->get<std::string>();
    }
    // Gathers definitions while the tree is still being read. Which number an object gets is
    // settled later, by its first use.
    for (const json* object : {node.First, node.Second})
      if (object) Collect(*object, where + (object == node.Second ? ".reference" : node.Kind == ZEMPLMRepository::Node_Occurrence ? ".instance" : node.Kind == ZEMPLMRepository::Node_RepOccurrence ? ".rep" : ".component"));
    return node;
  }

  // Objects written in place; those with an "id" can be used again by that id.
  void Collect(const json& object, const std::string& where) {
    // An id is not looked up yet, so a node may use an object that is defined further down in the
    // document.
    if (object.is_string()) return;
    if (!object.is_object()) Fail(where, "must be an object or the id of one");
    CheckFields(object, where, {"type", "attrs", "id"});
    ObjectDef def{&object, where, 0, 0};
    _Objects.push_back(def);
    std::string key = Text(object, "id", where, false);
    if (Field(object, "id") && key.empty()) Fail(where, "empty object id");
    if (!key.empty() && !_ObjectKeys.emplace(key, _Objects.size() - 1).second)
      Fail(where, "object id " + Quote(key) + " is defined twice");
    // The address of the JSON value identifies an object that has no id. This holds because the
    // document is not changed during the import.
    _ObjectIndex[&object] = _Objects.size() - 1;
  }

  std::size_t Resolve(const json& object, const std::string& where) {
    if (object.is_string()) {
      // By now the whole tree has been read, so the lookup finds an id wherever it was defined.
      auto it = _ObjectKeys.find(object.get<std::string>());
      if (it == _ObjectKeys.end()) Fail(where, "no object has the id " + Quote(object.get<std::string>()));
      return it->second;
    }
    return _ObjectIndex.at(&object);
  }

  ZEMPLMType* EffectiveLazy(ZEMPLMType* type) {
    // Returns the type it was given, not the ancestor that is lazy. For a type B below a lazy type
    // A the gate is therefore the number of B.
    for (ZEMPLMType* t = type; t; t = t->SuperType())
      if (t->IsLazyType()) return type;
    return nullptr;
  }

  void ResolveNodes() {
    std::map<std::string, std::int64_t> seqOf;
    // Filled before the main loop, because a node may identify one that comes later in the tree.
    for (const NodeDef& node : _Nodes)
      if (!node.Key.empty()) seqOf[node.Key] = node.Seq;
    for (NodeDef& node : _Nodes) {
      // The first lazy type found among the node's objects; 0 while there is none.
      std::int64_t ownGate = 0;
      auto use = [&](const json* object, std::int64_t& oNumber) {
        if (!object) return;
        std::string where = node.Where;
        std::size_t index = Resolve(*object, where);
        ObjectDef& def = _Objects[index];
        ZEMPLMType* type = CheckObject(def);
        // Numbers are given at first use, starting from 1, so they follow tree order, and within a
        // node the reference comes before the instance. The position is recorded at the same
        // moment, so number - 1 is its index in _ObjectOrder.
        if (def.Number == 0) {
          def.Number = ++_ObjectCount;
          _ObjectOrder.push_back(index);
          def.Gate = -1;  // set below, once the node's gate is known
        }
        oNumber = def.Number;
        if (!ownGate)
          if (ZEMPLMType* lazy = EffectiveLazy(type)) ownGate = _Dictionary.TypeNumber(lazy);
      };
      // The reference decides before the instance.
      use(node.Second, node.SecondNumber);
      use(node.First, node.FirstNumber);
      if (node.Parent == 0 && ownGate) Fail(node.Where, "the root's reference cannot be of a lazy type");
      // Without a lazy type of its own, a node takes over its parent's gate, which is already set
      // because parents come first. Below a node with gate 9, ordinary nodes get 9 as well, down
      // to the next one with a lazy type.
      node.Gate = ownGate ? ownGate : (node.Parent ? _Nodes[static_cast<std::size_t>(node.Parent - 1)].Gate : 0);
      for (std::int64_t number : {node.SecondNumber, node.FirstNumber}) {
        if (!number) continue;
        ObjectDef& def = _Objects[_ObjectOrder[static_cast<std::size_t>(number - 1)]];
        // Only an object first used by this node still holds -1. One used before keeps the gate of
        // its first use.
        if (def.Gate < 0) def.Gate = node.Gate;
      }
      if (!node.Identifies.empty()) {
        auto it = seqOf.find(node.Identifies);
        if (it == seqOf.end()) Fail(node.Where, "no node has the id " + Quote(node.Identifies));
        if (it->second == node.Seq) Fail(node.Where, "a node cannot identify itself");
        node.Target = it->second;
      }
    }
  }

  ZEMPLMType* CheckObject(ObjectDef& def) {
    const json& o = *def.Source;
    std::string typeName = Text(o, "type", def.Where, true);
    ZEMPLMType* type = _Dictionary.FindType(ZEMString(typeName));
    if (!type) Fail(def.Where, "unknown type " + Quote(typeName));
    return type;
  }

  ZEMPLMAttribute* FindAttribute(ZEMPLMType* type, const ZEMString& id) {
    // The type itself has priority; its extensions are asked in list order, and the first match
    // counts.
    if (ZEMPLMAttribute* a = type->FindAttribute(id)) return a;
    ZEMListPtrZEMPLMType extensions;
    type->ListExtensions(extensions);
    ZEMPLMAttribute* found = nullptr;
    for (ZEMPLMType* e : extensions) {
      if (!found) found = e->FindAttribute(id);
      // Each listed type is released, also after a match, so the loop must not end early.
      e->Release();
    }
    return found;
  }

  void Write() {
    ZEMUnicodeString problem;
    if (!_Repository.WriteDictionary(_Dictionary, problem)) Fail("", problem.ToUtf8());
    // Turns a failed write into an exception, so the steps below need no error handling of their
    // own.
    auto check = [&](bool ok) {
      if (!ok) Fail("", _Repository.Problem().ToUtf8());
    };
    check(_Repository.WriteInfo("document", _Document));
    check(_Repository.WriteInfo("nodeCount", std::to_string(_Nodes.size())));
    // The total matches one step per object and one per node, so a change to either loop must keep
    // that sum.
    ZEMProgress progress(ZEMUnicodeString("importing"), static_cast<std::int64_t>(_ObjectOrder.size() + _Nodes.size()));
    for (std::size_t i = 0; i < _ObjectOrder.size(); ++i) {
      ObjectDef& def = _Objects[_ObjectOrder[i]];
      const json& o = *def.Source;
      ZEMPLMType* type = _Dictionary.FindType(ZEMString(Text(o, "type", def.Where, true)));
      std::string key = Text(o, "id", def.Where, false);
      // The number given in ResolveNodes becomes the object's id in the repository, the one that
      // node rows refer to.
      ZEMPLMRepository::ObjectRow row{def.Gate, def.Number, _Dictionary.TypeNumber(type), key};
      check(_Repository.WriteObject(row));
      progress.Step();
      // The user stopped the read: what was written is dropped with the repository.
      if (ZEMProgress::IsCancelRequested()) Fail("", "canceled");
      const json* attrs = Field(o, "attrs");
      if (!attrs) continue;
      if (!attrs->is_object()) Fail(def.Where + ".attrs", "must be an object of texts");
      // Collects the values first, so none of an object's values is written before all of them
      // have passed. They are then written in order of attribute number, whatever their order in
      // the JSON.
      std::map<std::uint32_t, std::string> values;
      for (auto it = attrs->begin(); it != attrs->end(); ++it) {
        std::string at = def.Where + ".attrs." + it.key();
        if (!it->is_string() && !it->is_boolean()) Fail(at, "a value must be a text (or true or false)");
        ZEMPLMAttribute* attribute = FindAttribute(type, ZEMString(it.key()));
        if (!attribute)
          Fail(def.Where + ".attrs", Quote(it.key()) + " is not an attribute of type " + Quote(type->GetName().Std()) +
                                         " or of its extensions");
        // Converts before checking, because the check is made on the stored form, where a date is
        // a number of seconds.
        std::string value = StoredValue(*attribute, *it, at);
        CheckValue(*attribute, value, at);
        values[_Dictionary.AttributeNumber(attribute)] = std::move(value);
      }
      for (const auto& [number, value] : values)
        check(_Repository.WriteValue({def.Gate, def.Number, std::int64_t{number}, value}));
    }
    // The list is in Seq order, so a parent's row is written before those of its children.
    for (const NodeDef& node : _Nodes) {
      ZEMPLMRepository::NodeRow row;
      row.Gate = node.Gate;
      row.Seq = node.Seq;
      row.Parent = node.Parent;
      row.Kind = node.Kind;
      row.Label = node.Label;
      row.Key = node.Key;
      row.Flags = node.Flags;
      row.First = node.FirstNumber;
      row.Second = node.SecondNumber;
      row.Target = node.Target;
      check(_Repository.WriteNode(row));
      progress.Step();
      if (ZEMProgress::IsCancelRequested()) Fail("", "canceled");
    }
  }

  ZEMPLMRepository& _Repository;
  ZEMPLMDictionary _Dictionary;
  std::string _Document, _ReservedBy;
  std::vector<NodeDef> _Nodes;
  std::vector<ObjectDef> _Objects;
  std::vector<std::size_t> _ObjectOrder;  // object positions in _Objects by number - 1
  // Object ids, and below the addresses of objects written in place, each leading to a position in
  // _Objects.
  std::map<std::string, std::size_t> _ObjectKeys;
  std::map<const json*, std::size_t> _ObjectIndex;
  std::map<std::string, int> _NodeKeys;
  std::int64_t _ObjectCount = 0;
};

// Refuses a key given twice in one object while the text is parsed (the parsed value would
// keep only the last one). The place is built only for the message, from one short piece per
// open object or array: no level copies the place of the levels above it.
class DuplicateKeys {
 public:
  // Only watches the parser: it returns true for every event, so nothing is dropped from the
  // parsed document. _Open mirrors the containers open at the moment.
  bool operator()(int, json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // ElementPiece runs before the push, while the enclosing container is still the innermost
        // one, so it is that container's count which advances.
        _Open.push_back(Frame{event == json::parse_event_t::array_start, ElementPiece(), {}, {}, {}, 0});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!_Open.empty()) _Open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!_Open.empty()) Key(_Open.back(), parsed.get_ref<const std::string&>());
        break;
      case json::parse_event_t::value:
        // The piece is not needed, but the call counts the element. In [1, 2, {"a": 1, "a": 2}]
        // this is what makes the message name "[2]".
        ElementPiece();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool Array;
    std::string Piece;  // "[3]" in an array, the key in an object, "" at the top
    std::string LastKey;
    std::vector<std::string> Keys;      // linear while few
    std::set<std::string> ManyKeys;     // past kFew
    std::size_t Count;                  // elements so far, in an array
  };
  static constexpr std::size_t kFew = 16;

  // The piece of the place naming the element that starts now in the innermost container.
  std::string ElementPiece() {
    if (_Open.empty()) return {};
    Frame& f = _Open.back();
    if (f.Array) return "[" + std::to_string(f.Count++) + "]";
    return f.LastKey;
  }

  void Key(Frame& f, const std::string& key) {
    bool seen;
    // Up to 16 keys are compared one by one, which saves most small objects a set. The 17th key
    // copies the first 16 into ManyKeys; from then on the set is never empty, so that copy is made
    // once, and Keys grows no further.
    if (f.Keys.size() < kFew) {
      seen = std::find(f.Keys.begin(), f.Keys.end(), key) != f.Keys.end();
      if (!seen) f.Keys.push_back(key);
    } else {
      if (f.ManyKeys.empty()) f.ManyKeys.insert(f.Keys.begin(), f.Keys.end());
      seen = !f.ManyKeys.insert(key).second;
    }
    if (seen) Fail(Place(), "key " + Quote(key) + " is given twice");
    // Remembered so that an object or array starting as this key's value can take it as its piece.
    f.LastKey = key;
  }

  std::string Place() const {
    std::string place;
    // Skips the outermost container, whose piece is empty. The pieces "root", "children", "[2]"
    // and "instance" give "root.children[2].instance".
    for (std::size_t i = 1; i < _Open.size(); ++i) {
      const std::string& piece = _Open[i].Piece;
      // The enclosing frame is tested as well, because a key in an object may itself begin with a
      // bracket.
      if (!piece.empty() && piece[0] == '[' && _Open[i - 1].Array) place += piece;
      else place += (place.empty() ? "" : ".") + piece;
    }
    return place;
  }

  std::vector<Frame> _Open;
};

bool ReadFile(const QString& path, std::string& oText, ZEMUnicodeString& oError) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    oError = ZEMUnicodeString(path.toStdString() + ": cannot read the file (" + file.errorString().toStdString() + ")");
    return false;
  }
  QByteArray bytes = file.readAll();
  oText.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}
}  // namespace

bool ZEMPLMJsonImport::ImportText(const std::string& text, const QString& sourceName, ZEMPLMRepository& repository,
                                  ZEMUnicodeString& oError) {
  std::string source = sourceName.toStdString();
  try {
    // The library copies the callback and keeps its state for one parse, so each import starts
    // with a new one. ImportDocument reports its own errors; the InputError caught below comes
    // from the repeated-key check.
    json top = json::parse(text, DuplicateKeys());
    return ImportDocument(top, sourceName, repository, oError);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // The library's messages begin with a tag such as "[json.exception.parse_error.101] "; only
    // the text after it is passed on.
    auto at = what.find("] ");
    oError = ZEMUnicodeString(source + ": not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2)));
  } catch (const InputError& e) {
    oError = ZEMUnicodeString(source + ": " + e.Text);
  } catch (const std::exception& e) {
    oError = ZEMUnicodeString(source + ": " + e.what());
  }
  return false;
}

bool ZEMPLMJsonImport::ImportDocument(const json& document, const QString& sourceName, ZEMPLMRepository& repository,
                                      ZEMUnicodeString& oError) {
  std::string source = sourceName.toStdString();
  try {
    // The importer holds pointers into the document and lives only for this call. A document that
    // arrives already parsed has not been through the repeated-key check.
    Importer importer(repository);
    importer.Run(document);
    return true;
  } catch (const InputError& e) {
    oError = ZEMUnicodeString(source + ": " + e.Text);
  } catch (const std::exception& e) {
    oError = ZEMUnicodeString(source + ": " + e.what());
  }
  return false;
}

namespace {
// Digits of `text` from `at`, exactly `count` of them.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& oValue) {
  // A text that is too short gives false, so callers may ask for digits before they test the
  // length.
  if (at + count > text.size()) return false;
  oValue = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    oValue = oValue * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

// Accepts a date alone or with a time, such as "2024-05-01", "2024-05-01T10:30" or "2024-05-01
// 10:30:15+02:00". Fractions of a second are refused. Only the time and offset ranges are tested
// here; year, month and day go to FromCivil as read.
bool ZEMPLMJsonImport::ParseIsoDate(std::string_view text, std::int64_t& oSeconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test stands before the separators at positions 4 and 7 are read.
  if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
      text[7] != '-' || !Digits(text, 8, 2, day))
    return false;
  std::size_t at = 10;
  int offset = 0;  // seconds east of UTC
  bool zoned = false;
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != ' ') return false;
    if (!Digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !Digits(text, at + 4, 2, minute))
      return false;
    // Steps over the separator, two digits, the colon and two digits. Seconds are optional from
    // here.
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!Digits(text, at + 1, 2, second)) return false;
      at += 3;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    if (at < text.size() && text[at] == 'Z') {
      ++at;
      zoned = true;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const int sign = text[at] == '-' ? -1 : 1;
      int offsetHours = 0, offsetMinutes = 0;
      if (!Digits(text, at + 1, 2, offsetHours)) return false;
      at += 3;
      // The colon is optional, and so are the minutes: "+02", "+0230" and "+02:30" are all taken.
      if (at < text.size() && text[at] == ':') ++at;
      if (at < text.size()) {
        if (!Digits(text, at, 2, offsetMinutes)) return false;
        at += 2;
      }
      if (offsetHours > 23 || offsetMinutes > 59) return false;
      // "-05:30" gives -(18000 + 1800) = -19800.
      offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
      zoned = true;
    }
    // Anything left over means that this is not a date. StoredValue then keeps the text as written
    // and lets the attribute's check decide.
    if (at != text.size()) return false;
  }
  // Without a zone the day and time are the local clock's, as the host shows and matches them.
  return ZEMTime::FromCivil(year, month, day, hour, minute, second, zoned ? &offset : nullptr, oSeconds);
}

// Neither commits nor closes; the caller decides what becomes of the repository, also after a
// failure.
bool ZEMPLMJsonImport::ImportFile(const QString& jsonPath, ZEMPLMRepository& repository, ZEMUnicodeString& oError) {
  std::string text;
  return ReadFile(jsonPath, text, oError) && ImportText(text, jsonPath, repository, oError);
}

bool ZEMPLMJsonImport::ImportToFile(const QString& jsonPath, const QString& dbPath, ZEMUnicodeString& oError) {
  std::string text;
  // The source is read before the repository is created, so an unreadable JSON file leaves dbPath
  // untouched.
  if (!ReadFile(jsonPath, text, oError)) return false;
  std::unique_ptr<ZEMPLMRepository> repository = ZEMPLMRepositoryFactory::Create(dbPath, {}, oError);
  if (!repository) return false;
  // A failed import is closed without a commit, so its partial rows are never committed.
  if (!ImportText(text, jsonPath, *repository, oError)) {
    repository->Close();
    return false;
  }
  return repository->Commit(oError);
}

bool ZEMPLMJsonImport::ImportToMemory(const QString& jsonPath, ZEMPLMRepository& oRepository, ZEMUnicodeString& oError) {
  std::string text;
  if (!ReadFile(jsonPath, text, oError)) return false;
  if (!oRepository.CreateInMemory(oError)) return false;
  // A failed commit is treated like a failed import: the repository is closed, so the caller is
  // not left with a half-filled one that is still open.
  if (!ImportText(text, jsonPath, oRepository, oError) || !oRepository.Commit(oError)) {
    oRepository.Close();
    return false;
  }
  return true;
}

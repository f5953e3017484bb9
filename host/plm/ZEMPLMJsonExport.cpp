/*
 * Turns a repository into one JSON text. The dictionary, objects, values and nodes are read into
 * tables, with each row passed through the repository check; the nodes are then linked to their
 * parents while the uses of each object are counted. Shared objects without an id get one, each
 * node becomes a small JSON value of its own, and a loop with an explicit stack nests these into
 * the final text. The output string is set only at the very end, so a failure leaves it as it was.
 */
#include "host/plm/ZEMPLMJsonExport.h"

#include <QSaveFile>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <vector>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMRepositoryCheck.h"

using nlohmann::ordered_json;

namespace {

// These spellings are the ones the importer's Kind function accepts, so both lists must change
// together.
const char* KindName(AttrTypes kind) {
  switch (kind) {
    case AttrType_Integer: return "integer";
    case AttrType_Real: return "real";
    case AttrType_Date: return "date";
    case AttrType_Boolean: return "boolean";
    default: return "string";
  }
}

ordered_json TextArray(const std::vector<ZEMUnicodeString>& texts) {
  ordered_json array = ordered_json::array();
  for (const auto& text : texts) array.push_back(text.ToUtf8());
  return array;
}

// Leaves out what the importer would fill in by itself, so a field shows up only where it differs
// from its default.
ordered_json TypeJson(const ZEMPLMType& type) {
  const auto& d = type.GetDefinition();
  ordered_json t;
  t["name"] = d.Name.Std();
  if (!d.Display.IsEmpty()) t["display"] = d.Display.ToUtf8();
  if (type.SuperType()) t["super"] = type.SuperType()->GetName().Std();
  if (d.Abstract) t["abstract"] = true;
  // The meta value is compared with the supertype's, or with 0 without one. A type at 2 under a
  // supertype at 2 writes nothing; under a supertype at 0 it writes 2.
  int inherited = type.SuperType() ? type.SuperType()->Meta() : 0;
  if (type.Meta() != inherited) t["meta"] = type.Meta();
  if (!d.Modeler.IsEmpty()) t["modeler"] = d.Modeler.Std();
  if (d.Lazy) t["lazy"] = true;
  if (!d.Extensions.empty()) {
    ordered_json extensions = ordered_json::array();
    for (const auto& name : d.Extensions) extensions.push_back(name.Std());
    t["extensions"] = extensions;
  }
  if (!type.OwnAttributes().empty()) {
    ordered_json attributes = ordered_json::array();
    for (const auto& attribute : type.OwnAttributes()) {
      const auto& a = attribute->GetDefinition();
      ordered_json j;
      j["id"] = a.Id.Std();
      if (!a.Display.IsEmpty()) j["display"] = a.Display.ToUtf8();
      j["kind"] = KindName(a.Kind);
      if (a.IsEnumeration) {
        ordered_json values = ordered_json::array();
        for (const auto& e : a.EnumValues) {
          ordered_json v;
          v["key"] = e.Key.Std();
          if (!e.Display.IsEmpty()) v["display"] = e.Display.ToUtf8();
          values.push_back(v);
        }
        j["enum"] = values;
      }
      if (!a.Authorized.empty()) j["authorized"] = TextArray(a.Authorized);
      // Tests HasHelp rather than the list, because an empty help array also sets that flag on
      // import and would otherwise be lost.
      if (a.HasHelp) j["help"] = TextArray(a.Help);
      if (!a.Listed) j["listed"] = false;
      if (!a.InSelectClause) j["inSelectClause"] = false;
      attributes.push_back(j);
    }
    t["attributes"] = attributes;
  }
  return t;
}

// An object while it is exported. Values is ordered by attribute number, which fixes the order in
// the text; Uses counts the node fields that point here, and Written turns true once the object
// stands in the output in full.
struct Object {
  std::int64_t Type = 0;
  std::string Key;
  std::map<std::int64_t, std::string> Values;
  int Uses = 0;
  bool Written = false;
};

struct Node {
  std::int64_t Seq = 0, Parent = 0;
  int Kind = 0, Flags = 0;
  std::string Label, Key;
  std::int64_t First = 0, Second = 0, Target = 0;
  // Positions in the node table, not Seq numbers.
  std::vector<std::size_t> Children;
};
}  // namespace

bool ZEMPLMJsonExport::ExportText(ZEMPLMRepository& repository, std::string& oText, ZEMUnicodeString& oError) {
  ZEMPLMDictionary dictionary;
  if (!repository.ReadDictionary(dictionary, oError)) return false;
  std::string document;
  bool found = false;
  std::int64_t nodeCount = 0, maxObject = 0;
  if (!repository.ReadInfo("document", document, found)) {
    oError = repository.Problem();
    return false;
  }
  if (!repository.ReadCounts(nodeCount, maxObject, oError)) return false;
  // Every row passes the checks a session's rows pass, the depth limit among them.
  ZEMPLMRepositoryCheck check(repository, dictionary, nodeCount, maxObject);
  std::unordered_map<std::int64_t, Object> objects;
  std::vector<Node> nodes;
  std::unordered_map<std::int64_t, std::size_t> positions;
  bool ok = repository.ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& row) {
    // The callback returns nothing, so a refused row is merely skipped here; the check keeps the
    // error, which is looked at after the three reads.
    if (!check.Object(row)) return;
    Object& o = objects[row.Id];
    o.Type = row.Type;
    o.Key = row.Key;
  });
  ok = ok && repository.ForEachValueAll([&](const ZEMPLMRepository::ValueRow& row) {
    if (!check.Value(row)) return;
    objects[row.Object].Values[row.Attribute] = row.Value;
  });
  ok = ok && repository.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) {
    if (!check.Node(row)) return;
    Node n;
    n.Seq = row.Seq;
    n.Parent = row.Parent;
    n.Kind = row.Kind;
    n.Flags = row.Flags;
    n.Label = row.Label;
    n.Key = row.Key;
    n.First = row.First;
    n.Second = row.Second;
    n.Target = row.Target;
    positions[n.Seq] = nodes.size();
    nodes.push_back(std::move(n));
  });
  // A refused row takes precedence over a failed read when both happened. Finish is asked only
  // when no row was refused.
  if (check.GetError().IsEmpty() && !ok) {
    oError = repository.Problem();
    return false;
  }
  if (!check.GetError().IsEmpty() || !check.Finish()) {
    oError = check.GetError();
    return false;
  }
  auto damaged = [&](const char* what) {
    oError = repository.Problem((std::string("the file is damaged (") + what + ")").c_str());
    return false;
  };
  std::set<std::string> keys;
  for (const auto& [id, o] : objects)
    if (!o.Key.empty()) keys.insert(o.Key);
  // The table's size serves as "no root found yet", since no position can equal it.
  std::size_t root = nodes.size();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Node& n = nodes[i];
    for (std::int64_t id : {n.First, n.Second}) {
      if (!id) continue;
      auto it = objects.find(id);
      // Objects with a missing type are refused here, so objectJson can later use the type of a
      // counted object without a test.
      if (it == objects.end() || !dictionary.TypeByNumber(static_cast<std::uint32_t>(it->second.Type)))
        return damaged("a node uses an unknown object");
      ++it->second.Uses;
    }
    if (n.Parent == 0) {
      if (root != nodes.size()) return damaged("two roots");
      root = i;
    } else {
      auto parent = positions.find(n.Parent);
      // A parent must stand earlier in the table. This rules out cycles, and with a single root it
      // means that each node is reached from the root.
      if (parent == positions.end() || parent->second >= i) return damaged("a node's parent is missing");
      nodes[parent->second].Children.push_back(i);
    }
  }
  if (root == nodes.size()) return damaged("the root node is missing");
  // A shared object needs an id to be written by it; invent one that no object uses.
  int invented = 0;
  for (auto& [id, o] : objects) {
    // An object used once is written in place and needs no id. For the others the counter skips
    // ids already taken: if the file holds "object-1", the first invented id is "object-2". The
    // hash map's order decides which object gets which number.
    if (o.Uses < 2 || !o.Key.empty()) continue;
    std::string key;
    do key = "object-" + std::to_string(++invented);
    while (keys.count(key));
    keys.insert(key);
    o.Key = key;
  }
  // The first call for an object returns it in full, later calls just its id as a text. That id is
  // never empty for a counted object, because a second use has given it one above.
  auto objectJson = [&](std::int64_t id) -> ordered_json {
    Object& o = objects[id];
    if (o.Written) return o.Key;
    o.Written = true;
    ordered_json j;
    j["type"] = dictionary.TypeByNumber(static_cast<std::uint32_t>(o.Type))->GetName().Std();
    if (!o.Key.empty()) j["id"] = o.Key;
    if (!o.Values.empty()) {
      ordered_json attrs = ordered_json::object();
      for (const auto& [attribute, value] : o.Values) {
        ZEMPLMAttribute* a = dictionary.AttributeByNumber(static_cast<std::uint32_t>(attribute));
        // Values go out as the stored texts whatever their kind, so a boolean appears as a text
        // here and not as a JSON true or false.
        if (a) attrs[a->Id().Std()] = value;
      }
      j["attrs"] = attrs;
    }
    return j;
  };
  // Objects are numbered in tree order, so writing nodes in tree order puts each object in
  // place at its first use. Each node holds its own fields; the writer below adds children.
  std::vector<ordered_json> built(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Node& n = nodes[i];
    ordered_json& j = built[i];
    j["label"] = n.Label;
    if (!n.Key.empty()) j["id"] = n.Key;
    if (n.Flags & ZEMPLMRepository::NodeFlag_Expanded) j["expanded"] = true;
    if (n.Flags & ZEMPLMRepository::NodeFlag_NotNavigable) j["navigable"] = false;
    switch (n.Kind) {
      case ZEMPLMRepository::Node_Occurrence:
        if (n.First) j["instance"] = objectJson(n.First);
        j["reference"] = objectJson(n.Second);
        break;
      case ZEMPLMRepository::Node_RepOccurrence: j["rep"] = objectJson(n.First); break;
      case ZEMPLMRepository::Node_Component: j["component"] = objectJson(n.First); break;
      case ZEMPLMRepository::Node_FakeIdentifier: {
        auto target = positions.find(n.Target);
        // The target is named by its id in the JSON, so a target without one cannot be expressed.
        if (target == positions.end() || nodes[target->second].Key.empty())
          return damaged("a fake-identifier node stands for an unknown node");
        j["identifies"] = nodes[target->second].Key;
        break;
      }
      default: break;
    }
  }
  ordered_json top;
  top["format"] = "selectunder-structure";
  top["version"] = 1;
  top["document"] = document;
  if (!dictionary.GetReservedByAttribute().IsEmpty()) top["reservedByAttribute"] = dictionary.GetReservedByAttribute().Std();
  ordered_json types = ordered_json::array();
  for (std::uint32_t number = 7; number <= dictionary.TypeCount(); ++number)
    types.push_back(TypeJson(*dictionary.TypeByNumber(number)));
  top["types"] = types;
  try {
    // The library's writer recurses into nested values; the tree is written here with a
    // stack of its own, each node's own fields by the library, in the library's layout.
    std::string text = top.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.resize(text.size() - 2);  // the closing "\n}"
    text += ",\n \"root\": ";
    // Writes the node's fields at `level` spaces; with children, leaves the object open
    // after the opening of its "children" array.
    auto open = [&](std::size_t i, int level) {
      const std::string own = built[i].dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
      for (char c : own) {
        text += c;
        if (c == '\n') text.append(static_cast<std::size_t>(level), ' ');
      }
      if (nodes[i].Children.empty()) return false;
      // Cuts the closing newline, indentation and brace, which are level + 2 characters: three at
      // level 1. A node has at least its label, so its text is never a bare "{}".
      text.resize(text.size() - static_cast<std::size_t>(level) - 2);
      text += ",\n";
      text.append(static_cast<std::size_t>(level) + 1, ' ');
      text += "\"children\": [\n";
      return true;
    };
    struct Open {
      std::size_t Node, Next;
      int Level;
    };
    std::vector<Open> stack;
    if (open(root, 1)) stack.push_back({root, 0, 1});
    // Each round either closes the innermost node or writes its next child. A childless node is
    // already complete after open and is not pushed. The array sits one space deeper than its node
    // and the children two, so levels run 1, 3, 5.
    while (!stack.empty()) {
      Open& o = stack.back();
      const std::vector<std::size_t>& children = nodes[o.Node].Children;
      if (o.Next == children.size()) {
        text += '\n';
        text.append(static_cast<std::size_t>(o.Level) + 1, ' ');
        text += "]\n";
        text.append(static_cast<std::size_t>(o.Level), ' ');
        text += '}';
        stack.pop_back();
        continue;
      }
      if (o.Next > 0) text += ",\n";
      // Next is advanced and the level read before the push below, which may move the stack's
      // storage and leave `o` dangling.
      const std::size_t child = children[o.Next++];
      const int level = o.Level + 2;
      text.append(static_cast<std::size_t>(level), ' ');
      if (open(child, level)) stack.push_back({child, 0, level});
    }
    // Puts back the closing brace that was cut from the top object.
    text += "\n}\n";
    oText = std::move(text);
  } catch (const std::exception& e) {
    oError = repository.Problem(e.what());
    return false;
  }
  return true;
}

bool ZEMPLMJsonExport::ExportToFile(const QString& dbPath, const QString& jsonPath, ZEMUnicodeString& oError) {
  std::unique_ptr<ZEMPLMRepository> repository = ZEMPLMRepositoryFactory::OpenForReading(dbPath, {}, oError);
  if (!repository) return false;
  std::string text;
  if (!ExportText(*repository, text, oError)) return false;
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
  // write leaves an existing file as it was.
  QSaveFile file(jsonPath);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    oError = ZEMUnicodeString(jsonPath.toStdString() + ": cannot write the file (" + file.errorString().toStdString() + ")");
    return false;
  }
  return true;
}

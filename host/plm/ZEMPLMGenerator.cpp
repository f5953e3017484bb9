/*
 * Creates a repository file and fills it with a random product tree. The tree's shape is drawn
 * first, in memory and breadth first, so that the node count can be met exactly; a second walk in
 * tree order then numbers the nodes and writes them with their objects and values. One random
 * engine serves both walks, so an added, dropped or moved draw changes what a seed yields from
 * there on. The first failed write stops further writing, and the commit comes last, after full
 * success.
 */
#include "host/plm/ZEMPLMGenerator.h"

#include <random>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"

namespace {

ZEMPLMAttribute::Definition Attribute(const char* id, const char* display, AttrTypes kind) {
  ZEMPLMAttribute::Definition d;
  d.Id = id;
  d.Display = display;
  d.Kind = kind;
  return d;
}

// Adds a supertype before the type that names it, so GenProduct precedes GenPart. The chain stops
// at the first refusal, which leaves its reason in oError.
bool BuildDictionary(ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) {
  ZEMPLMAttribute::Definition maturity = Attribute("V_maturity", "Maturity", AttrType_String);
  maturity.IsEnumeration = true;
  // Generate writes these keys as values, so its own list of maturities has to stay in step with
  // them.
  maturity.EnumValues = {{"IN_WORK", "In Work"}, {"FROZEN", "Frozen"}, {"RELEASED", "Released"}};
  auto type = [](const char* name, const char* display, const char* super) {
    ZEMPLMType::Definition d;
    d.Name = name;
    d.Display = display;
    d.Super = super;
    return d;
  };
  ZEMPLMType::Definition product = type("GenProduct", "Product", "PLMCoreReference");
  ZEMPLMType::Definition part = type("GenPart", "Part", "GenProduct");
  ZEMPLMType::Definition instance = type("GenInstance", "Instance", "PLMCoreInstance");
  ZEMPLMType::Definition shape = type("GenShape", "Shape", "PLMCoreRepReference");
  shape.Lazy = true;
  return dictionary.AddType(product,
                            {Attribute("V_Name", "Name", AttrType_String), Attribute("V_number", "Number", AttrType_Integer),
                             maturity, Attribute("V_modified", "Modified", AttrType_Date)},
                            oError) &&
         dictionary.AddType(part, {Attribute("V_mass", "Mass", AttrType_Real)}, oError) &&
         dictionary.AddType(instance, {Attribute("V_Name", "Name", AttrType_String)}, oError) &&
         dictionary.AddType(shape, {Attribute("V_Name", "Name", AttrType_String),
                                    Attribute("V_format", "Format", AttrType_String)}, oError) &&
         dictionary.Finish(oError);
}
}  // namespace

bool ZEMPLMGenerator::Generate(const QString& dbPath, const Settings& s, ZEMUnicodeString& oError) {
  if (s.Nodes < 1 || s.Depth < 0 || s.Fanout < 1) {
    oError = "nodes must be at least 1, depth at least 0 and fan-out at least 1";
    return false;
  }
  // Capacity of a full tree: 1 + F + F^2 + ... + F^D, capped to avoid overflow.
  std::int64_t capacity = 1, level = 1;
  for (int d = 1; d <= s.Depth && capacity < s.Nodes; ++d) {
    // Compares by division, so the product is formed only when it cannot exceed Nodes. With 1000
    // nodes, depth 6 and fan-out 8 the capacity runs 1, 9, 73, 585; then 512 > 1000 / 8 sets the
    // level to 1000, and 1585 ends the loop.
    level = level > s.Nodes / s.Fanout ? s.Nodes : level * s.Fanout;
    capacity += level;
  }
  if (capacity < s.Nodes) {
    oError = ZEMUnicodeString("cannot fit " + std::to_string(s.Nodes) + " nodes in depth " + std::to_string(s.Depth) +
                              " with fan-out " + std::to_string(s.Fanout));
    return false;
  }
  std::mt19937_64 random(s.Seed);
  // Shape: breadth first with a random number of children, then filled up to the count.
  struct Shape {
    std::uint32_t Parent;
    int Depth;
    std::vector<std::uint32_t> Children;
  };
  std::vector<Shape> shape;
  shape.reserve(static_cast<std::size_t>(s.Nodes));
  shape.push_back({0, 0, {}});
  auto add = [&](std::uint32_t parent) {
    shape.push_back({parent, shape[parent].Depth + 1, {}});
    shape[parent].Children.push_back(static_cast<std::uint32_t>(shape.size() - 1));
  };
  // Draws between half the fan-out, rounded up, and the whole of it: 4 to 8 for a fan-out of 8.
  // The minimum is at least 1, so each node that is expanded passes the tree on to a deeper level.
  std::uniform_int_distribution<int> children((s.Fanout + 1) / 2, s.Fanout);
  for (std::size_t i = 0; i < shape.size() && static_cast<std::int64_t>(shape.size()) < s.Nodes; ++i)
    if (shape[i].Depth < s.Depth)
      for (int k = children(random); k > 0 && static_cast<std::int64_t>(shape.size()) < s.Nodes; --k)
        add(static_cast<std::uint32_t>(i));
  // Tops up nodes from the root on until the count is met. Nodes added here are visited later in
  // the same loop, so it could grow the full tree, and the capacity check above has shown that
  // this is large enough.
  for (std::size_t i = 0; i < shape.size() && static_cast<std::int64_t>(shape.size()) < s.Nodes; ++i)
    while (shape[i].Depth < s.Depth && static_cast<int>(shape[i].Children.size()) < s.Fanout &&
           static_cast<std::int64_t>(shape.size()) < s.Nodes)
      add(static_cast<std::uint32_t>(i));

  ZEMPLMDictionary dictionary;
  if (!BuildDictionary(dictionary, oError)) return false;
  const std::int64_t productType = dictionary.TypeNumber(dictionary.FindType("GenProduct"));
  const std::int64_t partType = dictionary.TypeNumber(dictionary.FindType("GenPart"));
  const std::int64_t instanceType = dictionary.TypeNumber(dictionary.FindType("GenInstance"));
  const std::int64_t shapeType = dictionary.TypeNumber(dictionary.FindType("GenShape"));
  auto number = [&](const char* type, const char* id) {
    return std::int64_t{dictionary.AttributeNumber(dictionary.FindType(type)->FindAttribute(id))};
  };
  const std::int64_t refName = number("GenProduct", "V_Name"), refNumber = number("GenProduct", "V_number"),
                     refMaturity = number("GenProduct", "V_maturity"), refModified = number("GenProduct", "V_modified"),
                     partMass = number("GenPart", "V_mass"), instName = number("GenInstance", "V_Name"),
                     shapeName = number("GenShape", "V_Name"), shapeFormat = number("GenShape", "V_format");

  std::unique_ptr<ZEMPLMRepository> repository = ZEMPLMRepositoryFactory::Create(dbPath, {}, oError);
  if (!repository || !repository->WriteDictionary(dictionary, oError)) return false;
  bool ok = repository->WriteInfo("document", "Generated structure") &&
            repository->WriteInfo("nodeCount", std::to_string(s.Nodes));
  static const char* const maturities[] = {"IN_WORK", "FROZEN", "RELEASED"};
  static const char* const formats[] = {"cgr", "step", "jt"};
  // One counter numbers references, instances and shapes alike, so an id is unique across the
  // three.
  std::int64_t objects = 0;
  std::vector<std::int64_t> sharedParts;  // leaf references that later leaves may use again
  // Writes a reference with its values and returns its id. A part also carries the product
  // attributes, whose numbers come from GenProduct, and adds a mass: a draw of 12345 is stored as
  // 123.45.
  auto writeReference = [&](std::int64_t gate, bool isPart, std::int64_t seq) {
    std::int64_t id = ++objects;
    ok = ok && repository->WriteObject({gate, id, isPart ? partType : productType, {}});
    std::string name = (isPart ? "Part " : "Product ") + std::to_string(seq);
    ok = ok && repository->WriteValue({gate, id, refName, name});
    ok = ok && repository->WriteValue({gate, id, refNumber, std::to_string(random() % 100000)});
    ok = ok && repository->WriteValue({gate, id, refMaturity, maturities[random() % 3]});
    ok = ok && repository->WriteValue({gate, id, refModified, std::to_string(946684800 + random() % 700000000)});
    if (isPart) ok = ok && repository->WriteValue({gate, id, partMass, std::to_string((random() % 100000) / 100.0)});
    return id;
  };
  // Tree order numbering, without recursion.
  std::vector<std::pair<std::uint32_t, std::int64_t>> stack{{0, 0}};
  std::int64_t seq = 0;
  // Each entry holds a position in the shape and the Seq of the parent. A parent gets its number
  // before its children are pushed, so a child's Seq is higher than its parent's.
  while (ok && !stack.empty()) {
    auto [index, parentSeq] = stack.back();
    stack.pop_back();
    const Shape& node = shape[index];
    ZEMPLMRepository::NodeRow row;
    row.Seq = ++seq;
    row.Parent = parentSeq;
    std::string label;
    bool leaf = node.Children.empty();
    // The root stays an occurrence even when it is the only node and therefore a leaf.
    if (index != 0 && leaf && random() % 4 == 0) {
      row.Kind = ZEMPLMRepository::Node_RepOccurrence;
      row.Gate = shapeType;
      row.First = ++objects;
      label = "Shape." + std::to_string(row.Seq);
      ok = ok && repository->WriteObject({shapeType, row.First, shapeType, {}});
      ok = ok && repository->WriteValue({shapeType, row.First, shapeName, label});
      ok = ok && repository->WriteValue({shapeType, row.First, shapeFormat, formats[random() % 3]});
    } else {
      row.Kind = ZEMPLMRepository::Node_Occurrence;
      if (index != 0) {
        row.First = ++objects;
        label = "Instance." + std::to_string(row.Seq);
        ok = ok && repository->WriteObject({0, row.First, instanceType, {}});
        ok = ok && repository->WriteValue({0, row.First, instName, label});
      } else {
        label = "Root";
      }
      // One leaf in three takes an earlier part once there is one, so several nodes can point to
      // the same reference object. The pool stops growing at 64 entries.
      if (leaf && !sharedParts.empty() && random() % 3 == 0) {
        row.Second = sharedParts[random() % sharedParts.size()];
      } else {
        row.Second = writeReference(0, leaf, row.Seq);
        if (leaf && sharedParts.size() < 64) sharedParts.push_back(row.Second);
      }
      // With ExpandedLevels at 2, nodes of depth 0 and 1 that have children are flagged; a
      // negative setting flags every node with children.
      if (!leaf && (s.ExpandedLevels < 0 || node.Depth < s.ExpandedLevels)) row.Flags = ZEMPLMRepository::NodeFlag_Expanded;
    }
    row.Label = label;
    ok = ok && repository->WriteNode(row);
    // Pushed last to first, so that the first child is popped next and the numbers follow tree
    // order.
    for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it) stack.push_back({*it, row.Seq});
  }
  if (!ok) {
    oError = repository->Problem();
    return false;
  }
  return repository->Commit(oError);
}

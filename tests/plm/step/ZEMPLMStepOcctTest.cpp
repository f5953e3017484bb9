// The STEP reader against Open CASCADE: on assemblies written by the library's writer, on
// the library's own samples and on files written by other CAD systems, the reader's tree
// (products, usages, names, part numbers, designators, instance counts) equals the one built
// from the library's entity model.
#include <gtest/gtest.h>

// The host headers come before the library's: its Handle macro would clash with
// ZEMPLMRepository::Handle.
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/step/ZEMPLMStepReader.h"
#include "tests/plm/step/ZEMStepOcctAssembly.h"
#include "tests/support/ZEMTestFixture.h"

// clang-format off

#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_DescriptiveRepresentationItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
// clang-format on

// Open CASCADE keeps process-wide registries (exchange controllers, their editors, driver
// tables, cached geometry) that it never frees. Blocks allocated inside the library's
// toolkits (libTK*.so) are not reported; ours still are, and the fixture counts host objects.
extern "C" const char* __lsan_default_suppressions() { return "leak:/libTK\n"; }

namespace {

using nlohmann::json;

// One node of a structure as both sides see it: the product and the usage that leads to it.
struct Node {
  std::string PartNumber, Name, Description, InstanceId, InstanceName, Designator;
  std::vector<Node> Children;

  // Children in a canonical order, so that the comparison does not depend on the order in
  // which each side lists the usages of an assembly.
  void Sort() {
    for (Node& c : Children) c.Sort();
    std::sort(Children.begin(), Children.end(),
              [](const Node& a, const Node& b) { return a.Key() < b.Key(); });
  }
  std::string Key() const {
    std::string key = InstanceId + "|" + InstanceName + "|" + Designator + "|" + PartNumber + "|" +
                      Name + "|" + Description + "[";
    for (const Node& c : Children) key += c.Key() + ",";
    return key + "]";
  }
  std::size_t Count() const {
    std::size_t n = 1;
    for (const Node& c : Children) n += c.Count();
    return n;
  }
};

std::string Text(const Handle(TCollection_HAsciiString) & s) {
  return s.IsNull() ? "" : s->ToCString();
}

// The tree of the library's entity model: every definition no usage points to is a top.
bool ReferenceTree(const std::string& path, std::vector<Node>& oTops, std::string& oError) {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
    oError = "the library cannot read " + path;
    return false;
  }
  Handle(StepData_StepModel) model = reader.StepModel();
  std::vector<Handle(StepBasic_ProductDefinition)> definitions;
  std::map<const Standard_Transient*, std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)>>
      usages;
  std::set<const Standard_Transient*> used;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    Handle(Standard_Transient) e = model->Value(i);
    if (auto nauo = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(e)) {
      usages[nauo->RelatingProductDefinition().get()].push_back(nauo);
      used.insert(nauo->RelatedProductDefinition().get());
    } else if (auto pd = Handle(StepBasic_ProductDefinition)::DownCast(e)) {
      definitions.push_back(pd);
    }
  }
  std::function<Node(const Handle(StepBasic_ProductDefinition)&)> build =
      [&](const Handle(StepBasic_ProductDefinition) & pd) {
        Node n;
        Handle(StepBasic_Product) product = pd->Formation()->OfProduct();
        n.PartNumber = Text(product->Id());
        n.Name = Text(product->Name());
        n.Description = Text(product->Description());
        for (const auto& nauo : usages[pd.get()]) {
          Node child = build(nauo->RelatedProductDefinition());
          child.InstanceId = Text(nauo->Id());
          child.InstanceName = Text(nauo->Name());
          child.Designator =
              nauo->HasReferenceDesignator() ? Text(nauo->ReferenceDesignator()) : "";
          n.Children.push_back(std::move(child));
        }
        return n;
      };
  for (const auto& pd : definitions)
    if (!used.count(pd.get())) oTops.push_back(build(pd));
  return true;
}

// The tree of the reader's document, with shared objects looked up by their id.
void IndexObjects(const json& node, std::map<std::string, const json*>& objects) {
  const json& ref = node["reference"];
  if (ref.is_object() && ref.contains("id")) objects[ref["id"].get<std::string>()] = &ref;
  // value() would hand out a copy, and the pointers kept must point into the document.
  if (node.contains("children"))
    for (const json& c : node["children"]) IndexObjects(c, objects);
}

Node ReaderNode(const json& node, const std::map<std::string, const json*>& objects) {
  const json* ref = &node["reference"];
  if (ref->is_string()) ref = objects.at(ref->get<std::string>());
  Node n;
  const json& attrs = (*ref)["attrs"];
  n.PartNumber = attrs.value("V_partNumber", "");
  n.Name = attrs.value("V_Name", "");
  n.Description = attrs.value("V_description", "");
  if (node.contains("instance")) {
    const json& i = node["instance"]["attrs"];
    n.InstanceId = i.value("V_instanceId", "");
    n.InstanceName = i.value("V_instanceName", "");
    n.Designator = i.value("V_referenceDesignator", "");
  }
  for (const json& c : node.value("children", json::array()))
    n.Children.push_back(ReaderNode(c, objects));
  return n;
}

class StepAgainstLibrary : public ZEMLeakCheckedTest {
 protected:
  // Reads the file both ways, compares the trees and imports the reader's document.
  void Compare(const std::string& path, std::size_t expectedNodesAtLeast = 1) {
    SCOPED_TRACE(path);
    std::vector<Node> tops;
    std::string problem;
    ASSERT_TRUE(ReferenceTree(path, tops, problem)) << problem;
    ASSERT_FALSE(tops.empty());
    json document;
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMStepReader::ReadFile(QString::fromStdString(path), document, error))
        << error.ToUtf8();
    std::map<std::string, const json*> objects;
    IndexObjects(document["root"], objects);
    Node mine = ReaderNode(document["root"], objects);
    Node theirs;
    if (tops.size() == 1) {
      theirs = tops[0];
    } else {
      // Several tops stand under the file's own root, each by a usage without attributes.
      theirs.Name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
      theirs.Children = tops;
    }
    mine.Sort();
    theirs.Sort();
    EXPECT_EQ(mine.Count(), theirs.Count());
    EXPECT_GE(mine.Count(), expectedNodesAtLeast);
    EXPECT_EQ(mine.Key(), theirs.Key());

    auto repository = ZEMPLMRepositoryFactory::New({}, {}, error);
    ASSERT_TRUE(repository);
    EXPECT_TRUE(ZEMPLMStepReader::ImportToMemory(QString::fromStdString(path), *repository, error))
        << error.ToUtf8();
  }

  void TearDown() override {
    if (!_Dir.empty() && !std::getenv("SU_KEEP_STEP")) std::filesystem::remove_all(_Dir);
    ZEMLeakCheckedTest::TearDown();
  }

  std::string Generate(const char* name, const ZEMStepOcctAssembly::Options& options) {
    _Dir = QDir::tempPath().toStdString() + "/su-step-" + std::to_string(::getpid());
    std::filesystem::create_directories(_Dir);
    std::string path = _Dir + "/" + name;
    std::string error;
    EXPECT_TRUE(ZEMStepOcctAssembly::Write(path, options, error)) << error;
    return path;
  }

  std::string _Dir;  // generated files, removed after the test
};

TEST_F(StepAgainstLibrary, GeneratedAssembliesGiveTheLibrarysTree) {
  struct Case {
    const char* Name;
    ZEMStepOcctAssembly::Options Options;
    std::size_t Nodes;  // at least, from the shape of the generated structure
  };
  const Case cases[] = {
      {"one-part.stp", {1, 1, 4}, 3},
      {"modules.stp", {24, 6, 5}, 24 + 4},
      {"nested.stp", {40, 4, 3}, 40 + 10},
  };
  for (const Case& c : cases) Compare(Generate(c.Name, c.Options), c.Nodes);
}

TEST_F(StepAgainstLibrary, GeneratedAttributesColoursLayersAndMaterialsAreRead) {
  std::string path = Generate("attributes.stp", {12, 4, 4});
  json document;
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMStepReader::ReadFile(QString::fromStdString(path), document, error))
      << error.ToUtf8();
  std::map<std::string, std::string> kinds;
  for (const json& a : document["types"][0]["attributes"]) kinds[a["display"]] = a["kind"];
  EXPECT_EQ(kinds["Supplier"], "string");
  EXPECT_EQ(kinds["Mass"], "real");
  EXPECT_EQ(kinds["Purchased"], "boolean");
  EXPECT_EQ(kinds["Released"], "date");
  EXPECT_EQ(kinds["Colour"], "string");
  EXPECT_EQ(kinds["Layer"], "string");
  EXPECT_EQ(kinds["Material"], "string");
  EXPECT_EQ(kinds["Density"], "real");
  EXPECT_EQ(kinds.count("Steel"), 0u) << "a material's name became an attribute";
  // Every part carries its attributes, its colour and its layer.
  std::map<std::string, const json*> objects;
  IndexObjects(document["root"], objects);
  int parts = 0;
  std::set<std::string> colours, layers, materials;
  for (const auto& [id, object] : objects) {
    if ((*object)["type"] != "Part") continue;
    ++parts;
    const json& attrs = (*object)["attrs"];
    EXPECT_TRUE(attrs.contains("U_Supplier")) << attrs.dump();
    EXPECT_TRUE(attrs.contains("U_Released")) << attrs.dump();
    ASSERT_TRUE(attrs.contains("V_colour")) << attrs.dump();
    ASSERT_TRUE(attrs.contains("V_layer")) << attrs.dump();
    colours.insert(attrs["V_colour"].get<std::string>());
    layers.insert(attrs["V_layer"].get<std::string>());
    ASSERT_TRUE(attrs.contains("V_material")) << attrs.dump();
    materials.insert(attrs["V_material"].get<std::string>());
  }
  EXPECT_EQ(parts, 12);
  EXPECT_EQ(colours.size(), 4u);
  EXPECT_EQ(layers, (std::set<std::string>{"Layer 0", "Layer 1", "Layer 2"}));
  EXPECT_EQ(materials, (std::set<std::string>{"Steel", "Aluminium"}));
}

// Instance id -> the user attributes of that usage, as "name=value" texts.
using UsageAttributes = std::map<std::string, std::set<std::string>>;

// The descriptive items of the properties of each usage in the library's entity model.
UsageAttributes LibraryUsageAttributes(const std::string& path) {
  UsageAttributes out;
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return out;
  Handle(StepData_StepModel) model = reader.StepModel();
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    auto pdr = Handle(StepRepr_PropertyDefinitionRepresentation)::DownCast(model->Value(i));
    if (!pdr) continue;
    Handle(StepRepr_PropertyDefinition) property = pdr->Definition().PropertyDefinition();
    if (!property) continue;
    auto nauo = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(
        property->Definition().ProductDefinitionRelationship());
    if (!nauo || !pdr->UsedRepresentation()) continue;
    const auto& items = pdr->UsedRepresentation()->Items();
    for (Standard_Integer k = 1; items && k <= items->Length(); ++k)
      if (auto dri = Handle(StepRepr_DescriptiveRepresentationItem)::DownCast(items->Value(k)))
        out[Text(nauo->Id())].insert(Text(dri->Name()) + "=" + Text(dri->Description()));
  }
  return out;
}

// The user attributes of each component in the reader's tree; a usage met twice (inside a
// sub-assembly used twice) must carry the same ones each time.
void ReaderUsageAttributes(const json& node, UsageAttributes& out) {
  if (node.contains("instance")) {
    const json& attrs = node["instance"]["attrs"];
    std::set<std::string> own;
    for (const auto& [id, value] : attrs.items())
      if (id.rfind("U_", 0) == 0) own.insert(id.substr(2) + "=" + value.get<std::string>());
    std::string instance = attrs.value("V_instanceId", "");
    if (!own.empty()) {
      auto [it, added] = out.emplace(instance, own);
      EXPECT_TRUE(added || it->second == own) << instance;
    }
  }
  for (const json& c : node.value("children", json::array())) ReaderUsageAttributes(c, out);
}

TEST_F(StepAgainstLibrary, GeneratedUsageAttributesEqualTheLibrarysModel) {
  ZEMStepOcctAssembly::Options options{12, 4, 4};
  options.UsageAttributes = true;
  std::string path = Generate("usage-attributes.stp", options);
  UsageAttributes theirs = LibraryUsageAttributes(path);
  ASSERT_FALSE(theirs.empty()) << "the writer wrote no attributes of usages";
  json document;
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMStepReader::ReadFile(QString::fromStdString(path), document, error))
      << error.ToUtf8();
  UsageAttributes mine;
  ReaderUsageAttributes(document["root"], mine);
  EXPECT_EQ(mine, theirs);
  std::map<std::string, std::string> kinds;
  for (const json& t : document["types"])
    if (t["name"] == "Component")
      for (const json& a : t["attributes"]) kinds[a["display"]] = a["kind"];
  EXPECT_EQ(kinds["Position"], "string");
  EXPECT_EQ(kinds["Torque"], "real");
  EXPECT_EQ(kinds["Shims"], "integer");
  auto repository = ZEMPLMRepositoryFactory::New({}, {}, error);
  ASSERT_TRUE(repository) << error.ToUtf8();
  EXPECT_TRUE(ZEMPLMStepReader::ImportToMemory(QString::fromStdString(path), *repository, error))
      << error.ToUtf8();
}

// Colours the writer puts on every face of a part, or on a part where it is placed.
TEST_F(StepAgainstLibrary, GeneratedFaceAndPlacedColoursAreRead) {
  ZEMStepOcctAssembly::Options options{12, 4, 4};
  options.FaceAndPlacedColours = true;
  std::string path = Generate("face-colours.stp", options);
  json document;
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMStepReader::ReadFile(QString::fromStdString(path), document, error))
      << error.ToUtf8();
  std::map<std::string, const json*> objects;
  IndexObjects(document["root"], objects);
  std::set<std::string> partColours;
  for (const auto& [id, object] : objects) {
    if ((*object)["type"] != "Part") continue;
    const json& attrs = (*object)["attrs"];
    ASSERT_TRUE(attrs.contains("V_colour")) << attrs.dump();
    partColours.insert(attrs["V_colour"].get<std::string>());
  }
  // Parts 3, 7 and 11 are yellow face by face; none takes the colour of a placement.
  EXPECT_EQ(partColours, (std::set<std::string>{"red", "green", "blue", "yellow"}));
  std::set<std::string> placed;  // the usages met, some of them more than once
  int plain = 0;
  std::function<void(const json&)> walk = [&](const json& node) {
    if (node.contains("instance")) {
      const json& attrs = node["instance"]["attrs"];
      std::string name = attrs.value("V_instanceName", "");
      bool second = name.size() > 2 && name.compare(name.size() - 2, 2, "/2") == 0;
      EXPECT_EQ(attrs.value("V_colour", ""), second ? "magenta" : "") << name;
      if (second)
        placed.insert(name);
      else
        ++plain;
    }
    for (const json& c : node.value("children", json::array())) walk(c);
  };
  walk(document["root"]);
  EXPECT_EQ(placed.size(), 4u);  // parts 0, 3, 6 and 9 are used twice
  EXPECT_GT(plain, 0);
}

TEST_F(StepAgainstLibrary, FilesOfOtherSystemsGiveTheLibrarysTree) {
  std::filesystem::path dir = SU_SHARED_TESTDATA "/step";
  if (!std::filesystem::exists(dir))
    GTEST_SKIP() << "no files of other systems at " << dir
                 << " (they are not copied into the repository)";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".stp" && ext != ".step" && ext != ".STP" && ext != ".STEP") continue;
    Compare(entry.path().string(), 2);
    ++files;
  }
  if (files == 0) GTEST_SKIP() << "no STEP file in " << dir;
}

TEST_F(StepAgainstLibrary, LibrarySamplesGiveTheLibrarysTree) {
  std::filesystem::path dir = "/usr/share/opencascade/data/step";
  if (!std::filesystem::exists(dir))
    GTEST_SKIP() << "the library's samples are not installed (Debian package occt-misc)";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".step" && entry.path().extension() != ".stp") continue;
    Compare(entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace

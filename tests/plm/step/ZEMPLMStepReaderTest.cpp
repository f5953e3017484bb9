// The STEP reader's mapping on a small hand-written file, and its messages for damaged and
// truncated files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/step/ZEMPLMStepReader.h"
#include "host/plm/step/ZEMStepFile.h"
#include "host/sys/ZEMProgress.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using nlohmann::json;

// A bicycle: a wheel used twice (its usages named only by their descriptions), spokes used
// twice in the wheel under one name, a frame with a non-ASCII name, a colour and a layer;
// user attributes of each kind, a measure with its unit, dates and an approval.
const char* kBike = R"(ISO-10303-21;
HEADER;
/* written by hand */
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('bike.stp','2024-03-05T14:30:00',(''),(''),'','','');
FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));
ENDSEC;
DATA;
#1=APPLICATION_CONTEXT('automotive design');
#2=PRODUCT_CONTEXT('',#1,'mechanical');
#3=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');
#10=PRODUCT('B-1','Bike','Road bike',(#2));
#11=PRODUCT_DEFINITION_FORMATION('A','',#10);
#12=PRODUCT_DEFINITION('design','',#11,#3);
#20=PRODUCT('W-7','Wheel','',(#2));
#21=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('A','',#20,.MADE.);
#22=PRODUCT_DEFINITION('design','',#21,#3);
#30=PRODUCT('S-2','Spoke','',(#2));
#31=PRODUCT_DEFINITION_FORMATION('A','',#30);
#32=PRODUCT_DEFINITION('design','',#31,#3);
#40=PRODUCT('F-9','Cadre l\X\E9ger \X2\8F66\X0\','',(#2));
#41=PRODUCT_DEFINITION_FORMATION('A','',#40);
#42=PRODUCT_DEFINITION('design','',#41,#3);
#50=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u1','','Front wheel',#12,#22,$);
#51=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u2','Next assembly relationship','Rear wheel',#12,
  #22,$);
#52=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u3','Spoke','',#22,#32,'S1');
#53=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u4','Spoke','',#22,#32,'S2');
#54=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u5','','',#12,#42,'FR');
/* user attributes of the spoke */
#60=PROPERTY_DEFINITION('user defined attribute','',#32);
#61=PROPERTY_DEFINITION_REPRESENTATION(#60,#62);
#62=REPRESENTATION('',(#63,#64,#65,#66,#67),#68);
#63=DESCRIPTIVE_REPRESENTATION_ITEM('Supplier','Sapim');
#64=MEASURE_REPRESENTATION_ITEM('Weight',MASS_MEASURE(4.5),#69);
#65=VALUE_REPRESENTATION_ITEM('Count',COUNT_MEASURE(32.));
#66=DESCRIPTIVE_REPRESENTATION_ITEM('Checked','2024-01-15');
#67=DESCRIPTIVE_REPRESENTATION_ITEM('Stock','yes');
#68=REPRESENTATION_CONTEXT('','');
#69=(MASS_UNIT() NAMED_UNIT(*) SI_UNIT($,.GRAM.));
/* the same attributes of the frame, by the property's name, and a complex measure */
#70=PROPERTY_DEFINITION('Supplier','',#41);
#71=PROPERTY_DEFINITION_REPRESENTATION(#70,#72);
#72=REPRESENTATION('',(#73,#74,#76),#68);
#73=DESCRIPTIVE_REPRESENTATION_ITEM('','Columbus');
#74=(MEASURE_REPRESENTATION_ITEM() MEASURE_WITH_UNIT(MASS_MEASURE(1.5E3),#69)
  REPRESENTATION_ITEM('Weight'));
#76=DESCRIPTIVE_REPRESENTATION_ITEM('Stock','no');
/* validation properties are not user attributes */
#77=PROPERTY_DEFINITION('geometric validation property','volume',#42);
#78=PROPERTY_DEFINITION_REPRESENTATION(#77,#79);
#79=REPRESENTATION('volume',(#80),#68);
#80=DESCRIPTIVE_REPRESENTATION_ITEM('volume','12');
/* dates and approval of the bike */
#90=APPLIED_DATE_AND_TIME_ASSIGNMENT(#91,#95,(#12));
#91=DATE_AND_TIME(#92,#93);
#92=CALENDAR_DATE(2024,5,3);
#93=LOCAL_TIME(14,30,0.,#94);
#94=COORDINATED_UNIVERSAL_TIME_OFFSET(1,$,.AHEAD.);
#95=DATE_TIME_ROLE('creation_date');
#96=APPROVAL_STATUS('approved');
#97=APPROVAL(#96,'');
#98=CC_DESIGN_APPROVAL(#97,(#11));
#99=APPROVAL_DATE_TIME(#100,#97);
#100=DATE_AND_TIME(#101,#102);
#101=CALENDAR_DATE(2024,1,6);
#102=LOCAL_TIME(9,0,0.,#103);
#103=COORDINATED_UNIVERSAL_TIME_OFFSET(0,$,.EXACT.);
/* the frame's shape, colour and layer */
#110=PRODUCT_DEFINITION_SHAPE('','',#42);
#111=SHAPE_DEFINITION_REPRESENTATION(#110,#112);
#112=SHAPE_REPRESENTATION('',(#113),#68);
#113=AXIS2_PLACEMENT_3D('',#114,$,$);
#114=CARTESIAN_POINT('',(0.,0.,0.));
#115=SHAPE_REPRESENTATION_RELATIONSHIP('','',#112,#116);
#116=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#117),#68);
#117=MANIFOLD_SOLID_BREP('',#118);
#118=CLOSED_SHELL('',());
#120=STYLED_ITEM('',(#121),#117);
#121=PRESENTATION_STYLE_ASSIGNMENT((#122));
#122=SURFACE_STYLE_USAGE(.BOTH.,#123);
#123=SURFACE_SIDE_STYLE('',(#124));
#124=SURFACE_STYLE_FILL_AREA(#125);
#125=FILL_AREA_STYLE('',(#126));
#126=FILL_AREA_STYLE_COLOUR('',#127);
#127=COLOUR_RGB('',1.,0.5,0.);
#130=PRESENTATION_LAYER_ASSIGNMENT('Frames','',(#117));
ENDSEC;
END-ISO-10303-21;
)";

// Looks at the attributes of the first type alone, which the tree test below expects to be the
// abstract one. An attribute that is not there gives a null value, so that a test can also assert
// its absence with is_null(). The result refers into the caller's document, which must stay alive.
const json& Attr(const json& types, const std::string& display) {
  for (const json& a : types[0]["attributes"])
    if (a["display"] == display) return a;
  static const json none;
  return none;
}

// Both helpers hand text straight to the reader, so the tests that use them need no file on disk.
// Read is for text that must map, Problem for text whose refusal is the point.
class StepMapping : public ZEMLeakCheckedTest {
 protected:
  // A failed read is recorded with the reader's message but does not stop the test: ASSERT_TRUE
  // cannot be used in a function that returns a value. The name given here comes back as the
  // document's name.
  static json Read(const std::string& text, const char* name = "bike.stp") {
    json document;
    ZEMUnicodeString error;
    EXPECT_TRUE(ZEMPLMStepReader::ReadText(text, name, document, error)) << error.ToUtf8();
    return document;
  }
  // Returns the reader's message, or "(read)" if the text was accepted. A damaged text that gets
  // through therefore shows up as a plain mismatch, and a test can also ask for success by
  // comparing with "(read)".
  static std::string Problem(const std::string& text) {
    json document;
    ZEMUnicodeString error;
    if (ZEMPLMStepReader::ReadText(text, "case.stp", document, error)) return "(read)";
    return error.ToUtf8();
  }
};

TEST_F(StepMapping, TreeLabelsAndTypes) {
  json d = Read(kBike);
  EXPECT_EQ(d["document"], "bike.stp");
  const json& root = d["root"];
  EXPECT_EQ(root["label"], "Bike");
  // No usage places the bike in anything, so its node has a reference but no instance.
  EXPECT_FALSE(root.contains("instance"));
  EXPECT_EQ(root["reference"]["type"], "Assembly");
  std::vector<std::string> labels;
  // The children are compared in the order of their usages in the file: #50, #51, #54.
  for (const json& c : root["children"]) labels.push_back(c["label"]);
  // An empty or generic usage name gives way to the description, then to the product's name.
  EXPECT_EQ(labels, (std::vector<std::string>{"Front wheel", "Rear wheel",
                                              "Cadre l\xc3\xa9ger \xe8\xbd\xa6"}));
  // The wheel has the spokes' usages #52 and #53 below it, which makes it an Assembly; the spoke
  // has none and is a Part. The usage itself, #50, is the instance of type Component.
  const json& front = root["children"][0];
  EXPECT_EQ(front["reference"]["type"], "Assembly");
  EXPECT_EQ(front["instance"]["type"], "Component");
  // Both usages are named 'Spoke' within one wheel, so their labels are numbered to tell them
  // apart.
  std::vector<std::string> spokes;
  for (const json& c : front["children"]) spokes.push_back(c["label"]);
  EXPECT_EQ(spokes, (std::vector<std::string>{"Spoke.1", "Spoke.2"}));
  // The wheel is one object, written once and named by its id after.
  const json& rear = root["children"][1];
  // Here the reference is a plain string, the id from the front wheel's reference object. Code
  // that walks the tree has to handle both forms.
  EXPECT_EQ(rear["reference"], front["reference"]["id"]);
  // The children are written again under the second usage, although the wheel's own object is not.
  EXPECT_EQ(rear["children"].size(), 2u);
  EXPECT_EQ(front["children"][0]["reference"]["type"], "Part");
  // The second spoke comes from #53. Its V_instanceName keeps the name as the file has it, without
  // the number that the label "Spoke.2" carries.
  const json& spoke = front["children"][1]["instance"]["attrs"];
  EXPECT_EQ(spoke["V_instanceId"], "u4");
  EXPECT_EQ(spoke["V_instanceName"], "Spoke");
  EXPECT_EQ(spoke["V_referenceDesignator"], "S2");
  const json& bike = root["reference"]["attrs"];
  EXPECT_EQ(bike["V_partNumber"], "B-1");
  EXPECT_EQ(bike["V_Name"], "Bike");
  EXPECT_EQ(bike["V_description"], "Road bike");

  // Comparing whole maps also fails on a type too many. A type without a "super" would appear with
  // an empty string instead of throwing.
  std::map<std::string, std::string> types;
  for (const json& t : d["types"]) types[t["name"]] = t.value("super", "");
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"Product", "PLMCoreReference"},
                                                       {"Assembly", "Product"},
                                                       {"Part", "Product"},
                                                       {"Component", "PLMCoreInstance"}}));
  // The position matters as well as the flag: Attr searches types[0] for the attributes of
  // products.
  EXPECT_TRUE(d["types"][0]["abstract"].get<bool>());
}

// The file declares no kinds, so they follow from the values: 4.5 and 1.5E3 make a real,
// COUNT_MEASURE(32.) an integer, '2024-01-15' a date, and 'yes' with 'no' a boolean. Spoke and
// frame share these attributes, so a kind has to fit the values of both.
TEST_F(StepMapping, UserAttributesTakeTheirKindFromTheirValues) {
  json d = Read(kBike);
  const json& types = d["types"];
  EXPECT_EQ(Attr(types, "Supplier")["kind"], "string");
  // The unit is part of the attribute's name: #69 is a gram without a prefix, hence "(g)".
  EXPECT_EQ(Attr(types, "Weight (g)")["kind"], "real");
  EXPECT_EQ(Attr(types, "Count")["kind"], "integer");
  EXPECT_EQ(Attr(types, "Checked")["kind"], "date");
  EXPECT_EQ(Attr(types, "Stock")["kind"], "boolean");
  // The representation below #77 has the same form as the user attributes. What sets it apart is
  // the property's name, 'geometric validation property'.
  EXPECT_TRUE(Attr(types, "volume").is_null()) << "a validation property became an attribute";
  // Taken from the first spoke of the first wheel, because a later use of the same part has just
  // an id string here and no "attrs" to look into.
  const json& spoke = d["root"]["children"][0]["children"][0]["reference"]["attrs"];
  EXPECT_EQ(spoke["U_Supplier"], "Sapim");
  EXPECT_EQ(spoke["U_Weight (g)"], "4.5");
  // Values are strings whatever their kind. The file's "32." loses its point, as the kind is
  // integer.
  EXPECT_EQ(spoke["U_Count"], "32");
  // 2024-01-15 at midnight UTC, in seconds since 1970. A date given without a time is not shifted
  // by the local zone.
  EXPECT_EQ(spoke["U_Checked"], "1705276800");
  EXPECT_EQ(spoke["U_Stock"], "true");
  // The frame's property #70 hangs on the formation #41 and not on the definition #42, yet its
  // values end up on the same product.
  const json& frame = d["root"]["children"][2]["reference"]["attrs"];
  EXPECT_EQ(frame["U_Supplier"], "Columbus") << "a nameless item takes the property's name";
  // In the complex instance #74 the name 'Weight' stands in one part and the value and unit in
  // another. They have to be joined to give the same attribute as the spoke's simple form; 1.5E3
  // is written out as 1500.
  EXPECT_EQ(frame["U_Weight (g)"], "1500");
  EXPECT_EQ(frame["U_Stock"], "false");
}

TEST_F(StepMapping, DatesApprovalsColoursAndLayers) {
  // West of UTC, so that a date read in the wrong zone shows.
  ZEMScopedEnv zone;
  // Has to be set before the text is read, since the dates are turned into seconds during the
  // read.
  zone.Set("TZ", "America/New_York");
  json d = Read(kBike);
  const json& types = d["types"];
  // The display name is made from the role in #95, 'creation_date'.
  EXPECT_EQ(Attr(types, "Creation date")["kind"], "date");
  EXPECT_EQ(Attr(types, "Approval date")["kind"], "date");
  EXPECT_EQ(Attr(types, "Colour")["kind"], "string");
  const json& bike = d["root"]["reference"]["attrs"];
  // 14:30 one hour ahead of UTC on 5 March 2024
  EXPECT_EQ(bike["D_Creation date"], "1709645400");
  // The approval is assigned to the formation #11 through #98, and both its status and its date
  // are found on the bike's reference.
  EXPECT_EQ(bike["V_approvalStatus"], "approved");
  // 09:00 UTC on 1 June 2024 (a calendar date gives year, day, month)
  EXPECT_EQ(bike["D_Approval date"], "1717232400");
  // A time without a zone is the local clock's: 09:00 in New York, 4 h behind UTC in June.
  std::string local = kBike;
  const std::string zoned = "#102=LOCAL_TIME(9,0,0.,#103);";
  // If the sample's line #102 is reworded, the test stops here instead of passing an invalid
  // position to replace().
  ASSERT_NE(local.find(zoned), std::string::npos);
  local.replace(local.find(zoned), zoned.size(), "#102=LOCAL_TIME(9,0,0.,$);");
  // 14400 seconds, the 4 hours, more than the value for UTC above. Everything else in the text is
  // the same, so the difference comes from the missing zone alone.
  EXPECT_EQ(Read(local)["root"]["reference"]["attrs"]["D_Approval date"], "1717246800");
  const json& frame = d["root"]["children"][2]["reference"]["attrs"];
  // The components 1, 0.5 and 0 are scaled to 0..255: 0.5 gives 127.5, rounded up to 128, which is
  // 80 in hexadecimal. The style is on the solid #117, which is reached from the definition #42 by
  // way of #110, #111, #112 and the relationship #115 to #116.
  EXPECT_EQ(frame["V_colour"], "#FF8000");
  EXPECT_EQ(frame["V_layer"], "Frames");
  // The colour of a component does not spread to the assembly that holds it.
  EXPECT_FALSE(bike.contains("V_colour"));
}

// The hand-written files beside this test, one for each part of the mapping they show.
std::string StepFile(const char* name) { return std::string(SU_STEP_FILES "/") + name; }

// The counterpart of Read for a file on disk. It too carries on after a failure, so several
// callers check for "root" before they index into the result.
json ReadStepFile(const char* name) {
  json document;
  ZEMUnicodeString error;
  EXPECT_TRUE(ZEMPLMStepReader::ReadFile(QString::fromStdString(StepFile(name)), document, error))
      << error.ToUtf8();
  return document;
}

// Finds a type by its name and not by its position, so it also reaches "Component". The result
// refers into the given document, or to a shared null value if there is no such type.
const json& TypeNamed(const json& document, const std::string& name) {
  for (const json& t : document["types"])
    if (t["name"] == name) return t;
  static const json none;
  return none;
}

// The kinds of a type's attributes by display name.
std::map<std::string, std::string> KindsOf(const json& type) {
  std::map<std::string, std::string> kinds;
  // A type without attributes gives an empty map. The type itself has to exist, because value()
  // throws on the null that TypeNamed returns for an unknown name.
  for (const json& a : type.value("attributes", json::array())) kinds[a["display"]] = a["kind"];
  return kinds;
}

// Reads the file a second time, now into a fresh in-memory repository, to show that a repository
// accepts the types and values the other checks have seen as JSON. A failed ASSERT leaves this
// helper but not the test that called it.
void ExpectImports(const char* name) {
  ZEMUnicodeString error;
  auto repository = ZEMPLMRepositoryFactory::New({}, {}, error);
  ASSERT_TRUE(repository) << error.ToUtf8();
  EXPECT_TRUE(ZEMPLMStepReader::ImportToMemory(QString::fromStdString(StepFile(name)), *repository,
                                               error))
      << name << ": " << error.ToUtf8();
}

// The first three attributes stand for the usage's own fields, the rest for the properties
// attached to the usages. They are gathered in one Component type, which both usages share.
TEST_F(StepMapping, PropertiesOfUsagesAreAttributesOfTheirComponents) {
  json d = ReadStepFile("usages.stp");
  EXPECT_EQ(KindsOf(TypeNamed(d, "Component")),
            (std::map<std::string, std::string>{{"Instance id", "string"},
                                                {"Instance name", "string"},
                                                {"Reference designator", "string"},
                                                {"Note", "string"},
                                                {"Offset (mm)", "real"},
                                                {"Shims", "integer"},
                                                {"Fitted", "date"},
                                                {"Greased", "boolean"}}));
  // The part keeps its own attribute, and only that one.
  std::map<std::string, std::string> product = KindsOf(TypeNamed(d, "Product"));
  // "Note" exists both on the part and on the usages. The two stay separate attributes of Product
  // and Component, and the values at the end of the test differ accordingly.
  EXPECT_EQ(product.count("Note"), 1u);
  EXPECT_EQ(product.count("Offset (mm)"), 0u);
  const json& children = d["root"]["children"];
  // The loop below indexes two children, so a different number has to stop the test first.
  ASSERT_EQ(children.size(), 2u);
  // The values are strings in the reader's form. For "Fitted", 1709164800 is 29 February 2024 at
  // midnight UTC and 1709251200 is one day (86400 s) later, so the pair also crosses a leap day.
  struct Case {
    const char* Label;
    std::map<std::string, std::string> Attrs;
  } cases[] = {
      {"Input shaft",
       {{"V_instanceId", "i1"},
        {"V_instanceName", "Input shaft"},
        {"V_referenceDesignator", "S1"},
        {"U_Note", "press fit"},
        {"U_Offset (mm)", "12.5"},
        {"U_Shims", "2"},
        {"U_Fitted", "1709164800"},
        {"U_Greased", "true"}}},
      {"Output shaft",
       {{"V_instanceId", "i2"},
        {"V_instanceName", "Output shaft"},
        {"V_referenceDesignator", "S2"},
        {"U_Note", "keyed"},
        {"U_Offset (mm)", "40"},
        {"U_Shims", "0"},
        {"U_Fitted", "1709251200"},
        {"U_Greased", "false"}}},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(children[i]["label"], cases[i].Label);
    using Attrs = std::map<std::string, std::string>;
    // Compares the complete set, so an attribute left over from the other shaft fails as surely as
    // a missing one. The conversion throws if a value is not a string.
    EXPECT_EQ(children[i]["instance"]["attrs"].get<Attrs>(), cases[i].Attrs);
  }
  const json& shaft = children[0]["reference"]["attrs"];
  // The part's own note, not the "press fit" of the usage that places it.
  EXPECT_EQ(shaft["U_Note"], "hardened");
  ExpectImports("usages.stp");
}

// A usage's quantity is an attribute of its component, in the usage's own form or with a
// next assembly usage; a count without its unit, another measure with it.
TEST_F(StepMapping, QuantitiesOfUsagesAreAttributesOfTheirComponents) {
  // "Quantity" and "Quantity (m)" are two attributes, because the unit belongs to the name. That
  // lets the first stay an integer while the second is a real.
  json d = ReadStepFile("quantities.stp");
  EXPECT_EQ(KindsOf(TypeNamed(d, "Component")),
            (std::map<std::string, std::string>{{"Instance id", "string"},
                                                {"Instance name", "string"},
                                                {"Reference designator", "string"},
                                                {"Quantity", "integer"},
                                                {"Quantity (m)", "real"}}));
  using Attrs = std::map<std::string, std::string>;
  // A field the usage does not give is left out, not written as an empty string: just the first
  // row has a designator, and the last has no quantity at all. The V_ prefix keeps quantities
  // apart from user attributes, which have U_.
  const Attrs expected[] = {
      {{"V_instanceId", "q1"},
       {"V_instanceName", "Screws"},
       {"V_referenceDesignator", "S1"},
       {"V_quantity", "12"}},
      {{"V_instanceId", "q2"}, {"V_instanceName", "Hose"}, {"V_quantity (m)", "2.5"}},
      {{"V_instanceId", "q3"}, {"V_instanceName", "More screws"}, {"V_quantity", "4"}},
      {{"V_instanceId", "q4"}, {"V_instanceName", "Door"}},
  };
  const json& children = d["root"]["children"];
  // Guards the indexing below; the rows must stand in the order of the usages in the file.
  ASSERT_EQ(children.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(children[i]["instance"]["attrs"].get<Attrs>(), expected[i]) << i;
  ExpectImports("quantities.stp");
}

// The tree as one line a node, depth-first: indent, label, type, part number, instance id
// and designator; an object written before is looked up by its id.
void Outline(const json& node, int depth, std::map<std::string, json>& objects,
             std::vector<std::string>& oLines) {
  // A copy, since a string reference is replaced by the stored object. The lookup works because
  // the walk goes in document order: the full object has to come before the first use of its id.
  json ref = node["reference"];
  if (ref.is_string())
    ref = objects[ref.get<std::string>()];
  else if (ref.contains("id"))
    objects[ref["id"].get<std::string>()] = ref;
  // The root has no instance. An empty object lets the lookups below fall back to blanks.
  json instance = node.contains("instance") ? node["instance"]["attrs"] : json::object();
  // Missing fields become empty but their separators stay, so the root's line ends in "|" and two
  // spaces, and one with an id but no designator ends in a space. The expected lines have to keep
  // these trailing spaces.
  oLines.push_back(
      std::string(static_cast<std::size_t>(depth) * 2, ' ') + node["label"].get<std::string>() +
      " | " + ref.value("type", "") + " " + ref["attrs"].value("V_partNumber", "") + " | " +
      instance.value("V_instanceId", "") + " " + instance.value("V_referenceDesignator", ""));
  for (const json& c : node.value("children", json::array()))
    Outline(c, depth + 1, objects, oLines);
}

// Starts with an empty table of objects, so ids from one document are never looked up in another.
std::vector<std::string> Outline(const json& document) {
  std::map<std::string, json> objects;
  std::vector<std::string> lines;
  Outline(document["root"], 0, objects, lines);
  return lines;
}

// The motor is used twice as one part, M-3. The second line can show its type and number only if
// the id refers back to the object written with the first.
TEST_F(StepMapping, ComplexFormsAndSubtypesAreReadAsWhatTheyAre) {
  json d = ReadStepFile("complex.stp");
  ASSERT_TRUE(d.contains("root"));
  EXPECT_EQ(Outline(d),
            (std::vector<std::string>{"Robot | Assembly R-1 |  ", "  Arm | Assembly A-2 | n1 A1",
                                      "    Motor left | Part M-3 | n2 ",
                                      "    Motor right | Part M-3 | n3 M2"}));
  EXPECT_EQ(d["root"]["reference"]["attrs"]["U_Supplier"], "Kuka");
  // A property of the usage, found on the instance, whereas the robot's supplier above is on the
  // reference.
  EXPECT_EQ(d["root"]["children"][0]["instance"]["attrs"]["U_Torque"], "85");
  ExpectImports("complex.stp");
}

TEST_F(StepMapping, ColoursOfFacesAndOfPlacedComponents) {
  json d = ReadStepFile("colours.stp");
  ASSERT_TRUE(d.contains("root"));
  std::map<std::string, json> objects;
  // The product's colour and the component's are read from different places, the reference and the
  // instance, so one part can be white and still be placed in green or blue. An expected colour is
  // either a name or #RRGGBB.
  struct Case {
    const char* Label;
    const char* Product;    // the product's colour, "" for none
    const char* Component;  // the component's
  } cases[] = {
      {"shade", "yellow", ""},       // every face yellow
      {"base", "", ""},              // faces of two colours
      {"bulb-1", "white", "green"},  // its own colour before its faces'; placed green
      {"bulb-2", "white", "#0000FF"},
      {"bulb-3", "white", ""},  // a colour of an occurrence deeper down is no component's
      {"stand", "", ""},        // one face of two
  };
  const json& children = d["root"]["children"];
  ASSERT_EQ(children.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json& node = children[i];
    // The same lookup as in Outline: a part used again has just its id here, and its colour must
    // come from the object kept at its first use.
    json ref = node["reference"];
    if (ref.is_string())
      ref = objects[ref.get<std::string>()];
    else
      objects[ref["id"].get<std::string>()] = ref;
    EXPECT_EQ(node["label"], cases[i].Label);
    // The default "" makes a colour that is absent compare equal to the table's "none".
    EXPECT_EQ(ref["attrs"].value("V_colour", ""), cases[i].Product) << cases[i].Label;
    EXPECT_EQ(node["instance"]["attrs"].value("V_colour", ""), cases[i].Component)
        << cases[i].Label;
  }
  // The map is a temporary, so a missing "Colour" reads as an empty kind and fails the comparison
  // without throwing.
  EXPECT_EQ(KindsOf(TypeNamed(d, "Component"))["Colour"], "string");
  ExpectImports("colours.stp");
}

// Two things are checked together: the outline shows that the documents left no nodes behind, and
// the V_documents values show that their names were not lost with them.
TEST_F(StepMapping, DocumentsAreAttributesOfTheirProductsNotNodes) {
  json d = ReadStepFile("documents.stp");
  ASSERT_TRUE(d.contains("root"));
  // A document product, of its category or its context, is no node, placed or not.
  EXPECT_EQ(Outline(d),
            (std::vector<std::string>{"Pump | Assembly P-1 |  ", "  impeller | Part I-2 | 1 "}));
  EXPECT_EQ(KindsOf(TypeNamed(d, "Product"))["Documents"], "string");
  // Product refers into d and copies nothing, so d must not change while the table is in use.
  // Several documents of one product are joined by ';' in a single string.
  struct Case {
    const json& Product;
    const char* Documents;
  } cases[] = {
      // placed in the pump; assigned, by the name of the product it stands for
      {d["root"]["reference"], "Drawing 7;Pump manual"},
      // associated with the definition; a file assigned to the formation, by its id
      {d["root"]["children"][0]["reference"], "Datasheet;impeller.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Product["attrs"].value("V_documents", ""), c.Documents) << c.Product.dump();
  ExpectImports("documents.stp");
}

// The outline covers three ways to name a definition: directly, through an anchor, and through a
// resource outside the file. The motor has no product data here, hence the blank part number in
// its line.
TEST_F(StepMapping, ThirdEditionSectionsAreRead) {
  json d = ReadStepFile("edition3.stp");
  ASSERT_TRUE(d.contains("root"));
  // The wheel by a reference to its anchor, over two data sections; the motor in another
  // file, a part known by its resource.
  EXPECT_EQ(Outline(d), (std::vector<std::string>{
                            "Cart | Assembly C-1 |  ", "  Left wheel | Part W-2 | w1 ",
                            "  Right wheel | Part W-2 | w2 ", "  Motor | Part  | m1 M1"}));
  const json& cart = d["root"]["reference"]["attrs"];
  EXPECT_EQ(cart["U_Colour code"], "RAL 3020");
  const json& motor = d["root"]["children"][2]["reference"]["attrs"];
  // With no product to take a name from, the resource itself serves as the name.
  EXPECT_EQ(motor["V_Name"], "http://example.com/motor.stp#motor");
  ExpectImports("edition3.stp");
}

// The cases are made by editing the good file that the previous test reads, so that each has one
// known fault and the message can be compared exactly.
TEST_F(StepMapping, DamagedThirdEditionSectionsAreRefused) {
  QFile file(QString::fromStdString(StepFile("edition3.stp")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  // Changes the first occurrence. If the text to change is gone from the file, this is reported by
  // name and the text comes back whole, so the case then fails with "(read)" too.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // Keeps what stands before the first occurrence. If there is none, substr takes the whole text
  // and the case fails because it reads.
  auto cut = [&](const std::string& at) { return text.substr(0, text.find(at)); };
  struct Case {
    std::string Text;
    const char* Problem;
  } cases[] = {
      {replaced("#500 = <#wheel>;", "#500 = <#wheels>;"),
       "case.stp:17: #500: no anchor <wheels> in this file"},
      {replaced("<wheel> = #22;", "<wheel> = #23;"),
       "case.stp:17: #500: the anchor <wheel> names #23, which is not defined"},
      {replaced("#600 = <http", "#12 = <http"),
       "case.stp:18: #12 is both defined here and referred to elsewhere"},
      {replaced("#600 = <http://example.com/motor.stp#motor>;", "#600 = 5;"),
       "case.stp:18: a resource '<...>' expected, found an integer"},
      {replaced("#600 = <http", "#600 = <ht tp"), "case.stp:18: resource not closed by '>'"},
      {replaced("<picture> = <cart.jpg>;", "<picture> = <cart.jpg;"),
       "case.stp:12: resource not closed by '>'"},
      {replaced("<unit> = #INCH;", "#INCH;"),
       "case.stp:13: an anchor name '<...>' or 'ENDSEC' expected, found a constant's name"},
      {replaced("<weights> = (1.5, 2.5, 3.);", "<weights> = (1.5, 2.5, 3.;"),
       "case.stp:11: ')' missing before ';'"},
      {cut("2.5, 3.);"), "case.stp:11: the file ends inside the anchor section (truncated file?)"},
      {cut("#600 ="), "case.stp:18: the file ends inside the reference section (truncated file?)"},
      {cut("DQEHAa"), "case.stp:46: the file ends inside a signature section (truncated file?)"},
  };
  // All cases run even if one fails, since EXPECT_EQ does not leave the loop.
  for (const Case& c : cases) EXPECT_EQ(Problem(c.Text), c.Problem);
}

TEST_F(StepMapping, ImportsIntoARepository) {
  // The process id in the name keeps test runs that share the temporary directory from overwriting
  // each other's file.
  QString path = QDir::tempPath() + "/su-step-bike-" + QString::number(::getpid()) + ".stp";
  {
    // The inner block closes the file, and so flushes it, before the import opens the same path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kBike);
  }
  ZEMUnicodeString error;
  auto repository = ZEMPLMRepositoryFactory::New({}, {}, error);
  auto missing = ZEMPLMRepositoryFactory::New({}, {}, error);
  ASSERT_TRUE(repository && missing);
  EXPECT_TRUE(ZEMPLMStepReader::ImportToMemory(path, *repository, error)) << error.ToUtf8();
  // Nothing was written under this name, so it tests the failure to open. It gets a repository of
  // its own, which keeps it apart from the one already filled.
  EXPECT_FALSE(ZEMPLMStepReader::ImportToMemory(path + ".none", *missing, error));
  EXPECT_NE(error.ToUtf8().find("cannot open"), std::string::npos) << error.ToUtf8();
  QFile::remove(path);
}

TEST_F(StepMapping, SeveralTopProductsStandUnderTheFile) {
  std::string text = kBike;
  // With the bike's usages turned into instances of no meaning to the mapping, the bike
  // stands beside the wheel and the frame.
  for (const char* usage :
       {"#50=NEXT_ASSEMBLY_USAGE_OCCURRENCE", "#51=NEXT_ASSEMBLY_USAGE_OCCURRENCE",
        "#54=NEXT_ASSEMBLY_USAGE_OCCURRENCE"}) {
    // The search includes "#50=" so that it finds this instance and not the first usage of any
    // kind. The replacement then skips those 4 characters: the id stays, and just the type name is
    // exchanged.
    std::size_t at = text.find(usage);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 4, std::strlen(usage) - 4, "OTHER_RELATIONSHIP");
  }
  json d = Read(text, "three.stp");
  // With three products that nothing uses, none can be the root, so the root is a node named after
  // the file.
  EXPECT_EQ(d["root"]["label"], "three.stp");
  std::vector<std::string> labels;
  for (const json& c : d["root"]["children"]) labels.push_back(c["label"]);
  // The spoke is missing from the list because the wheel's usages #52 and #53 are untouched and
  // still place it.
  EXPECT_EQ(labels, (std::vector<std::string>{"Bike", "Wheel", "Cadre l\xc3\xa9ger \xe8\xbd\xa6"}));
}

TEST_F(StepMapping, DamagedFilesAreRefusedWithLineAndProblem) {
  std::string text = kBike;
  // The text to change must occur in kBike; the first occurrence is exchanged.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  auto cut = [&](const std::string& at) { return text.substr(0, text.find(at)); };
  struct Case {
    std::string Text;
    const char* Problem;
  } cases[] = {
      {"", "case.stp:1: the file ends where 'ISO-10303-21' was expected (truncated file?)"},
      {"ISO-10303-22;", "case.stp:1: 'ISO-10303-21' expected, found 'ISO-10303-22'"},
      {cut("#40="), "case.stp:21: the file ends inside the data section (truncated file?)"},
      {cut("  #22,$);"),
       "case.stp:26: the file ends inside an entity's parameters (truncated file?)"},
      {cut("ENDSEC;\nEND-ISO"),
       "case.stp:88: the file ends inside the data section (truncated file?)"},
      {replaced("#12=PRODUCT_DEFINITION('design','',#11,#3);",
                "#12=PRODUCT_DEFINITION('design',,#11,#3);"),
       "case.stp:14: a value expected, found ','"},
      {replaced("#31=PRODUCT_DEFINITION_FORMATION('A','',#30);",
                "#31=PRODUCT_DEFINITION_FORMATION('A','',#30;"),
       "case.stp:19: ')' missing before ';'"},
      {replaced("#32=PRODUCT_DEFINITION", "#32 PRODUCT_DEFINITION"),
       "case.stp:20: '=' expected, found a name"},
      {replaced("#92=CALENDAR_DATE(2024,5,3);", "#92=CALENDAR_DATE(2024,5,3)"),
       "case.stp:58: ';' expected, found an entity reference"},
      {replaced("#20=PRODUCT", "#10=PRODUCT"), "case.stp:15: #10 is defined twice"},
      {replaced("'F-9','Cadre", "'F-9,'Cadre"), "case.stp:21: ',' or ')' expected, found a name"},
      {replaced("#69=(MASS_UNIT() NAMED_UNIT(*) SI_UNIT($,.GRAM.));", "#69=(MASS_UNIT() 3);"),
       "case.stp:40: a type name expected in a complex entity, found an integer"},
      {replaced("#52=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u3','Spoke','',#22,#32",
                "#52=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u3','Spoke','',#22,#33"),
       "case.stp:27: #52: the component #33 is not a PRODUCT_DEFINITION"},
      {replaced("#21=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('A','',#20,",
                "#21=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('A','',#2,"),
       "case.stp:16: #21: the product #2 is not a PRODUCT"},
      {replaced("#42=PRODUCT_DEFINITION('design','',#41,#3);",
                "#42=PRODUCT_DEFINITION('design','',$,#3);"),
       "case.stp:23: #42 (PRODUCT_DEFINITION): its formation is not an entity reference"},
      {replaced("'u3','Spoke','',#22,#32", "'u3','Spoke','',#32,#12"),
       "case.stp:27: #52: the assembly #12 contains itself"},
      {replaced("'Cadre l\\X\\E9ger", "'Cadre l\\X\\G9ger"),
       "case.stp:21: #40: \\X\\ not followed by two hexadecimal digits"},
      {replaced("#130=PRESENTATION_LAYER_ASSIGNMENT('Frames'",
                "#130=PRESENTATION_LAYER_ASSIGNMENT('Frames"),
       "case.stp:87: string not closed"},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n", "case.stp:4: no DATA section"},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=A(1);\nENDSEC;\nEND-ISO-10303-21;\n",
       "case.stp:8: the file holds no product definition"},
  };
  // Compares the complete message, with file name, line and wording, so rewording a message in the
  // reader means changing it here too.
  for (const Case& c : cases) EXPECT_EQ(Problem(c.Text), c.Problem);
}

// Files of other CAD systems (read where they are, never copied here), cut in the middle of
// an instance: refused with the line where the text stops.
TEST_F(StepMapping, TruncatedFilesOfOtherSystemsAreRefused) {
  QDir dir(SU_SHARED_TESTDATA "/step");
  // Both spellings of each suffix are listed, so that the files are also found where name filters
  // respect case.
  QStringList files = dir.entryList({"*.stp", "*.step", "*.STP", "*.STEP"}, QDir::Files);
  // The files are optional: without them the test is reported as skipped, not as passed.
  if (files.isEmpty()) GTEST_SKIP() << "no files of other systems in " << dir.path().toStdString();
  for (const QString& name : files) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::string text = file.readAll().toStdString();
    json whole;
    ZEMUnicodeString error;
    // The whole file has to read first. Otherwise the refusal below could have a cause other than
    // the cut.
    ASSERT_TRUE(ZEMPLMStepReader::ReadText(text, name, whole, error)) << error.ToUtf8();
    // Starts at the middle and keeps the '(' it finds, so the part ends just after a parameter
    // list was opened.
    std::size_t cut = text.find('(', text.size() / 2) + 1;  // inside an instance's parameters
    std::string part = text.substr(0, cut);
    // A text without a newline has one line, so the line where the part stops is the number of its
    // newlines plus one.
    std::size_t lines = 1 + static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    json document;
    ASSERT_FALSE(ZEMPLMStepReader::ReadText(part, name, document, error));
    EXPECT_EQ(error.ToUtf8(),
              name.toStdString() + ":" + std::to_string(lines) +
                  ": the file ends inside an entity's parameters (truncated file?)");
  }
}

// The front-end hears of the two stages of a read, each begun and ended once.
TEST_F(StepMapping, ReportsItsStagesAsProgress) {
  // Declared outside the inner block, so that it outlives the ScopedSink pointing to it and can
  // still be examined after the read.
  struct Sink : ZEMProgress::Sink {
    std::vector<std::string> Begun;
    int Ended = 0;
    void OnProgressBegin(const ZEMUnicodeString& text, std::int64_t) override {
      Begun.push_back(text.ToUtf8());
    }
    // Updates are ignored: how many arrive and with what counts is not part of this check.
    void OnProgressUpdate(const ZEMUnicodeString&, std::int64_t, std::int64_t) override {}
    void OnProgressEnd() override { ++Ended; }
  } sink;
  {
    // Limits the sink to the read; the block ends before the results are compared.
    ZEMProgress::ScopedSink scoped(&sink);
    Read(kBike);
  }
  EXPECT_EQ(sink.Begun,
            (std::vector<std::string>{"Reading the entities", "Building the product structure"}));
  // As many ends as begins. The order in which they alternate is not recorded.
  EXPECT_EQ(sink.Ended, 2);
}

// A chain of assemblies, each the only component of the one before, `copies` times.
std::string Chain(int levels, int copies) {
  // The smallest frame the reader takes: an empty header and one data section.
  std::string text = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
  int next = 1;
  for (int level = 0; level < levels; ++level) {
    int product = next++, formation = next++;
    text +=
        "#" + std::to_string(product) + "=PRODUCT('P" + std::to_string(level) + "','','',());\n";
    text += "#" + std::to_string(formation) + "=PRODUCT_DEFINITION_FORMATION('','',#" +
            std::to_string(product) + ");\n";
    // Definitions are numbered from 100000 by level, so the usages below can work out both their
    // ids without a table. This holds while the running number stays under 100000; 1002 levels
    // with one copy reach 3005.
    text += "#" + std::to_string(100000 + level) + "=PRODUCT_DEFINITION('','',#" +
            std::to_string(formation) + ",$);\n";
  }
  // Starts at 1 because the top level has no parent. Level 1 is placed in #100000, level 2 in
  // #100001, and so on; with several copies the usages differ in nothing but their id.
  for (int level = 1; level < levels; ++level)
    for (int c = 0; c < copies; ++c)
      text += "#" + std::to_string(next++) + "=NEXT_ASSEMBLY_USAGE_OCCURRENCE('','','',#" +
              std::to_string(100000 + level - 1) + ",#" + std::to_string(100000 + level) + ",$);\n";
  return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Both limits concern the tree as unfolded and not the size of the file, so the texts that break
// them are small.
TEST_F(StepMapping, StructuresTooDeepOrTooLargeAreRefused) {
  // Deep chains would exhaust the stack, repeated sub-assemblies the memory.
  EXPECT_EQ(Problem(Chain(1000, 1)), "(read)");
  std::string deep = Problem(Chain(1002, 1));
  EXPECT_NE(deep.find(": assemblies nested deeper than 1000 levels"), std::string::npos) << deep;
  // rfind with position 0 can match at the start alone, so this asks whether the message begins
  // with the file's name. The line number that follows is left open.
  EXPECT_EQ(deep.rfind("case.stp:", 0), 0u) << deep;
  // The text has just 40 products and 78 usages, but each level doubles the nodes of the one
  // above. Levels 0 to 20 together already have 2^21 - 1 = 2097151, past the limit, so the reader
  // can refuse long before it reaches the bottom.
  std::string wide = Problem(Chain(40, 2));  // 2^39 nodes
  EXPECT_NE(wide.find(": the structure unfolds into more than 2000000 nodes"), std::string::npos)
      << wide;
}

// Tests the entity table directly, below the mapping: the types here mean nothing to STEP, and #5
// refers to #2 before #2 is defined.
TEST_F(StepMapping, EntityTableFindsInstancesOutOfOrder) {
  std::string text =
      "ISO-10303-21;HEADER;ENDSEC;DATA;#5=B(#2);#2=A('x',(1,2.5,.T.,$,*,\"1F\",C(3)));"
      "#9=(P(1) Q('y'));ENDSEC;END-ISO-10303-21;";
  ZEMStepFile file;
  // Q occurs as a part of #9 and R nowhere, so the checks at the end cover both a kept type that
  // is found and one that is not.
  file.KeepParts({"Q", "R"});
  ZEMUnicodeString error;
  ASSERT_TRUE(file.Scan(text, "order.stp", error)) << error.ToUtf8();
  ASSERT_EQ(file.GetRecords().size(), 3u);
  // An id without an instance gives a null pointer, which callers have to expect.
  EXPECT_EQ(file.Find(7), nullptr);
  ZEMStepEntity e;
  ASSERT_TRUE(file.Read(2, e));
  EXPECT_EQ(e.Type(), "A");
  ASSERT_EQ(e.Params().size(), 2u);
  const ZEMStepValue& list = e.Params()[1];
  ASSERT_EQ(list.Type, ZEMStepValue::List);
  // Collected as int so that one comparison covers all seven kinds, in the order of the list's
  // values.
  std::vector<int> kinds;
  for (const ZEMStepValue& v : list.Items) kinds.push_back(v.Type);
  EXPECT_EQ(kinds, (std::vector<int>{ZEMStepValue::Integer, ZEMStepValue::Real, ZEMStepValue::Enum,
                                     ZEMStepValue::Omitted, ZEMStepValue::Derived,
                                     ZEMStepValue::Binary, ZEMStepValue::Typed}));
  // A typed value keeps its type name in Text and its parameter as an item below it.
  EXPECT_EQ(list.Items[6].Text, "C");
  ASSERT_EQ(list.Items[6].Items.size(), 1u);
  // A number is kept as the file writes it, here "3".
  EXPECT_EQ(list.Items[6].Items[0].Text, "3");
  // Reuses e, so the reference to the list of #2 above must not be used from here on.
  ASSERT_TRUE(file.Read(9, e));
  EXPECT_TRUE(e.Complex);
  ASSERT_NE(e.Find("Q"), nullptr);
  // A complex instance has no single parameter list; each part is found by its name and has its
  // own. The string comes without its quotes.
  EXPECT_EQ(e.Find("Q")->Params[0].Text, "y");
  // A record holds its type as a number, the same one that FindType gives for the name.
  EXPECT_EQ(file.FindType("B"), static_cast<int>(file.Find(5)->Type));
  EXPECT_EQ(file.FindType("P"), -1) << "parts of complex instances are not indexed as types";
  // ... but those of the kept types are listed as parts.
  ASSERT_EQ(file.GetComplexParts().size(), 1u);
  // P is a part of #9 too but was not asked for, so the list has the one entry for Q.
  EXPECT_EQ(file.GetComplexParts()[0].Id, 9u);
  // The part's type is a number from FindName. FindType would not do, since it leaves out names
  // found just in complex instances, as P showed.
  EXPECT_EQ(file.GetComplexParts()[0].Type, static_cast<std::uint32_t>(file.FindName("Q")));
  EXPECT_EQ(file.FindType("R"), -1) << "a kept type no instance has";
}

}  // namespace

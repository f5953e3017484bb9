/*
 * Builds an assembly in an XCAF document, turns it into a STEP model and writes that to a file.
 * Write first makes the empty module labels, then the parts with their placements in the modules,
 * and last the modules' own placements. Transfer fills the writer's model; part numbers,
 * designators and user attributes are then put on its entities, so that step has to stay between
 * Transfer and the final write. Names, sizes, colours and attributes follow from running numbers,
 * so the same options give the same structure.
 */
#include "tests/plm/step/ZEMStepOcctAssembly.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_DescriptiveRepresentationItem.hxx>
#include <StepRepr_HArray1OfRepresentationItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_RepresentationContext.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <cmath>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <set>
#include <vector>

namespace {

Handle(TCollection_HAsciiString) Ascii(const std::string& text) {
  return new TCollection_HAsciiString(text.c_str());
}

// The corners lie on a circle of radius size at z = 0, and the face is pushed up by twice the
// size. Four sides of size 5 give corners (5,0), (0,5), (-5,0), (0,-5), a height of 10 and six
// faces. It takes at least three sides to enclose a face.
TopoDS_Shape Prism(int sides, double size) {
  BRepBuilderAPI_MakePolygon polygon;
  for (int i = 0; i < sides; ++i) {
    double a = 2 * M_PI * i / sides;
    polygon.Add(gp_Pnt(size * std::cos(a), size * std::sin(a), 0));
  }
  // Adds the edge from the last corner back to the first; an open wire bounds no face.
  polygon.Close();
  BRepBuilderAPI_MakeFace face(polygon.Wire(), true);
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, size * 2)).Shape();
}

// The true flag has the bytes read as UTF-8; without it each byte would become a character of its
// own.
void SetName(const TDF_Label& label, const std::string& utf8) {
  TDataStd_Name::Set(label, TCollection_ExtendedString(utf8.c_str(), true));
}

// Non-ASCII names in a few scripts, so that the writer's string encodings are exercised.
std::string PartName(int index) {
  // The literal is cut after \x89 because a hex escape takes in the hex digits that follow, and
  // the 'c' of "crou" is one.
  static const char* stems[] = {"Bolt",
                                "\xc3\x89"
                                "crou",
                                "Gr\xc3\xbc"
                                "nteil",
                                "\xe8\x9e\xba\xe6\xa0\x93", "Washer"};
  return std::string(stems[index % 5]) + " " + std::to_string(index);
}

}  // namespace

bool ZEMStepOcctAssembly::Write(const std::string& path, const Options& options,
                                std::string& oError) {
  // The default messenger is shared by the process, so its printers stay removed after this call.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) doc;
  app->NewDocument("MDTV-XCAF", doc);
  Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());
  Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());
  Handle(XCAFDoc_MaterialTool) materials = XCAFDoc_DocumentTool::MaterialTool(doc->Main());

  // Rounds up, so the last module may be part full: 24 parts by 6 give 4 modules, 25 give 5.
  // PartsPerModule must be at least 1.
  const int modules = (options.Parts + options.PartsPerModule - 1) / options.PartsPerModule;
  TDF_Label top = shapes->NewShape();
  SetName(top, "Top \xe2\x9c\x93 assembly");
  std::vector<TDF_Label> moduleLabels;
  for (int m = 0; m < modules; ++m) {
    TDF_Label module = shapes->NewShape();
    SetName(module, "Module " + std::to_string(m));
    moduleLabels.push_back(module);
  }
  static const Quantity_NameOfColor palette[] = {Quantity_NOC_RED, Quantity_NOC_GREEN,
                                                 Quantity_NOC_BLUE1, Quantity_NOC_YELLOW};
  for (int p = 0; p < options.Parts; ++p) {
    int m = p / options.PartsPerModule;
    // Sizes run from 5 to 11 and repeat after seven parts. False keeps the shape as one part
    // instead of splitting it into an assembly.
    TDF_Label part = shapes->AddShape(Prism(options.Sides, 5.0 + p % 7), false);
    SetName(part, PartName(p));
    if (options.FaceAndPlacedColours && p % 4 == 3) {
      for (TopExp_Explorer face(shapes->GetShape(part), TopAbs_FACE); face.More(); face.Next())
        colours->SetColor(shapes->AddSubShape(part, face.Current()), Quantity_Color(palette[p % 4]),
                          XCAFDoc_ColorSurf);
    } else {
      colours->SetColor(part, Quantity_Color(palette[p % 4]), XCAFDoc_ColorSurf);
    }
    layers->SetLayer(part, TCollection_ExtendedString(("Layer " + std::to_string(p % 3)).c_str()));
    bool steel = p % 2 == 0;
    materials->SetMaterial(part, Ascii(steel ? "Steel" : "Aluminium"),
                           Ascii(steel ? "S235" : "6061"), steel ? 7.85 : 2.7, Ascii("density"),
                           Ascii("POSITIVE_RATIO_MEASURE"));
    // Parts 0, 3, 6 and so on are placed twice, so 24 parts make 32 placements.
    int uses = p % 3 == 0 ? 2 : 1;
    for (int u = 0; u < uses; ++u) {
      gp_Trsf move;
      // x follows the place in the module and y the use: with modules of 6, part 9 sits at x = 60,
      // with y = 0 and 20.
      move.SetTranslation(gp_Vec(20.0 * (p % options.PartsPerModule), 20.0 * u, 0));
      TDF_Label component = shapes->AddComponent(moduleLabels[m], part, TopLoc_Location(move));
      SetName(component, PartName(p) + (uses > 1 ? "/" + std::to_string(u + 1) : ""));
      if (options.FaceAndPlacedColours && u == 1)
        colours->SetColor(component, Quantity_Color(Quantity_NOC_MAGENTA1), XCAFDoc_ColorSurf);
    }
  }
  // Every third module sits in the one before it; module 0 is used twice by the top.
  for (int m = 0; m < modules; ++m) {
    // The remainder 2 first comes at m = 2, so m - 1 is a valid index. With four modules, module 2
    // goes into module 1 and the others go under the top.
    TDF_Label parent = (m % 3 == 2) ? moduleLabels[m - 1] : top;
    int uses = m == 0 ? 2 : 1;
    for (int u = 0; u < uses; ++u) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(0, 200.0 * m + 100.0 * u, 0));
      TDF_Label component = shapes->AddComponent(parent, moduleLabels[m], TopLoc_Location(move));
      SetName(component,
              "Module " + std::to_string(m) + (uses > 1 ? " copy " + std::to_string(u + 1) : ""));
    }
  }
  // AddComponent leaves the compounds of the assemblies as they were; this rebuilds them from
  // their components before the transfer.
  shapes->UpdateAssemblies();

  STEPCAFControl_Writer writer;
  writer.SetNameMode(true);
  writer.SetColorMode(true);
  writer.SetLayerMode(true);
  writer.SetMaterialMode(true);
  Interface_Static::SetCVal("write.step.schema", "AP214IS");
  if (!writer.Transfer(doc, STEPControl_AsIs)) {
    oError = "the writer could not transfer the document";
    app->Close(doc);
    return false;
  }
  // What the assembly document cannot carry is set on the entities before writing.
  Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
  // Definitions that have components, kept as plain pointers; the model holds the entities alive
  // meanwhile.
  std::set<const Standard_Transient*> assemblies;
  std::vector<Handle(StepBasic_ProductDefinition)> definitions;
  std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> placements;
  int products = 0, usages = 0;
  // Model entities are numbered from 1. New ones are added after this loop, so the count stays put
  // while it runs.
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    Handle(Standard_Transient) entity = model->Value(i);
    if (auto product = Handle(StepBasic_Product)::DownCast(entity)) {
      product->SetId(Ascii("PN-" + std::to_string(1000 + products++)));
    } else if (auto nauo = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity)) {
      assemblies.insert(nauo->RelatingProductDefinition().get());
      // Init sets the fields together, so the present values are handed back and only the
      // designator is new.
      nauo->Init(nauo->Id(), nauo->Name(), nauo->HasDescription(), nauo->Description(),
                 nauo->RelatingProductDefinition(), nauo->RelatedProductDefinition(), true,
                 Ascii("R" + std::to_string(++usages)));
      placements.push_back(nauo);
    } else if (auto definition = Handle(StepBasic_ProductDefinition)::DownCast(entity)) {
      definitions.push_back(definition);
    }
  }
  Handle(StepRepr_RepresentationContext) context = new StepRepr_RepresentationContext;
  context->Init(Ascii(""), Ascii("user attributes"));
  auto item = [](const std::string& name, const std::string& value) {
    Handle(StepRepr_DescriptiveRepresentationItem) dri = new StepRepr_DescriptiveRepresentationItem;
    dri->Init(Ascii(name), Ascii(value));
    return dri;
  };
  // Ties the items as a user-defined property to a definition or a usage.
  auto attach = [&](const Handle(Standard_Transient) & of,
                    const std::vector<Handle(StepRepr_DescriptiveRepresentationItem)>& list) {
    Handle(StepRepr_HArray1OfRepresentationItem) items =
        new StepRepr_HArray1OfRepresentationItem(1, static_cast<Standard_Integer>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
      items->SetValue(static_cast<Standard_Integer>(i) + 1, list[i]);
    Handle(StepRepr_Representation) representation = new StepRepr_Representation;
    representation->Init(Ascii(""), items, context);
    StepRepr_CharacterizedDefinition target;
    target.SetValue(of);
    Handle(StepRepr_PropertyDefinition) property = new StepRepr_PropertyDefinition;
    property->Init(Ascii("user defined attribute"), false, Ascii(""), target);
    StepRepr_RepresentedDefinition represented;
    represented.SetValue(property);
    Handle(StepRepr_PropertyDefinitionRepresentation) pdr =
        new StepRepr_PropertyDefinitionRepresentation;
    pdr->Init(represented, representation);
    // Brings in the property, representation and items that pdr refers to as well, so they need no
    // adding of their own.
    model->AddWithRefs(pdr);
  };
  int n = 0;
  for (const auto& definition : definitions) {
    // A definition with components is an assembly and gets no attributes; n counts the rest.
    if (assemblies.count(definition.get())) continue;
    ++n;
    // Days run from 01 to 28 and are padded to two digits: n = 8 gives "09", n = 27 gives "28" and
    // n = 28 gives "01".
    std::string day = std::string(n % 28 + 1 < 10 ? "0" : "") + std::to_string(n % 28 + 1);
    attach(definition,
           {item("Supplier", n % 2 ? "ACME" : "Globex"), item("Mass", std::to_string(n) + ".25"),
            item("Purchased", n % 2 ? "true" : "false"), item("Released", "2024-03-" + day)});
  }
  if (options.UsageAttributes) {
    int k = 0;
    for (const auto& nauo : placements) {
      ++k;
      attach(nauo,
             {item("Position", "P" + std::to_string(k)),
              item("Torque", std::to_string(k % 5) + ".5"), item("Shims", std::to_string(k % 3))});
    }
  }
  bool written = writer.Write(path.c_str()) == IFSelect_RetDone;
  app->Close(doc);
  if (!written) oError = "the writer could not write " + path;
  return written;
}

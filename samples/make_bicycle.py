#!/usr/bin/env python3
"""Writes bicycle.json, the sample product structure, in the form `selectunder export`
gives (defaults left out, each object in place at its first use), so that an import and
an export give the file back unchanged."""
import json
import os

DAY = 86400
BASE = 1672531200  # 2023-01-01


def attr(id, kind, display=None, **extra):
    a = {"id": id}
    if display:
        a["display"] = display
    a["kind"] = kind
    a.update(extra)
    return a


MATURITY = [{"key": "IN_WORK", "display": "In Work"}, {"key": "FROZEN", "display": "Frozen"},
            {"key": "RELEASED", "display": "Released"}, {"key": "OBSOLETE"}]
types = [
    {"name": "BikItem", "display": "Item", "super": "PLMCoreReference", "abstract": True,
     "attributes": [attr("V_Name", "string", "Name", help=["Frame", "Wheel", "Fork"]),
                    attr("PLM_ExternalID", "string", "External ID"),
                    attr("V_reservedBy", "string", "Reserved By")]},
    {"name": "BikProduct", "display": "Product", "super": "BikItem",
     "extensions": ["BikCostExt", "BikSupplierExt", "BikHiddenExt"],
     "attributes": [attr("V_description", "string", "Description"),
                    attr("V_maturity", "string", "Maturity", enum=MATURITY),
                    attr("V_modified", "date", "Modified"),
                    attr("V_weight", "real", "Weight (kg)"),
                    attr("V_partCount", "integer", "Part Count"),
                    attr("V_purchased", "boolean", "Purchased"),
                    attr("V_materials", "string", "Materials", help=["steel", "aluminium", "carbon", "rubber"]),
                    attr("V_discipline", "string", "Discipline", authorized=["Mechanical", "Electrical", "NavRep"]),
                    attr("V_internalCode", "string", "Internal Code", listed=False),
                    attr("V_notes", "string", "Notes", inSelectClause=False),
                    attr("V_secret", "string")]},
    {"name": "BikAssembly", "display": "Assembly", "super": "BikProduct"},
    {"name": "BikPart", "display": "Part", "super": "BikProduct",
     "attributes": [attr("V_color", "string", "Color",
                         enum=[{"key": "BLK", "display": "Black"}, {"key": "RED", "display": "Red"},
                               {"key": "SLV", "display": "Silver"}]),
                    attr("V_size", "string", "Size", authorized=["S", "M", "L", "XL"])]},
    {"name": "BikStandardPart", "super": "BikPart"},
    {"name": "BikCostExt", "display": "Cost",
     "attributes": [attr("V_cost", "real", "Cost"),
                    attr("V_currency", "string", "Currency",
                         enum=[{"key": "EUR", "display": "Euro"}, {"key": "USD", "display": "US Dollar"}])]},
    {"name": "BikSupplierExt", "display": "Supplier",
     "attributes": [attr("V_supplier", "string", "Supplier", help=["Shimano", "SRAM", "Campagnolo"]),
                    attr("V_leadTime", "integer", "Lead Time (days)")]},
    {"name": "BikHiddenExt", "attributes": [attr("V_hidden", "string", "Hidden")]},
    {"name": "BikInstance", "display": "Instance", "super": "PLMCoreInstance",
     "attributes": [attr("V_Name", "string", "Name"), attr("PLM_ExternalID", "string", "External ID")]},
    {"name": "BikShape", "display": "Shape", "super": "PLMCoreRepReference", "lazy": True,
     "attributes": [attr("V_Name", "string", "Name"),
                    attr("V_format", "string", "Format", authorized=["cgr", "step", "jt"]),
                    attr("V_discipline", "string", "Discipline"),
                    attr("PLM_ExternalID", "string", "External ID")]},
    {"name": "BikDrawing", "display": "Drawing", "super": "BikShape"},
    {"name": "BikDocument", "display": "Document", "super": "PLMCoreReference", "lazy": True,
     "attributes": [attr("V_Name", "string", "Name"), attr("V_language", "string", "Language")]},
    {"name": "Subtask", "display": "Subtask", "super": "PLMCoreReference",
     "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "Data Vaults", "display": "Data Vaults", "super": "PLMCoreReference",
     "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "BikFolder", "display": "Folder", "super": "PLMCoreInstance", "modeler": "ARQFLD_FOLDER_REF",
     "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "BikFolderRef", "display": "Folder Reference", "super": "PLMCoreReference",
     "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "BikPort", "display": "Port", "super": "PLMPort", "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "BikConnection", "display": "Connection", "super": "PLMConnection",
     "attributes": [attr("V_Name", "string", "Name")]},
    {"name": "BikKit", "display": "Kit", "super": "BikAssembly", "meta": 2},
]

written = set()
counter = [0]


def obj(type, name, key=None, **attrs):
    """An object; one with a key is written once and by its key afterwards."""
    if key and key in written:
        return key
    o = {"type": type}
    if key:
        o["id"] = key
        written.add(key)
    values = {"V_Name": name} if name is not None else {}
    values.update({k: v for k, v in attrs.items()})
    if values:
        o["attrs"] = values
    return o


def product_attrs(i, **more):
    counter[0] += 1
    n = counter[0]
    a = {"PLM_ExternalID": "BIK-%04d" % n,
         "V_maturity": ["IN_WORK", "FROZEN", "RELEASED", "OBSOLETE"][n % 4],
         "V_modified": str(BASE + (n * 7 % 300) * DAY + (n * 3600) % DAY),
         "V_partCount": str(n % 9 + 1),
         "V_weight": "%.3f" % (0.05 + (n * 37 % 1000) / 400.0),
         "V_purchased": "true" if n % 3 == 0 else "false"}
    if n % 5 == 0:
        a["V_reservedBy"] = ["alice", "bob", "chen"][n % 3]
    a.update(more)
    return a


def occ(label, ref_type, ref_name, key=None, expanded=False, children=None, node_id=None, inst=None, **ref_attrs):
    n = {"label": label}
    if node_id:
        n["id"] = node_id
    if expanded:
        n["expanded"] = True
    if children:
        n["children"] = children
    n["instance"] = inst or obj("BikInstance", label, PLM_ExternalID="INS-" + label.replace(" ", "_"))
    n["reference"] = obj(ref_type, ref_name, key, **(product_attrs(0, **ref_attrs) if ref_type.startswith("Bik") and ref_type not in ("BikFolderRef",) else ref_attrs))
    return n


def rep(label, type, fmt, **extra):
    return {"label": label, "rep": obj(type, label, V_format=fmt, V_discipline="Mechanical", **extra)}


def part(label, name, key=None, **more):
    return occ(label, "BikPart", name, key, **more)


def std(label, name, key=None, **more):
    return occ(label, "BikStandardPart", name, key, **more)


def wheel(side):
    spokes = [std("Spoke.%d" % i, "Spoke 2.0 x 292", "spoke") for i in range(1, 33)]
    nipples = [std("Nipple.%d" % i, "Brass nipple", "nipple") for i in range(1, 25)]
    return occ(side + " Wheel", "BikAssembly", side + " wheel", node_id=side.lower() + "-wheel", expanded=True,
               V_materials=";aluminium;steel;rubber;",
               children=[part("Rim", side + " rim", V_color="BLK", V_size="M", V_materials=";aluminium;"),
                         part("Hub", side + " hub", V_materials=";aluminium;steel;", V_color="SLV"),
                         part("Tyre", "Tyre 700x28", "tyre", V_materials=";rubber;", V_color="BLK"),
                         part("Tube", "Tube 700x28", "tube")] + spokes + nipples +
                        [rep(side + " wheel shape", "BikShape", "cgr")])


frame = occ("Frame", "BikAssembly", "Frame 56", expanded=True, node_id="frame",
            V_description='Frame "Road 56" with 6061 tubes', V_materials=";aluminium;", V_discipline="Mechanical",
            children=[part("Top Tube", "Top tube", V_color="RED"), part("Down Tube", "Down tube", V_color="RED"),
                      part("Seat Tube", "Seat tube", V_color="RED"), part("Head Tube", "Head tube"),
                      part("Chain Stay.1", "Chain stay", "chain-stay"), part("Chain Stay.2", "Chain stay", "chain-stay"),
                      part("Seat Stay.1", "Seat stay", "seat-stay"), part("Seat Stay.2", "Seat stay", "seat-stay"),
                      std("Dropout.1", "Dropout", "dropout"), std("Dropout.2", "Dropout", "dropout"),
                      rep("Frame shape", "BikShape", "step"),
                      rep("Frame drawing", "BikDrawing", "jt"),
                      {"label": "Frame nav rep", "rep": obj("BikShape", "Frame nav rep", V_discipline="NavRep",
                                                            V_format="cgr")},
                      {"label": "Frame nav rep ref", "rep": obj("BikShape", "Frame nav rep ref",
                                                                PLM_ExternalID="FR_NavRepRef_01", V_format="cgr")},
                      {"label": "Bottom Bracket Port", "component": obj("BikPort", "BB shell")},
                      {"label": "Headset Port", "component": obj("BikPort", "Head tube port")},
                      {"label": "Front Wheel (link)", "identifies": "front-wheel"}])

fork = occ("Fork", "BikAssembly", "Carbon fork", V_materials=";carbon;aluminium;",
           children=[part("Steerer", "Steerer tube"), part("Fork Blade.1", "Fork blade", "blade"),
                     part("Fork Blade.2", "Fork blade", "blade"), std("Axle", "Thru axle 12mm")])

cockpit = occ("Cockpit", "BikAssembly", "Cockpit", expanded=True,
              children=[part("Stem", "Stem 100mm"), part("Handlebar", "Drop bar 420", V_size="L"),
                        part("Grip.1", "Bar tape", "tape"), part("Grip.2", "Bar tape", "tape"),
                        part("Brake Lever.1", "Brake lever", "lever"), part("Brake Lever.2", "Brake lever", "lever"),
                        part("Shifter.1", "Shifter 11s", "shifter"), part("Shifter.2", "Shifter 11s", "shifter"),
                        {"label": "Cable link", "component": obj("BikConnection", "Brake cable link")}])

drivetrain = occ("Drivetrain", "BikAssembly", "Drivetrain 2x11", expanded=True,
                 children=[part("Crankset", "Crankset 172.5", V_materials=";aluminium;steel;"),
                           part("Chainring.1", "Chainring 50T"), part("Chainring.2", "Chainring 34T"),
                           part("Chain", "Chain 11s"), part("Cassette", "Cassette 11-32"),
                           part("Front Derailleur", "Front derailleur"), part("Rear Derailleur", "Rear derailleur"),
                           part("Pedal.1", "Pedal", "pedal"), part("Pedal.2", "Pedal", "pedal"),
                           std("Bottom Bracket", "BB86")] +
                          [std("Chainring Bolt.%d" % i, "Chainring bolt", "cr-bolt") for i in range(1, 9)])

brakes = occ("Brakes", "BikAssembly", "Disc brakes",
             children=[part("Caliper.1", "Caliper", "caliper"), part("Caliper.2", "Caliper", "caliper"),
                       part("Rotor.1", "Rotor 160", "rotor"), part("Rotor.2", "Rotor 160", "rotor")] +
                      [std("Pad.%d" % i, "Brake pad", "pad") for i in range(1, 5)] +
                      [std("Rotor Bolt.%d" % i, "Rotor bolt", "rotor-bolt") for i in range(1, 13)])

seat = occ("Seat", "BikAssembly", "Seat", children=[part("Saddle", "Saddle 143", V_color="BLK"),
                                                   part("Seatpost", "Seatpost 27.2"), std("Clamp", "Seat clamp")])

folder = {"label": "Accessories", "expanded": True,
          "instance": obj("BikFolder", "Accessories folder"),
          "reference": obj("BikFolderRef", "Accessories"),
          "children": [part("Bell", "Bell"), part("Front Light", "Front light"), part("Rear Light", "Rear light"),
                       part("Bottle Cage.1", "Bottle cage", "cage"), part("Bottle Cage.2", "Bottle cage", "cage")]}

subtask = {"label": "Assembly task", "instance": obj("BikInstance", "Assembly task"),
           "reference": obj("Subtask", "Assembly task"),
           "children": [part("Spare Tube", "Tube 700x28", "tube")]}
vaults = {"label": "Vault", "instance": obj("BikInstance", "Vault"), "reference": obj("Data Vaults", "Main vault")}

docs = [{"label": "Assembly Manual", "instance": obj("BikInstance", "Assembly Manual"),
         "reference": obj("BikDocument", "Assembly manual", V_language="en")},
        {"label": "Service Guide", "instance": obj("BikInstance", "Service Guide"),
         "reference": obj("BikDocument", "Service guide", V_language="de"),
         "children": [part("Torque Card", "Torque card")]}]

notes = {"label": "Notes", "children": [{"label": "Fit notes"}, {"label": "Hidden internals", "navigable": False,
                                                                 "children": [{"label": "Not reached"}]}]}
kit = occ("Tool Kit", "BikKit", "Tool kit", children=[std("Hex Key", "Hex key 5")])

root = {"label": "Bicycle", "id": "bicycle", "expanded": True,
        "reference": obj("BikAssembly", "Road bicycle", **product_attrs(0, V_description="Road bicycle, size 56",
                                                                        V_materials=";aluminium;carbon;steel;rubber;")),
        "children": [frame, fork, wheel("Front"), wheel("Rear"), cockpit, drivetrain, brakes, seat, folder, subtask,
                     vaults] + docs + [notes, kit]}
root["children"][4]["reference"]["attrs"]["V_internalCode"] = "CP-7"
root["children"][4]["reference"]["attrs"]["V_notes"] = "check 'torque'; \"5 Nm\""

structure = {"format": "selectunder-structure", "version": 1, "document": "Road Bicycle 56",
             "reservedByAttribute": "V_reservedBy", "types": types, "root": root}


def place_objects(root):
    """Puts each shared object in place at its first use in tree order, as an export does."""
    defs = {}

    def gather(n):
        for slot in ("instance", "reference", "rep", "component"):
            o = n.get(slot)
            if isinstance(o, dict) and "id" in o:
                defs[o["id"]] = o
        for c in n.get("children", []):
            gather(c)

    seen = set()

    def place(n):
        for slot in ("instance", "reference", "rep", "component"):
            o = n.get(slot)
            key = o if isinstance(o, str) else (o.get("id") if isinstance(o, dict) else None)
            if key is None:
                continue
            n[slot] = key if key in seen else defs[key]
            seen.add(key)
        for c in n.get("children", []):
            place(c)

    gather(root)
    place(root)


place_objects(root)


def count(n):
    return 1 + sum(count(c) for c in n.get("children", []))


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bicycle.json"), "w") as f:
    json.dump(structure, f, indent=1, ensure_ascii=False)
    f.write("\n")
print("nodes:", count(root))

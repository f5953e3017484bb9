#pragma once
// Writes generated assemblies with Open CASCADE's STEP writer, for the reference tests and
// the side-by-side benchmark: modules of parts under a top assembly, a module used twice,
// modules nested in modules, parts used twice in a module, names with non-ASCII characters,
// colours, layers, materials, part numbers distinct from names, reference designators and user
// attributes (text, number, boolean, date), on the parts and, when asked, on the usages. Each part
// is a prism over a polygon of `Sides` sides, so that the geometry gives the file the size of a
// real one.
#include <string>

struct ZEMStepOcctAssembly {
  struct Options {
    int Parts = 24;          // distinct parts
    int PartsPerModule = 6;  // distinct parts in each module
    int Sides = 4;
    bool UsageAttributes = false;  // user attributes on the usages too
    // Every fourth part coloured face by face rather than as a whole, and the second use of
    // a part used twice coloured magenta where it is placed.
    bool FaceAndPlacedColours = false;
  };
  // False with a reason when the writer fails.
  static bool Write(const std::string& path, const Options& options, std::string& oError);
};

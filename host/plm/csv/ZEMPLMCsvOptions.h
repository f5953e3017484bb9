#pragma once
// How a BOM spreadsheet is read (see docs/csv.md).
#include <cstdint>

struct ZEMPLMCsvOptions {
  // Refuse the file at its first warning instead of reading it with the warning.
  bool Strict = false;
  // A parent/child list is expanded into a tree with one node per use; a list that shares
  // subassemblies deeply can grow exponentially, so the expansion stops at this many nodes.
  std::int64_t MaxNodes = 20000000;
  // Deeper structures are refused (the JSON import and the tree walks are bounded too).
  int MaxDepth = 1000;
};

#pragma once
// Writes a repository of a generated product structure, for benchmarks and load tests:
// a fixed dictionary, a tree of exactly `nodes` nodes no deeper than `depth` and with at
// most `fanout` children per node, shaped by `seed`. About a quarter of the leaves are
// representation occurrences of the lazy type "GenShape", which come in by completion.
#include <QString>
#include <cstdint>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMGenerator {
 public:
  struct Settings {
    std::int64_t Nodes = 1000;
    int Depth = 6;
    int Fanout = 8;
    std::uint64_t Seed = 1;
    // Nodes stored expanded: those fewer than this many levels below the root (-1: every
    // node with children).
    int ExpandedLevels = -1;
  };
  static bool Generate(const QString& dbPath, const Settings& settings, ZEMUnicodeString& oError);
};

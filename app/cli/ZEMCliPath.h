#pragma once
// Node paths as the command-line tool reads and writes them: the labels of the tree nodes
// from the root down, joined by "/". A label that holds "/" or "\" writes it as "\/" or
// "\\", so every path the tool prints can be given back to it.
#include <string>
#include <vector>

class ZEMCliPath {
 public:
  using Labels = std::vector<std::string>;

  // The labels of `text`; false with a reason for an empty path, an empty label
  // ("A//B", a leading or trailing "/") or a "\" that escapes neither "/" nor "\".
  static bool Parse(const std::string& text, Labels& oLabels, std::string& oWhy);
  static std::string Join(const Labels& labels);
};

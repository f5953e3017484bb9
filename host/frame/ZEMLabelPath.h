#pragma once
// Node paths as text, as the command-line tool reads and writes them and the desktop host
// copies them: the labels of the tree nodes from the root down, joined by "/". A label that holds "/" or "\" writes it as "\/" or
// "\\", and a control character (a byte below 0x20, such as a NUL or a line break, and 0x7f)
// as "\x" and two hexadecimal digits, so a path stays one whole line and every path the tool
// prints can be given back to it.
#include <string>
#include <vector>

class ZEMLabelPath {
 public:
  using Labels = std::vector<std::string>;

  // The labels of `text`; false with a reason for an empty path, an empty label
  // ("A//B", a leading or trailing "/") or a "\" that escapes neither "/" nor "\" nor starts
  // "\xHH".
  static bool Parse(const std::string& text, Labels& oLabels, std::string& oWhy);
  static std::string Join(const Labels& labels);
};

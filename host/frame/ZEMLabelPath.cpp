/*
 * Converts label paths between text and a list of labels, with the same escapes in both
 * directions. Parse scans the text once and closes a label at each unescaped slash; Join escapes
 * the characters that Parse would otherwise take as syntax.
 */
#include "host/frame/ZEMLabelPath.h"

namespace {

constexpr const char* kDigits = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there, compare
// below 0x20 and be escaped as a control character.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

// After a failure oLabels may still hold the labels read before the error.
bool ZEMLabelPath::Parse(const std::string& text, Labels& oLabels, std::string& oWhy) {
  oLabels.clear();
  if (text.empty()) {
    oWhy = "the path is empty";
    return false;
  }
  std::string label;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // One step past the end counts as a slash, so the last label is closed like the others, and
    // "A/" fails because its second label is empty.
    const char c = i < text.size() ? text[i] : '/';
    if (c == '\\') {
      const char next = i + 1 < text.size() ? text[i + 1] : '\0';
      if (next == '/' || next == '\\') {
        label.push_back(next);
        ++i;
        continue;
      }
      const int high = next == 'x' && i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      // A missing or bad first digit leaves this at -1 too, so the one check below covers both
      // digits. For "\x1f" the values are 1 and 15, giving byte 31.
      const int low = high >= 0 && i + 3 < text.size() ? HexDigit(text[i + 3]) : -1;
      if (low < 0) {
        oWhy = "a \"\\\" must be followed by \"/\", \"\\\" or \"x\" and two hexadecimal digits";
        return false;
      }
      label.push_back(static_cast<char>(high * 16 + low));
      // Together with the loop's own step this passes the four characters of the escape.
      i += 3;
    } else if (c == '/') {
      if (label.empty()) {
        oWhy = "the path has an empty label";
        return false;
      }
      oLabels.push_back(label);
      label.clear();
    } else {
      label.push_back(c);
    }
  }
  return true;
}

std::string ZEMLabelPath::Join(const Labels& labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out.push_back('/');
    for (char c : labels[i]) {
      if (IsControl(c)) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xf]);
        continue;
      }
      if (c == '/' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

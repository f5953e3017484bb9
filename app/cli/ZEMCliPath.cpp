/*
 * Converts between a slash-separated path and its list of labels. Join escapes with a backslash
 * what Parse unescapes, so non-empty labels holding "/" or "\" survive the round trip.
 */
#include "app/cli/ZEMCliPath.h"

bool ZEMCliPath::Parse(const std::string& text, Labels& oLabels, std::string& oWhy) {
  oLabels.clear();
  if (text.empty()) {
    oWhy = "the path is empty";
    return false;
  }
  std::string label;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The slash supplied past the end closes the last label, so "a\/b/c" gives "a/b" and "c",
    // while a trailing slash is refused as an empty label.
    const char c = i < text.size() ? text[i] : '/';
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '/' && text[i + 1] != '\\')) {
        oWhy = "a \"\\\" must be followed by \"/\" or \"\\\"";
        return false;
      }
      label.push_back(text[++i]);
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

std::string ZEMCliPath::Join(const Labels& labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out.push_back('/');
    for (char c : labels[i]) {
      if (c == '/' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

#pragma once
// The host's pointer checks. A failed check is a programming error of a caller (a null widget
// given to a binding, an extension given as a weak-ref target): the host reports it here and
// goes on, it never aborts. Tests read the reports; a front-end may show them.
#include <functional>
#include <string>
#include <vector>

class ZEMCheckReport {
 public:
  struct Entry {
    std::string check;  // the failed condition, as the host names it
    std::string text;   // an explanation, may be empty
  };

  static void Report(const char* check, const char* text = nullptr);
  // The reports since the last Clear, oldest first (the newest 1000 at most).
  static const std::vector<Entry>& Entries();
  static int Count(const char* check);
  static void Clear();
  // Called for every report, in addition to keeping it; empty to remove.
  static void SetSink(std::function<void(const Entry&)> sink);
};

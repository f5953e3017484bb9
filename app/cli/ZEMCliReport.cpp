#include "app/cli/ZEMCliReport.h"

#include <cstdio>
#include <vector>

namespace {
struct State {
  bool Json = false;
  bool HasResult = false;
  nlohmann::ordered_json Result;
  std::vector<std::string> Notes;
  std::vector<std::string> Warnings;
  std::string Error;
  std::string Hint;
  bool Failed = false;
};

State& The() {
  static State state;
  return state;
}
}  // namespace

void ZEMCliReport::SetJson(bool json) { The().Json = json; }

bool ZEMCliReport::IsJson() { return The().Json; }

void ZEMCliReport::Warning(const std::string& text) {
  if (The().Json) The().Warnings.push_back(text);
  else std::fprintf(stderr, "selectunder: %s\n", text.c_str());
}

void ZEMCliReport::Note(const std::string& text) {
  if (The().Json) The().Notes.push_back(text);
  else std::fprintf(stderr, "selectunder: %s\n", text.c_str());
}

int ZEMCliReport::Error(const std::string& text, int status, const std::string& hint) {
  State& s = The();
  if (!s.Json) {
    std::fprintf(stderr, "selectunder: %s\n", text.c_str());
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  } else if (!s.Failed) {
    // The first error is the one that stopped the run; what follows comes from it.
    s.Failed = true;
    s.Error = text;
    s.Hint = hint;
  }
  return status;
}

void ZEMCliReport::Result(nlohmann::ordered_json document) {
  The().Result = std::move(document);
  The().HasResult = true;
}

int ZEMCliReport::End(int status) {
  State& s = The();
  if (!s.Json || (!s.HasResult && !s.Failed && s.Notes.empty() && s.Warnings.empty())) return status;
  nlohmann::ordered_json out = s.HasResult && s.Result.is_object() ? s.Result : nlohmann::ordered_json::object();
  if (!s.Notes.empty()) out["notes"] = s.Notes;
  if (!s.Warnings.empty()) out["warnings"] = s.Warnings;
  if (s.Failed) {
    out["error"] = s.Error;
    if (!s.Hint.empty()) out["hint"] = s.Hint;
  }
  std::printf("%s\n", Dump(out).c_str());
  // Printed once: a later End of the same run has nothing more to say.
  const bool json = s.Json;
  s = State();
  s.Json = json;
  return status;
}

std::string ZEMCliReport::Dump(const nlohmann::ordered_json& value) {
  // Labels come from files: a byte that is not UTF-8 is replaced rather than thrown over.
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

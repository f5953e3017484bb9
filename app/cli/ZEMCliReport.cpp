#include "app/cli/ZEMCliReport.h"

#include <cstdio>
#include <utility>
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
  std::vector<std::pair<std::string, std::string>> Aliases;
};

State& The() {
  static State state;
  return state;
}
}  // namespace

// The text with each aliased path replaced by what it is shown as.
std::string Shown(std::string text) {
  for (const auto& [path, shown] : The().Aliases)
    for (std::string::size_type at = 0; (at = text.find(path, at)) != std::string::npos; at += shown.size())
      text.replace(at, path.size(), shown);
  return text;
}

void ZEMCliReport::ShowAs(const std::string& path, const std::string& shown) {
  if (!path.empty()) The().Aliases.emplace_back(path, shown);
}

void ZEMCliReport::SetJson(bool json) { The().Json = json; }

bool ZEMCliReport::IsJson() { return The().Json; }

void ZEMCliReport::Warning(const std::string& raw) {
  const std::string text = Shown(raw);
  if (The().Json) The().Warnings.push_back(text);
  else std::fprintf(stderr, "selectunder: %s\n", text.c_str());
}

void ZEMCliReport::Note(const std::string& raw) {
  const std::string text = Shown(raw);
  if (The().Json) The().Notes.push_back(text);
  else std::fprintf(stderr, "selectunder: %s\n", text.c_str());
}

int ZEMCliReport::Error(const std::string& raw, int status, const std::string& hint) {
  State& s = The();
  const std::string text = Shown(raw);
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
  auto aliases = std::move(s.Aliases);
  s = State();
  s.Json = json;
  s.Aliases = std::move(aliases);
  return status;
}

std::string ZEMCliReport::Dump(const nlohmann::ordered_json& value) {
  // Labels come from files: a byte that is not UTF-8 is replaced rather than thrown over.
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/*
 * Every change first records the variable's current value, or that it had none, in a list and then
 * applies the new one. The destructor replays that list.
 */
#pragma once
// Sets or unsets environment variables for one test and puts the old values back after it.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ZEMScopedEnv {
 public:
  ZEMScopedEnv() = default;
  ZEMScopedEnv(const ZEMScopedEnv&) = delete;
  ZEMScopedEnv& operator=(const ZEMScopedEnv&) = delete;
  ~ZEMScopedEnv() {
    // Backwards, so the oldest record of a name is applied last: with A=0, setting 1 and then 2
    // records 0 and 1, and undoing applies 1, then 0.
    for (auto it = _Saved.rbegin(); it != _Saved.rend(); ++it) Apply(it->first, it->second);
  }

  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    Apply(name, value);
  }
  void Unset(const std::string& name) {
    Remember(name);
    Apply(name, std::nullopt);
  }

 private:
  void Remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    // Copied into a string because a later setenv may invalidate the pointer from getenv.
    _Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> _Saved;
};

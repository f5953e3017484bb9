#pragma once
// The host as the tests set it up, for a benchmark that drives the real command: private
// preferences in a folder of their own, no usage log, days in UTC, and the command's module
// loaded.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMModuleLoader.h"

class ZEMBenchModule {
 public:
  // False, with the reason on standard error under the program's name, when it cannot be
  // done.
  bool Load(const char* program) {
    _Program = program;
    char prefs[] = "/tmp/su-bench-prefs-XXXXXX";
    if (!mkdtemp(prefs)) {
      std::perror("mkdtemp");
      return false;
    }
    _Prefs = prefs;
    setenv("SELECTUNDER_PREFS_DIR", prefs, 1);
    setenv("SELECTUNDER_USAGE_LOG", "off", 1);
    setenv("TZ", "UTC", 1);
    ZEMUnicodeString message;
    if (FAILED(ZEMModuleLoader::Load(ZEM_SELECTUNDER_MODULE_PATH, &message))) {
      std::fprintf(stderr, "%s: %s\n", program, message.ConvertToChar());
      return false;
    }
    return true;
  }
  // The preferences' folder removed, once the host has written its last preference.
  void RemovePreferences() {
    std::error_code error;
    if (!_Prefs.empty() && !std::filesystem::remove_all(_Prefs, error))
      std::fprintf(stderr, "%s: cannot remove %s\n", _Program.c_str(), _Prefs.c_str());
    _Prefs.clear();
  }

 private:
  std::string _Program;
  std::string _Prefs;
};

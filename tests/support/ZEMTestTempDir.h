#pragma once
// A fresh folder for one test (preferences, records), removed by Remove or at destruction.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ZEMTestTempDir {
 public:
  // `prefix` names the folder under the system's temporary folder, e.g. "su-panel".
  explicit ZEMTestTempDir(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (mkdtemp(pattern.data())) _Path = pattern;
  }
  ~ZEMTestTempDir() { Remove(); }
  ZEMTestTempDir(const ZEMTestTempDir&) = delete;
  ZEMTestTempDir& operator=(const ZEMTestTempDir&) = delete;

  bool IsValid() const { return !_Path.empty(); }
  const std::string& Path() const { return _Path; }
  // Removes the folder and what it holds; false when that failed.
  bool Remove() {
    if (_Path.empty()) return true;
    std::error_code error;
    std::filesystem::remove_all(_Path, error);
    if (error) return false;
    _Path.clear();
    return true;
  }

 private:
  std::string _Path;
};

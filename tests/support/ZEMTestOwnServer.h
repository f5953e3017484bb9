#pragma once
// A PostgreSQL server of one test's own, in a fresh folder, run by scripts/postgres.sh, for
// tests that stop and start their server under an open session or window. Run("start")
// gives the server's URI (the script's last line), Run("stop") stops it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/ZEMTestTempDir.h"

class ZEMTestOwnServer {
 public:
  explicit ZEMTestOwnServer(const char* prefix) : _Dir(prefix) {
    const char* scripts = std::getenv("SU_SCRIPTS_DIR");
    if (!scripts) {
      _Problem = "SU_SCRIPTS_DIR is not set (run the test through ctest)";
    } else if (!_Dir.IsValid()) {
      _Problem = "no temporary folder";
    } else if (::chmod(_Dir.Path().c_str(), 0755) != 0) {
      // The server runs as another user where the test runs as root: it must reach its folder.
      _Problem = "the temporary folder cannot be opened to the server's user";
    } else {
      _Script = std::string(scripts) + "/postgres.sh";
    }
  }

  bool IsValid() const { return _Problem.empty(); }
  const std::string& Problem() const { return _Problem; }

  // Runs the script's `action` on the server's folder; its last line of output.
  std::string Run(const char* action) const {
    std::string line;
    FILE* out = ::popen((_Script + " " + action + " " + _Dir.Path() + "/server 2>&1").c_str(), "r");
    if (!out) return std::string();
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) line = buffer;
    ::pclose(out);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }

 private:
  ZEMTestTempDir _Dir;
  std::string _Script;
  std::string _Problem;
};

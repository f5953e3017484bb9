// The command-line tool: the input, one argument per line, is given to the tool as its
// arguments and run in this process on the bundled sample (b.db, made from
// samples/bicycle.json, b.json and the demo record d.record, in the current folder) or on
// deep.db, the sample with a chain of 20000 nodes below one of its leaves. Any arguments end
// with exit status 0, 1 or 2, without a crash, and leave no host object alive.
//
// After an empty line, the rest of the input is written to in.record before the run, so a
// replay (`replay`, `b.db`, `in.record`) plays any record on the real panel.
//
// The tool runs in a scratch folder of its own (the current folder during the run). An argument that could name a file outside
// it (an absolute path, "..") makes the input uninteresting, and so does a generated
// structure of more than a few thousand nodes; after each run the folder is put back as it
// was, and so are the environment variables the tool sets.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/ZEMFuzzFiles.h"
#include "host/om/ZEMBaseUnknown.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/sys/ZEMSysPreferenceRepository.h"

int ZEMCliMain(int argc, char** argv);

namespace {

constexpr std::size_t kMaxArguments = 32;
constexpr std::size_t kMaxArgument = 256;
constexpr std::size_t kMaxDigits = 4;  // numbers up to 9999: a generated structure stays quick

std::map<std::string, std::string>& Fixed() {
  static std::map<std::string, std::string> files;
  return files;
}
long g_LiveAfterWarmUp = 0;

// A structure far deeper than any tree a user builds: each of the chain's nodes is the only
// child of the one before, expanded, below the last node of the sample.
constexpr char kDeepChain[] =
    "INSERT INTO nodes(gate, seq, parent, kind, label, key, flags, first, second, target)"
    " WITH RECURSIVE c(n) AS (SELECT (SELECT MAX(seq) FROM nodes) + 1"
    "  UNION ALL SELECT n + 1 FROM c WHERE n < (SELECT MAX(seq) FROM nodes) + 20000)"
    " SELECT 0, n, n - 1, 0, 'deep', NULL, 1, 0, 0, 0 FROM c;"
    "UPDATE info SET value = (SELECT MAX(seq) FROM nodes) WHERE key = 'nodeCount';";

void MakeDeep(const std::string& from, const std::string& path) {
  if (!ZEMFuzzFiles::Write(path, from)) ZEMFuzzFiles::Abort("cannot write " + path);
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, kDeepChain, nullptr, nullptr, nullptr) == SQLITE_OK;
  const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  if (!ok) ZEMFuzzFiles::Abort("cannot make " + path + ": " + why);
}

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += " '" + a + "'";
  std::fprintf(stderr, "cli: %s\n  selectunder%s\n", what, line.c_str());
  std::abort();
}

bool Harmless(const std::string& arg) {
  if (arg.size() > kMaxArgument || arg.find('\0') != std::string::npos) return false;
  if (!arg.empty() && arg[0] == '/') return false;
  if (arg.find("..") != std::string::npos || arg.find('~') == 0) return false;
  std::size_t digits = 0;
  for (char c : arg) digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
  return digits <= kMaxDigits;
}

// Puts the scratch folder back: only the fixed files, with their first contents; and the
// process as a new run of the tool finds it: no cached preferences, the first environment.
void Restore() {
  ZEMSysPreferenceRepository::ReleaseAll();
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(ZEMFuzzFiles::Scratch(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (!Fixed().count(name)) fs::remove_all(entry.path(), ignored);
  }
  for (const auto& [name, bytes] : Fixed()) {
    const std::string path = ZEMFuzzFiles::Path(name);
    if (ZEMFuzzFiles::Read(path) != bytes) {
      fs::remove_all(path, ignored);
      if (!ZEMFuzzFiles::Write(path, bytes)) ZEMFuzzFiles::Abort("cannot restore " + path);
    }
  }
  setenv("SELECTUNDER_PREFS_DIR", ZEMFuzzFiles::Path("prefs").c_str(), 1);
  unsetenv("UWP_SelectUnderOnExtension");
}

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  static char program[] = "selectunder";
  argv.push_back(program);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The tool runs in the scratch folder; libFuzzer keeps its own (corpus, artifacts).
  static const std::string home = std::filesystem::current_path().string();
  if (chdir(ZEMFuzzFiles::Scratch().c_str()) != 0) ZEMFuzzFiles::Abort("cannot enter " + ZEMFuzzFiles::Scratch());
  std::fflush(stdout);
  const int rc = ZEMCliMain(static_cast<int>(args.size() + 1), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  if (chdir(home.c_str()) != 0) ZEMFuzzFiles::Abort("cannot go back to " + home);
  Restore();
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SELECTUNDER_USAGE_LOG", "off", 0);
  // What the tool prints is not looked at; its messages on standard error are, when wanted
  // (-close_fd_mask=2 silences them).
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) < 0) ZEMFuzzFiles::Abort("cannot send standard output to /dev/null");
  close(null);

  const std::string sample = SU_SOURCE_DIR "/samples/bicycle.json";
  ZEMUnicodeString error;
  if (!ZEMPLMJsonImport::ImportToFile(QString::fromStdString(sample), QString::fromStdString(ZEMFuzzFiles::Path("b.db")), error))
    ZEMFuzzFiles::Abort("the sample does not import: " + error.ToUtf8());
  Fixed()["b.db"] = ZEMFuzzFiles::Read(ZEMFuzzFiles::Path("b.db"));
  MakeDeep(Fixed()["b.db"], ZEMFuzzFiles::Path("deep.db"));
  Fixed()["deep.db"] = ZEMFuzzFiles::Read(ZEMFuzzFiles::Path("deep.db"));
  Fixed()["b.json"] = ZEMFuzzFiles::Read(sample);
  Fixed()["d.record"] = ZEMFuzzFiles::Read(SU_SOURCE_DIR "/samples/demo.record");
  for (const auto& [name, bytes] : Fixed())
    if (bytes.empty()) ZEMFuzzFiles::Abort("no sample for " + name);
  Restore();

  // The first run loads the module, whose registrations stay for the process; the objects
  // alive after it are the baseline of every later run.
  const std::vector<std::string> warmUp = {"select", "b.db", "--pick", "Bicycle", "--list", "types"};
  if (Run(warmUp) != 0) Fail("the warm-up run fails", warmUp);
  g_LiveAfterWarmUp = ZEMBaseUnknown::GetLiveObjectCount();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string record;
  const std::size_t blank = text.find("\n\n");
  const bool hasRecord = blank != std::string::npos;
  if (hasRecord) {
    record = text.substr(blank + 2);
    text.resize(blank);
  }
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    if (args.size() > kMaxArguments || !Harmless(args.back())) return 0;
    start = end + 1;
  }
  if (hasRecord && !ZEMFuzzFiles::Write(ZEMFuzzFiles::Path("in.record"), record))
    ZEMFuzzFiles::Abort("cannot write in.record");
  const int rc = Run(args);
  if (rc < 0 || rc > 2) Fail("the exit status is not 0, 1 or 2", args);
  if (ZEMBaseUnknown::GetLiveObjectCount() != g_LiveAfterWarmUp) Fail("host objects are left alive after the run", args);
  return 0;
}

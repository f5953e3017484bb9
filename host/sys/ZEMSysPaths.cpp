#include "host/sys/ZEMSysPaths.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The resource folder seen from the host library's folder in an install prefix.
#ifndef SU_LIBDIR_TO_RESOURCES
#define SU_LIBDIR_TO_RESOURCES "../../share/selectunder"
#endif

namespace {

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ParentOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The directory of the shared library this code is linked into: the host library itself.
std::string OwnLibraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryDirectory), &info) == 0 || !info.dli_fname)
    return {};
  std::string file = info.dli_fname;
  if (file.empty()) return {};
  char* resolved = realpath(file.c_str(), nullptr);
  if (resolved) {
    file = resolved;
    std::free(resolved);
  }
  return ParentOf(file);
}

}  // namespace

ZEMString ZEMSysPaths::GetResourceDirectory() {
  std::string overridden = NonEmptyEnv("SELECTUNDER_RESOURCES");
  if (!overridden.empty()) return overridden;
  // The library's place does not change during a run. An install keeps the resources at
  // SU_LIBDIR_TO_RESOURCES from the library folder, which can be several levels deep
  // (lib/x86_64-linux-gnu/selectunder); the build tree keeps its libraries in
  // lib/selectunder, two levels down.
  static const std::string installed = [] {
    std::string lib = OwnLibraryDirectory();
    if (lib.empty()) return std::string();
    struct stat st {};
    const std::string prefix = lib + "/" SU_LIBDIR_TO_RESOURCES;
    if (stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return prefix;
    return ParentOf(ParentOf(lib)) + "/share/selectunder";
  }();
  return installed;
}

ZEMString ZEMSysPaths::GetConfigDirectory() {
  std::string overridden = NonEmptyEnv("SELECTUNDER_PREFS_DIR");
  if (!overridden.empty()) return overridden;
  std::string xdg = NonEmptyEnv("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/selectunder";
  std::string home = NonEmptyEnv("HOME");
  if (!home.empty()) return home + "/.config/selectunder";
  return {};
}

bool ZEMSysPaths::MakeDirectories(const ZEMString& path) {
  const std::string& p = path.Std();
  if (p.empty()) return false;
  struct stat st {};
  if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentOf(p);
  if (parent != p && !MakeDirectories(parent)) return false;
  if (mkdir(p.c_str(), 0700) == 0 || errno == EEXIST)
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}

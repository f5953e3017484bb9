// selectunder-hostinfo: loads the plug-in libraries on the module search path (or those
// named on the command line) and lists each with the class names it registered.
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "host/om/ZEMModuleLoader.h"

namespace {
void PrintUsage() {
  std::printf(
      "usage: selectunder-hostinfo [LIBRARY-OR-FOLDER...]\n"
      "Loads the host's plug-in libraries and lists the class names each registered.\n"
      "Without arguments it loads every *.so on the module search path\n"
      "(SELECTUNDER_MODULE_PATH, colon-separated, or the host library's own folder),\n"
      "less the host's own libraries.\n");
}
}  // namespace

// Exit status is 0 for help, for an empty list and when every load succeeded, and 1 once any load
// failed.
int main(int argc, char** argv) {
  ZEMListValZEMUnicodeString folders;
  ZEMListValZEMUnicodeString libraries;
  for (int i = 1; i < argc; ++i) {
    // Help wins at any position, since loading starts only after all arguments are read.
    if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      PrintUsage();
      return 0;
    }
    const ZEMUnicodeString arg = ZEMUnicodeString::BuildFromChar(argv[i]);
    // Whatever is not an existing folder counts as a library, so a mistyped folder name goes to
    // Load below as a library path.
    if (QFileInfo(arg.Qt()).isDir())
      folders.Append(arg);
    else
      libraries.Append(arg);
  }
  // One argument is enough to leave the default path out: with a single library named, folders
  // stays empty and no search path line is printed.
  if (argc == 1) folders = ZEMModuleLoader::GetSearchPath();
  // Named libraries stay ahead of found ones, so one that is both is listed at its named place.
  libraries.Append(ZEMModuleLoader::FindLibraries(folders));

  if (!folders.IsEmpty()) {
    QStringList shown;
    for (const ZEMUnicodeString& f : folders) shown << f.Qt();
    std::printf("Module search path: %s\n", shown.join(u':').toUtf8().constData());
  }
  if (libraries.IsEmpty()) {
    std::printf("No plug-in libraries found on the module search path.\n");
    return 0;
  }

  int failed = 0;
  QStringList listed;  // canonical paths: a library named twice is listed once
  for (const ZEMUnicodeString& path : libraries) {
    ZEMUnicodeString message;
    // A failed load is counted and the loop goes on, so one bad library does not hide the rest.
    if (FAILED(ZEMModuleLoader::Load(path, &message))) {
      std::printf("%s\n  error: %s\n", path.ConvertToChar(), message.ConvertToChar());
      ++failed;
      continue;
    }
    ZEMModuleLoader::Library library;
    if (!ZEMModuleLoader::GetLoaded(path, library) || listed.contains(library._Path.Qt())) continue;
    listed << library._Path.Qt();
    std::printf("%s\n", library._Path.ConvertToChar());
    if (!library._HasMarker) std::printf("  (no module marker: not a host module library)\n");
    if (library._ClassNames.IsEmpty()) std::printf("  (registered no class name)\n");
    for (const ZEMString& name : library._ClassNames) std::printf("  %s\n", name.CastToCharPtr());
  }
  // The count is reduced to 1 because a POSIX exit status keeps 8 bits: 256 failures would read as
  // 0.
  return failed ? 1 : 0;
}

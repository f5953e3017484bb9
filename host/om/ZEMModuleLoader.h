#pragma once
// Loads module libraries at run time. Loading a library runs its static initialisation,
// which builds its module objects; the loader then walks their registration tables once
// and records which class names each library entered. A loaded library stays loaded for
// the process: the class dictionary keeps pointers into it. Call on the UI thread.
#include "host/base/ZEMList.h"
#include "host/base/ZEMResult.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMOMModule.h"

class ZEMModuleLoader {
 public:
  // What the loader knows about one loaded library.
  struct Library {
    ZEMUnicodeString _Path;           // canonical path
    ZEMListValZEMString _ClassNames;  // entered by its registration tables, in order
    int _ModuleCount = 0;             // module objects it built
    bool _HasMarker = false;          // exports ZEMModuleMarker, which returned 1
  };

  // Loads the library at `path` (a file path) and walks the registration tables of the
  // modules it built. S_OK when it is loaded, also when it was loaded before (its tables
  // are not walked again). E_FAIL when it cannot be loaded: nothing is loaded and
  // *pMessage (when given) says why, with the dynamic linker's own words.
  static HRESULT Load(const ZEMUnicodeString& path, ZEMUnicodeString* pMessage = nullptr);

  // The module folders: SELECTUNDER_MODULE_PATH (colon-separated) when it is set and not
  // empty, else the host library's own folder (build tree: build/lib/selectunder; install:
  // <prefix>/<libdir>/selectunder).
  static ZEMListValZEMUnicodeString GetSearchPath();
  // The shared libraries (*.so) in `folders`, each folder sorted by file name, less the
  // host's own libraries (libzemhost.so, libzemhostqt.so), which sit beside the modules; a
  // folder that does not exist adds nothing.
  static ZEMListValZEMUnicodeString FindLibraries(const ZEMListValZEMUnicodeString& folders);

  // Every library loaded so far, in load order.
  static ZEMListVal<Library> ListLoaded();
  // The record of the loaded library at `path`; false when it is not loaded.
  static bool GetLoaded(const ZEMUnicodeString& path, Library& library);
  // An exported symbol of a loaded library, or null (not loaded, or no such symbol).
  static void* FindSymbol(const ZEMUnicodeString& path, const char* name);
};

#pragma once
// Where the host finds its installed resources and keeps its per-user files.
#include "host/base/ZEMString.h"

class ZEMSysPaths {
 public:
  // The resource directory, holding msg/ and icons/: $SELECTUNDER_RESOURCES when it is set
  // and not empty, else <datadir>/selectunder of the install prefix, found from the directory
  // of libzemhost.so through the relative path from <libdir>/selectunder to it, else (the
  // build tree) <directory of libzemhost.so>/../../share/selectunder. Empty when the library
  // is not found.
  static ZEMString GetResourceDirectory();

  // The per-user configuration directory: $SELECTUNDER_PREFS_DIR when it is set and not
  // empty, else $XDG_CONFIG_HOME/selectunder (an absolute XDG_CONFIG_HOME only), else
  // $HOME/.config/selectunder. Empty when none of them is usable. Not created here.
  static ZEMString GetConfigDirectory();

  // Creates a directory and its missing parents (mode 0700 for the ones it creates).
  // True when the directory exists afterwards.
  static bool MakeDirectories(const ZEMString& path);
};

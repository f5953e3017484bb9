#pragma once
// Module objects. A module library builds one static ZEMOMModule during its static
// initialisation and hands it the bounds of its registration table; the object records
// itself with the host as pending. The host then walks each pending table once, calling
// every registration function exactly once, and creates objects by class name.
#include <vector>

#include "host/base/ZEMString.h"

class ZEMOMModule;

// Marks what a module library exports to the host, under its plain (unmangled) name.
#define ZEM_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Every module library exports a marker function under this name; it returns 1 and does
// nothing else. The loader reads it to tell host modules from other libraries.
inline constexpr const char ZEMModuleMarkerName[] = "ZEMModuleMarker";
using ZEMModuleMarkerFunction = int (*)();

// A registration function enters the module's class names into the class dictionary and
// returns the address of its module object.
using ZEMOMRegistrationFunction = ZEMOMModule* (*)();

// The bounds of a registration table: [_pStart, _pEnd). Null slots are skipped.
struct ZEMOMModuleInfo {
  const ZEMOMRegistrationFunction* _pStart;
  const ZEMOMRegistrationFunction* _pEnd;
};

class ZEMOMModule {
 public:
  // Records the table with the host; nothing is called yet.
  explicit ZEMOMModule(const ZEMOMModuleInfo& info);
  ZEMOMModule(const ZEMOMModule&) = delete;
  ZEMOMModule& operator=(const ZEMOMModule&) = delete;
  // A module destroyed before its walk (its library unloaded) leaves the pending list.
  ~ZEMOMModule();

  const ZEMOMModuleInfo& GetInfo() const { return _Info; }
  bool IsWalked() const { return _Walked; }
  // Path of the library (or program) that holds this object, as the dynamic linker names it.
  ZEMString GetLibraryPath() const;
  // Calls each registration function of the table once, crediting the entries to this
  // module's library; later calls do nothing. Gives the number of functions called.
  int Walk();

  // Walks every pending module, in construction order, and gives them; the pending list
  // is empty afterwards.
  static std::vector<ZEMOMModule*> WalkPending();
  // Removes the first pending module from the list and gives it (not walked), or null.
  static ZEMOMModule* TakePending();
  static int PendingCount();

 private:
  ZEMOMModuleInfo _Info;
  bool _Walked = false;
};

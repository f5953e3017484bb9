#pragma once
// The class-name dictionary: modules enter the class names they implement with a factory,
// and the host creates objects by name. Process-wide; entries stay for the process, since
// a module library, once loaded, is never unloaded.
#include "host/base/ZEMList.h"
#include "host/base/ZEMString.h"

class ZEMBaseUnknown;
class ZEMOMModule;

// A factory takes the creation argument (which it may ignore) and returns a new object with
// one reference for the caller, or null when it could not build one. The void* it returns
// must be the object's ZEMBaseUnknown* (return static_cast<ZEMBaseUnknown*>(object)): host
// classes inherit ZEMBaseUnknown virtually, so the derived pointer is a different address.
using ZEMFactory = void* (*)(void* argument);

class ZEMFillDictionary {
 public:
  // One registered class name and the module library that entered it (the library's path,
  // or empty for a registration made outside a module's registration table).
  struct Entry {
    ZEMString _ClassName;
    ZEMString _Module;
  };

  // Enters `className` with `factory`. False for an empty name or a null factory, and for
  // a name already entered with another factory (the first one stays). Entering the same
  // name with the same factory again is accepted and changes nothing.
  static bool Register(const char* className, ZEMFactory factory);
  // The factory entered for `className`, or null.
  static ZEMFactory Lookup(const char* className);
  // Calls the factory of `className` with `argument`: a new object (one reference for the
  // caller), or null when the name is unknown, the factory gives nothing or it throws.
  static ZEMBaseUnknown* CreateByName(const char* className, void* argument = nullptr);
  // Every entry, in registration order.
  static ZEMListVal<Entry> ListRegistered();

 private:
  friend class ZEMOMModule;
  // The library whose registration table is being walked; Register credits its entries to
  // it. Empty outside a walk. Gives the previous one, for nested walks.
  static ZEMString SetRegisteringModule(const ZEMString& library);
};

#pragma once
// Interface identifiers. An identifier is one object in the host library; its address is
// its identity, and it knows how to find its interface in an object that inherits it.
class ZEMBaseUnknown;

struct ZEMIID {
  const char* name;
  void* (*cast)(ZEMBaseUnknown* object);  // null when the object does not offer it
};

using IID = ZEMIID;

// Declares, inside an interface or class body, the identifier and the class name the host
// uses to ask for it. Define the identifier once with ZEM_IMPLEMENT_INTERFACE.
#define ZEM_DECLARE_INTERFACE(Name) \
 public:                             \
  static const IID& ClassId();       \
  static const char* ClassName() { return #Name; }

#define ZEM_IMPLEMENT_INTERFACE(Name)                                                         \
  const IID& Name::ClassId() {                                                                \
    static const IID id{#Name, [](ZEMBaseUnknown* o) -> void* { return dynamic_cast<Name*>(o); }}; \
    return id;                                                                                \
  }                                                                                           \
  [[maybe_unused]] static const bool ZEMInterfaceRegistered_##Name = ZEMRegisterInterface(Name::ClassId());

// Every identifier defined with ZEM_IMPLEMENT_INTERFACE is registered under its class name
// when its library is loaded, so that callers that know an interface by name (an agent's
// element type) find it. The first identifier registered under a name stays.
bool ZEMRegisterInterface(const IID& iid);
// The identifier registered under `name`, or null.
const IID* ZEMFindInterface(const char* name);

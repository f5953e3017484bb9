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
// uses to ask for it. Define the identifier once with ZEM_IMPLEMENT_INTERFACE. The identifier
// is a constant object, made before any code runs: ClassId() is its address, which a
// QueryInterface compares without a call or a first-use test.
#define ZEM_DECLARE_INTERFACE(Name)                          \
 public:                                                     \
  static const IID _InterfaceId;                             \
  static const IID& ClassId() { return _InterfaceId; }       \
  static const char* ClassName() { return #Name; }

#define ZEM_IMPLEMENT_INTERFACE(Name)                                                            \
  constinit const IID Name::_InterfaceId{                                                        \
      #Name, [](ZEMBaseUnknown* o) -> void* { return dynamic_cast<Name*>(o); }};                 \
  [[maybe_unused]] static const bool ZEMInterfaceRegistered_##Name = ZEMRegisterInterface(Name::ClassId());

// Every identifier defined with ZEM_IMPLEMENT_INTERFACE is registered under its class name
// when its library is loaded, so that callers that know an interface by name (an agent's
// element type) find it. The first identifier registered under a name stays.
bool ZEMRegisterInterface(const IID& iid);
// The identifier registered under `name`, or null.
const IID* ZEMFindInterface(const char* name);

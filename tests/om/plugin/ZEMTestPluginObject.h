#pragma once
// The one class of the test plug-in: a counted object with a meta-class of its own.
#include "host/om/ZEMBaseUnknown.h"

class ZEMTestPluginObject : public virtual ZEMBaseUnknown {
 public:
  explicit ZEMTestPluginObject(void* argument);

  // The class's meta-class, made on first use under om_guard.
  static ZEMMetaClass* MetaObject();
  ZEMMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // How often MetaObject found the meta-class unset and asked the object modeler for it.
  static int RetrievalCount();
  static bool IsMetaObjectSet();

  bool HadArgument() const { return _HadArgument; }

 protected:
  ~ZEMTestPluginObject() override = default;

 private:
  bool _HadArgument;
};

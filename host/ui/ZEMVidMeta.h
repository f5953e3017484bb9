#pragma once
// Meta-class declaration for the toolkit's classes. Each class gets its own meta-class with
// its base's as parent, so handlers can test a target with IsAKindOf("ZEMVidCtlSimpleCombo")
// and classes derived outside the host (a module's combo) can name it as their base.
#include <mutex>

#include "host/om/ZEMMetaClass.h"

// Inside the class body: the static retrieval and the three virtual queries.
#define ZEM_VID_DECLARE_META                                \
 public:                                                    \
  static ZEMMetaClass* MetaObject();                        \
  ZEMMetaClass* GetMetaObject() const override;             \
  const char* IsA() const override;                         \
  int IsAKindOf(const char* className) const override;

// In the source file: `Base` is the class whose meta-class is the parent.
#define ZEM_VID_IMPLEMENT_META(Class, Base)                                                  \
  ZEMMetaClass* Class::MetaObject() {                                                        \
    static std::atomic<ZEMMetaClass*> slot{nullptr};                                         \
    return ZEMRetrieveMetaOnce(slot, [] {                                                    \
      return fct_RetrieveMetaObject(#Class, ZEMMetaClass::Implementation, Base::MetaObject(), \
                                    "ZEMNull", "VisualizationBase", sizeof(Class));          \
    });                                                                                      \
  }                                                                                          \
  ZEMMetaClass* Class::GetMetaObject() const { return MetaObject(); }                        \
  const char* Class::IsA() const { return MetaObject()->IsA(); }                             \
  int Class::IsAKindOf(const char* className) const { return MetaObject()->IsAKindOf(className); }

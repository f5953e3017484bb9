/*
 * Builds a small family of classes from one template and checks that their meta-classes answer
 * type questions and are linked from derived to base. Each instantiation creates its meta-class on
 * first use, asking its base for one first, so the chain grows from the top down. Later requests,
 * by class, by object or by name, must return the same pointer.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "host/om/ZEMBaseUnknown.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/om/ZEMMetaClass.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// A three-level chain below ZEMBaseUnknown, each class declaring its meta-class the way a
// module class does: a pointer set once under om_guard, read without the lock once set.
template <const char* Name, class Base>
class ZEMMetaTestClass : public Base {
 public:
  // The lock has to be recursive: Base::MetaObject() runs while it is held and takes it again. A
  // first call on the square class goes through polygon and shape up to ZEMBaseUnknown, and the
  // pointers are then set from the top down.
  static ZEMMetaClass* MetaObject() {
    std::lock_guard<std::recursive_mutex> lock(om_guard);
    if (!_pMeta)
      _pMeta = fct_RetrieveMetaObject(Name, ZEMMetaClass::Implementation, Base::MetaObject(),
                                      "ZEMNull", "ZEMMetaTestFramework", sizeof(ZEMMetaTestClass));
    return _pMeta;
  }
  ZEMMetaClass* GetMetaObject() const override { return _pMeta ? _pMeta : MetaObject(); }
  const char* IsA() const override { return GetMetaObject()->IsA(); }
  int IsAKindOf(const char* className) const override {
    return GetMetaObject()->IsAKindOf(className);
  }

 private:
  // Each instantiation has its own static pointer, so classes with different names never share a
  // meta-class.
  static inline ZEMMetaClass* _pMeta = nullptr;
};

// Declares no meta-class, so the MetaObject that the shape class calls on its base is the one of
// ZEMBaseUnknown. That is why this class's own name is no kind of the square below.
class ZEMMetaTestRoot : public virtual ZEMBaseUnknown {};
// The names are arrays with static storage because a string literal cannot be a template argument.
constexpr char kShape[] = "ZEMMetaTestShape";
constexpr char kPolygon[] = "ZEMMetaTestPolygon";
constexpr char kSquare[] = "ZEMMetaTestSquare";
constexpr char kCircle[] = "ZEMMetaTestCircle";
using ZEMMetaTestShape = ZEMMetaTestClass<kShape, ZEMMetaTestRoot>;
using ZEMMetaTestPolygon = ZEMMetaTestClass<kPolygon, ZEMMetaTestShape>;
using ZEMMetaTestSquare = ZEMMetaTestClass<kSquare, ZEMMetaTestPolygon>;
using ZEMMetaTestCircle = ZEMMetaTestClass<kCircle, ZEMMetaTestShape>;

using MetaClass = ZEMLeakCheckedTest;

TEST_F(MetaClass, IsAAndIsAKindOfFollowTheChain) {
  ZEMBaseUnknown_var square = ZEMBaseUnknown_var::Adopt(new ZEMMetaTestSquare);
  ZEMBaseUnknown_var circle = ZEMBaseUnknown_var::Adopt(new ZEMMetaTestCircle);
  ZEMBaseUnknown_var root = ZEMBaseUnknown_var::Adopt(new ZEMMetaTestRoot);
  ASSERT_TRUE(square && circle && root);

  // Through the ZEMBaseUnknown pointer: the most derived class answers.
  EXPECT_STREQ(square->IsA(), "ZEMMetaTestSquare");
  EXPECT_STREQ(circle->IsA(), "ZEMMetaTestCircle");
  EXPECT_STREQ(root->IsA(), "ZEMBaseUnknown") << "a class without a meta-class answers its base's";

  // Holds a borrowed pointer. The three handles above keep the objects alive while the table is
  // used.
  struct Case {
    ZEMBaseUnknown* object;
    const char* name;
    int kind;
  };
  const Case cases[] = {
      {square, "ZEMMetaTestSquare", 1},
      {square, "ZEMMetaTestPolygon", 1},
      {square, "ZEMMetaTestShape", 1},
      {square, "ZEMBaseUnknown", 1},
      {square, "ZEMMetaTestCircle", 0},
      {square, "ZEMMetaTestRoot", 0},
      {square, "zemmetatestsquare", 0},
      {square, "", 0},
      {square, nullptr, 0},
      {circle, "ZEMMetaTestShape", 1},
      {circle, "ZEMMetaTestPolygon", 0},
      {root, "ZEMBaseUnknown", 1},
      {root, "ZEMMetaTestShape", 0},
  };
  // For example, the circle's chain is circle, shape, ZEMBaseUnknown. It never passes polygon, so
  // that row expects 0.
  for (const Case& c : cases)
    EXPECT_EQ(c.object->IsAKindOf(c.name), c.kind)
        << c.object->IsA() << " kind of " << (c.name ? c.name : "null");
}

TEST_F(MetaClass, EachClassGetsOneMetaClassLinkedToItsBase) {
  ZEMMetaClass* square = ZEMMetaTestSquare::MetaObject();
  ZEMMetaClass* polygon = ZEMMetaTestPolygon::MetaObject();
  ZEMMetaClass* shape = ZEMMetaTestShape::MetaObject();
  // Counted once the whole chain exists, so any later rise would mean that a meta-class was made
  // twice.
  const int count = fct_MetaObjectCount();

  EXPECT_EQ(square->GetBase(), polygon);
  EXPECT_EQ(polygon->GetBase(), shape);
  EXPECT_EQ(shape->GetBase(), ZEMBaseUnknown::MetaObject());
  EXPECT_EQ(ZEMBaseUnknown::MetaObject()->GetBase(), nullptr);

  ZEMBaseUnknown_var object = ZEMBaseUnknown_var::Adopt(new ZEMMetaTestSquare);
  EXPECT_EQ(object->GetMetaObject(), square);
  EXPECT_EQ(object->GetMetaObject(), square);
  EXPECT_EQ(ZEMMetaTestSquare::MetaObject(), square);
  // Asking the object modeler again by name finds the same one and makes none.
  {
    std::lock_guard<std::recursive_mutex> lock(om_guard);
    // Framework and size differ from those of the first request. The checks at the end show that
    // the first values stay.
    EXPECT_EQ(fct_RetrieveMetaObject("ZEMMetaTestSquare", ZEMMetaClass::Implementation, polygon,
                                     "ZEMNull", "Other", 1),
              square);
  }
  EXPECT_EQ(fct_MetaObjectCount(), count);
  EXPECT_EQ(square->GetObjectSize(), sizeof(ZEMMetaTestSquare));
  EXPECT_STREQ(square->GetFramework(), "ZEMMetaTestFramework");
}

}  // namespace

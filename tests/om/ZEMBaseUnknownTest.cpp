/*
 * Exercises reference counting, interface queries, smart handles, weak references and allocation
 * failure on small shape classes. Squares are made with plain new, which hands over one reference,
 * so each case either releases that reference by hand or gives it to a handle through Adopt. The
 * live object count, compared with its value at the start of a case, shows whether an object is
 * really gone.
 */
#include "host/om/ZEMBaseUnknown.h"

#include <gtest/gtest.h>

#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class ITestShape : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ITestShape)
 public:
  virtual int Sides() const = 0;
};
ZEM_IMPLEMENT_INTERFACE(ITestShape)

class ITestColour : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ITestColour)
 public:
  virtual int Colour() const = 0;
};
ZEM_IMPLEMENT_INTERFACE(ITestColour)

class Square : public ITestShape {
 public:
  int Sides() const override { return 4; }
};

// Both interfaces inherit ZEMBaseUnknown virtually, so the object has a single base part and one
// reference count whichever interface it is reached through.
class RedSquare : public Square, public ITestColour {
 public:
  int Colour() const override { return 0xff0000; }
};

using Counted = ZEMLeakCheckedTest;

TEST_F(Counted, CreationGivesOneReferenceAndLastReleaseDeletes) {
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  auto* s = new Square;
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 1);
  EXPECT_EQ(s->RefCount(), 1u);
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before);
}

TEST_F(Counted, QueryInterfaceFindsInheritedInterfacesOnly) {
  auto sq = ZEMVar<Square>::Adopt(new Square);
  auto shape = ZEMQueryVar<ITestShape>(sq);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->Sides(), 4);
  // The count is 2 because the queried handle holds a reference of its own. The failed query below
  // must leave it at 2.
  EXPECT_EQ(sq->RefCount(), 2u);
  EXPECT_FALSE(ZEMQueryVar<ITestColour>(sq));
  EXPECT_EQ(sq->RefCount(), 2u);

  auto red = ZEMVar<RedSquare>::Adopt(new RedSquare);
  // The query starts from the ITestShape side, which has no inheritance link to ITestColour, so it
  // succeeds only if the whole object is searched.
  auto colour = ZEMQueryVar<ITestColour>(static_cast<ITestShape*>(red.get()));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->Colour(), 0xff0000);
  // The value 1 is no object's address, so the Release below works only if the query has
  // overwritten p.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(red->QueryInterface(ZEMBaseUnknown::ClassId(), &p), S_OK);
  // Cast back to exactly the type asked for, since a void pointer carries no offset to a virtual
  // base. The Release returns the reference that the query added.
  static_cast<ZEMBaseUnknown*>(p)->Release();
}

TEST_F(Counted, VarReleasesOnReassignmentAndDestruction) {
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  {
    ZEMBaseUnknown_var a = ZEMBaseUnknown_var::Adopt(new Square);
    ZEMBaseUnknown_var b = a;
    EXPECT_EQ(a->RefCount(), 2u);
    b = ZEMBaseUnknown_var::Adopt(new Square);
    EXPECT_EQ(a->RefCount(), 1u);
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 2);
    // Since b moved on, a holds the only reference to the first square, and this assignment drops
    // it.
    a = b;  // the first square goes
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 1);
    a = a;  // self-assignment keeps it
    EXPECT_EQ(a->RefCount(), 2u);
    b = nullptr;
    EXPECT_EQ(a->RefCount(), 1u);
  }
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before);
}

TEST_F(Counted, WeakReferenceTurnsNullAfterLastRelease) {
  auto* s = new Square;
  ZEMBaseUnknown_WR weak(s);
  ZEMBaseUnknown_WR copy = weak;
  EXPECT_EQ(s->RefCount(), 1u);  // weak references hold none
  {
    ZEMBaseUnknown_var strong = weak.Get();
    EXPECT_EQ(strong.get(), s);
    EXPECT_EQ(s->RefCount(), 2u);
  }
  s->Release();
  EXPECT_TRUE(weak.IsGone());
  EXPECT_FALSE(copy.Get());
  ZEMBaseUnknown_WR later;
  later = copy;  // copying a dead reference stays dead
  EXPECT_TRUE(later.IsGone());
}

TEST_F(Counted, WeakReferencesOutlivingOrPrecedingTheObjectAreSafe) {
  ZEMBaseUnknown_WR outer;
  {
    auto v = ZEMBaseUnknown_var::Adopt(new Square);
    { ZEMBaseUnknown_WR inner(v); }  // dropped before the object: the block stays with it
    outer = v.get();
    EXPECT_FALSE(outer.IsGone());
  }
  EXPECT_TRUE(outer.IsGone());
}

TEST_F(Counted, AnObjectMadeWhereADeadOneWasGetsItsOwnWeakBlock) {
  // The pool hands the dead square's slot to the next one: the side table must not give the
  // new object the block that a weak reference still holds for the old one.
  auto keep = ZEMVar<Square>::Adopt(new Square);  // so that the pool keeps its chunk
  auto* first = new Square;
  ZEMBaseUnknown_WR toFirst(first);
  first->Release();
  ASSERT_TRUE(toFirst.IsGone());
  auto second = ZEMVar<Square>::Adopt(new Square);
  // Only the address in first is compared here. The object behind it is already deleted and must
  // not be used.
  ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(first)) << "the slot is reused";
  ZEMBaseUnknown_WR toSecond(second.get());
  EXPECT_EQ(toSecond.Get().get(), second.get());
  EXPECT_TRUE(toFirst.IsGone());
  EXPECT_EQ(second->RefCount(), 1u);
  second = nullptr;
  EXPECT_TRUE(toSecond.IsGone()) << "the second object's block is told of its end";
}

TEST_F(Counted, FailingAllocatorGivesNullAndBuildsNothing) {
  long before = ZEMBaseUnknown::GetLiveObjectCount();
  // Lets one allocation pass and makes the next one fail. The failed new yields null without
  // running a constructor, so three attempts add only two live objects.
  ZEMBaseUnknown::FailAllocations(1, 1);
  auto* first = new Square;  // skipped
  auto* second = new Square;  // fails
  auto* third = new Square;  // allocator works again
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), before + 2);
  first->Release();
  third->Release();
}

}  // namespace

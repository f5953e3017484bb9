/*
 * Checks a process-wide table that maps class names to factory functions: what it accepts, how it
 * looks names up, how it builds objects and how it lists its entries. The small factories below
 * cover an object, no object and a throwing constructor. Entries outlive the case that made them,
 * so a name used in one case must not be reused in another. Created objects arrive as
 * ZEMBaseUnknown pointers with one reference, which the cases adopt into handles.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/om/ZEMBaseUnknown.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/om/ZEMFillDictionary.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Inherits ZEMBaseUnknown virtually, as host classes do, so a factory that returned the
// derived pointer instead of the ZEMBaseUnknown* would show.
class ZEMDictTestObject : public virtual ZEMBaseUnknown {
 public:
  // Keeps the argument as received, so a case can see what the dictionary passed to the factory.
  explicit ZEMDictTestObject(void* argument) : _pArgument(argument) {}
  void* _pArgument;
  int _Padding[4] = {};
};

class ZEMDictTestThrower : public virtual ZEMBaseUnknown {
 public:
  // When a constructor throws, the new expression frees the memory itself, so the factory has
  // nothing to clean up.
  ZEMDictTestThrower() { throw std::runtime_error("constructor failed"); }
};

void* CreateObject(void* argument) {
  ZEMDictTestObject* object = new ZEMDictTestObject(argument);
  // The conversion to ZEMBaseUnknown must come before the pointer turns into void, because the
  // receiver cannot work out the offset of a virtual base afterwards.
  return object ? static_cast<ZEMBaseUnknown*>(object) : nullptr;
}
// Builds the same object as CreateObject but has another address, which is what makes it a
// conflicting factory for a name already taken.
void* CreateOther(void* argument) { return CreateObject(argument); }
void* CreateNothing(void*) { return nullptr; }
void* CreateThrowing(void*) { return static_cast<ZEMBaseUnknown*>(new ZEMDictTestThrower); }

using Dictionary = ZEMLeakCheckedTest;

// The dictionary is process-wide: every case enters names of its own.

TEST_F(Dictionary, RejectsEmptyNamesAndNullFactories) {
  EXPECT_FALSE(ZEMFillDictionary::Register(nullptr, &CreateObject));
  EXPECT_FALSE(ZEMFillDictionary::Register("", &CreateObject));
  EXPECT_FALSE(ZEMFillDictionary::Register("DictNullFactory", nullptr));
  EXPECT_EQ(ZEMFillDictionary::Lookup("DictNullFactory"), nullptr);
  EXPECT_EQ(ZEMFillDictionary::Lookup(""), nullptr);
  EXPECT_EQ(ZEMFillDictionary::Lookup(nullptr), nullptr);
  EXPECT_EQ(ZEMFillDictionary::CreateByName(nullptr), nullptr);
}

TEST_F(Dictionary, FirstFactoryOfANameStays) {
  ASSERT_TRUE(ZEMFillDictionary::Register("DictTwice", &CreateObject));
  EXPECT_TRUE(ZEMFillDictionary::Register("DictTwice", &CreateObject)) << "same factory again";
  EXPECT_FALSE(ZEMFillDictionary::Register("DictTwice", &CreateOther));
  EXPECT_EQ(ZEMFillDictionary::Lookup("DictTwice"), &CreateObject);

  // Registering the same pair twice succeeds both times, so only counting the entries shows that
  // the second call added none.
  int entries = 0;
  for (const ZEMFillDictionary::Entry& e : ZEMFillDictionary::ListRegistered())
    if (e._ClassName == "DictTwice") ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(Dictionary, NamesAreCaseSensitiveAndWhole) {
  ASSERT_TRUE(ZEMFillDictionary::Register("DictExact", &CreateObject));
  EXPECT_EQ(ZEMFillDictionary::Lookup("dictexact"), nullptr);
  EXPECT_EQ(ZEMFillDictionary::Lookup("DictExac"), nullptr);
  EXPECT_EQ(ZEMFillDictionary::Lookup("DictExact "), nullptr);
  EXPECT_EQ(ZEMFillDictionary::Lookup("DictExact"), &CreateObject);
}

TEST_F(Dictionary, CreateByNameCallsTheFactoryWithTheArgument) {
  ASSERT_TRUE(ZEMFillDictionary::Register("DictCreate", &CreateObject));
  int argument = 0;
  ZEMBaseUnknown_var object =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName("DictCreate", &argument));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->RefCount(), 1u) << "the caller gets the one reference";
  // A dynamic_cast is needed here, as static_cast cannot go down from a virtual base.
  auto* typed = dynamic_cast<ZEMDictTestObject*>(object.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->_pArgument, &argument);

  ZEMBaseUnknown_var second =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName("DictCreate"));
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), object.get());
  // Without a second parameter the factory receives a null argument.
  EXPECT_EQ(dynamic_cast<ZEMDictTestObject*>(second.get())->_pArgument, nullptr);
}

TEST_F(Dictionary, CreateByNameGivesNullWhenNothingIsBuilt) {
  ASSERT_TRUE(ZEMFillDictionary::Register("DictNothing", &CreateNothing));
  ASSERT_TRUE(ZEMFillDictionary::Register("DictThrowing", &CreateThrowing));
  ASSERT_TRUE(ZEMFillDictionary::Register("DictNoMemory", &CreateObject));

  EXPECT_EQ(ZEMFillDictionary::CreateByName("DictUnknown"), nullptr);
  EXPECT_EQ(ZEMFillDictionary::CreateByName("DictNothing"), nullptr);
  // The constructor's exception stops in the dictionary; the memory went back (ASan and
  // the live-object check of the fixture see a leak).
  EXPECT_EQ(ZEMFillDictionary::CreateByName("DictThrowing"), nullptr);

  // Skips no allocation and fails the next one. The call with two zeros afterwards ends the
  // failing before the same name is tried again.
  ZEMBaseUnknown::FailAllocations(0, 1);
  EXPECT_EQ(ZEMFillDictionary::CreateByName("DictNoMemory"), nullptr);
  ZEMBaseUnknown::FailAllocations(0, 0);
  ZEMBaseUnknown_var built =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName("DictNoMemory"));
  EXPECT_TRUE(built) << "the allocator works again";
}

TEST_F(Dictionary, ListsNamesInRegistrationOrderWithoutModuleOutsideAWalk) {
  ASSERT_TRUE(ZEMFillDictionary::Register("DictListB", &CreateObject));
  ASSERT_TRUE(ZEMFillDictionary::Register("DictListA", &CreateObject));
  ZEMListVal<ZEMFillDictionary::Entry> entries = ZEMFillDictionary::ListRegistered();
  // The list counts from 1, so 0 can stand for a name that was not found.
  int b = 0, a = 0;
  for (int i = 1; i <= entries.Size(); ++i) {
    if (entries[i]._ClassName == "DictListB") b = i;
    if (entries[i]._ClassName == "DictListA") a = i;
  }
  ASSERT_NE(b, 0);
  ASSERT_NE(a, 0);
  // B was entered before A, so this order would fail if the list were sorted by name.
  EXPECT_LT(b, a);
  EXPECT_TRUE(entries[a]._Module.IsEmpty());
}

}  // namespace

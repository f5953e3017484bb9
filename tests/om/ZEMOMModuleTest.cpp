/*
 * Exercises module objects from construction to walk: building one only notes its table and puts
 * the module on a pending list that the whole program shares, and WalkPending or Walk later calls
 * the functions in that table. The registration functions append letters to one shared string, so
 * a single comparison shows which ran, how often and in what order. The fixture starts each test
 * with an empty list and an empty string.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMOMModule.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Registration functions that note the order in which they ran.
std::string g_Calls;
ZEMOMModule* RegisterA() {
  g_Calls += 'A';
  return nullptr;
}
ZEMOMModule* RegisterB() {
  g_Calls += 'B';
  return nullptr;
}

void* CreateNothing(void*) { return nullptr; }

class Module : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    // Modules built earlier in the program may still be pending; walking them here makes
    // PendingCount start at 0. The string is cleared afterwards because that walk may itself
    // append letters.
    ZEMOMModule::WalkPending();
    g_Calls.clear();
  }
};

TEST_F(Module, ConstructionRecordsTheTableWithoutCallingIt) {
  const ZEMOMRegistrationFunction table[] = {nullptr, &RegisterA};
  ZEMOMModule module(ZEMOMModuleInfo{std::begin(table), std::end(table)});
  EXPECT_EQ(ZEMOMModule::PendingCount(), 1);
  EXPECT_FALSE(module.IsWalked());
  EXPECT_EQ(g_Calls, "");
  EXPECT_EQ(module.GetInfo()._pStart, std::begin(table));
  EXPECT_EQ(module.GetInfo()._pEnd, std::end(table));
}

TEST_F(Module, WalkCallsEachFunctionOnceInTableOrderSkippingNullSlots) {
  const ZEMOMRegistrationFunction first[] = {nullptr, &RegisterA, nullptr, &RegisterB};
  const ZEMOMRegistrationFunction second[] = {&RegisterB};
  ZEMOMModule one(ZEMOMModuleInfo{std::begin(first), std::end(first)});
  ZEMOMModule two(ZEMOMModuleInfo{std::begin(second), std::end(second)});

  std::vector<ZEMOMModule*> walked = ZEMOMModule::WalkPending();
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[0], &one);
  EXPECT_EQ(walked[1], &two);
  // A and B come from the first table with its null slots passed over, the last B from the second
  // table.
  EXPECT_EQ(g_Calls, "ABB");
  EXPECT_TRUE(one.IsWalked());
  EXPECT_EQ(ZEMOMModule::PendingCount(), 0);

  EXPECT_TRUE(ZEMOMModule::WalkPending().empty());
  // Walking a module directly when its table has already run gives 0 and calls nothing.
  EXPECT_EQ(one.Walk(), 0);
  EXPECT_EQ(g_Calls, "ABB") << "a table is walked once";
}

TEST_F(Module, EmptyAndNullTablesCallNothing) {
  const ZEMOMRegistrationFunction nulls[] = {nullptr, nullptr};
  ZEMOMModule empty(ZEMOMModuleInfo{std::begin(nulls), std::begin(nulls)});
  ZEMOMModule onlyNulls(ZEMOMModuleInfo{std::begin(nulls), std::end(nulls)});
  ZEMOMModule none(ZEMOMModuleInfo{nullptr, nullptr});
  // The end lies before the start, so a loop that only compared the two for inequality would run
  // out of the array.
  ZEMOMModule reversed(ZEMOMModuleInfo{std::end(nulls), std::begin(nulls)});
  // The result lists modules, not calls: all four count as walked although no function ran.
  EXPECT_EQ(ZEMOMModule::WalkPending().size(), 4u);
  EXPECT_EQ(g_Calls, "");
}

TEST_F(Module, AModuleGoneBeforeItsWalkLeavesThePendingList) {
  const ZEMOMRegistrationFunction table[] = {&RegisterA};
  {
    ZEMOMModule module(ZEMOMModuleInfo{std::begin(table), std::end(table)});
    EXPECT_EQ(ZEMOMModule::PendingCount(), 1);
  }
  EXPECT_EQ(ZEMOMModule::PendingCount(), 0);
  EXPECT_TRUE(ZEMOMModule::WalkPending().empty());
  EXPECT_EQ(g_Calls, "");
}

// A registration function that enters a name credits it to the walked module's library.
ZEMOMModule* RegisterCredited() {
  ZEMFillDictionary::Register("ModuleCredited", &CreateNothing);
  return nullptr;
}

TEST_F(Module, EntriesMadeDuringAWalkAreCreditedToTheModulesLibrary) {
  // Static, as a module's object is: the dynamic linker knows which file holds it.
  static const ZEMOMRegistrationFunction table[] = {&RegisterCredited};
  static ZEMOMModule module(ZEMOMModuleInfo{std::begin(table), std::end(table)});
  ASSERT_FALSE(module.GetLibraryPath().IsEmpty()) << "the test program holds it";
  module.Walk();
  ASSERT_TRUE(ZEMFillDictionary::Register("ModuleAfterWalk", &CreateNothing));

  // Starting from a text that is neither empty nor a path makes both checks below fail if an entry
  // was never listed.
  ZEMString credited = "unset", after = "unset";
  for (const ZEMFillDictionary::Entry& e : ZEMFillDictionary::ListRegistered()) {
    if (e._ClassName == "ModuleCredited") credited = e._Module;
    if (e._ClassName == "ModuleAfterWalk") after = e._Module;
  }
  EXPECT_EQ(credited, module.GetLibraryPath());
  EXPECT_TRUE(after.IsEmpty()) << "the walk's credit ends with it";
}

// A registration function may build another module (as loading a library does): the walk
// reaches it too.
ZEMOMModule* RegisterNested() {
  g_Calls += 'N';
  static const ZEMOMRegistrationFunction inner[] = {&RegisterB};
  static ZEMOMModule innerModule(ZEMOMModuleInfo{std::begin(inner), std::end(inner)});
  return &innerModule;
}

TEST_F(Module, ModulesBuiltDuringAWalkAreWalkedToo) {
  const ZEMOMRegistrationFunction table[] = {&RegisterNested, &RegisterA};
  ZEMOMModule outer(ZEMOMModuleInfo{std::begin(table), std::end(table)});
  EXPECT_EQ(ZEMOMModule::WalkPending().size(), 2u);
  // The nested module joins the list while the outer table is running: N builds it, A finishes the
  // outer table, and only then does the walk reach B.
  EXPECT_EQ(g_Calls, "NAB");
  EXPECT_EQ(ZEMOMModule::PendingCount(), 0);
}

}  // namespace

// The module's registration and factory, with the library linked: its module object waits
// for the host's walk, which enters the class name with the exported factory.
#include <gtest/gtest.h>

#include <cstring>

#include "host/dialog/ZEMStateCommand.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMMetaClass.h"
#include "host/om/ZEMOMModule.h"
#include "tests/support/ZEMTestFixture.h"

extern "C" void* fctCreateZEMUNISelectUnderCmd(void* argument);
extern "C" int ZEMModuleMarker();

namespace {

using Registration = ZEMLeakCheckedTest;

TEST_F(Registration, TheWalkEntersTheClassNameWithTheFactory) {
  ZEMOMModule::WalkPending();
  EXPECT_EQ(ZEMFillDictionary::Lookup("ZEMUNISelectUnderCmd"), &fctCreateZEMUNISelectUnderCmd);
  EXPECT_EQ(ZEMModuleMarker(), 1);
  ZEMBaseUnknown* made = ZEMFillDictionary::CreateByName("ZEMUNISelectUnderCmd");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<ZEMStateCommand*>(made), nullptr);
  made->Release();
}

TEST_F(Registration, EachCallGivesItsOwnCommandWhateverTheArgument) {
  int anything = 7;
  auto* a = static_cast<ZEMBaseUnknown*>(fctCreateZEMUNISelectUnderCmd(nullptr));
  auto* b = static_cast<ZEMBaseUnknown*>(fctCreateZEMUNISelectUnderCmd(&anything));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The factory hands out the ZEMBaseUnknown address: a cast back finds the command.
  auto* command = dynamic_cast<ZEMStateCommand*>(a);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->GetName(), "ZEMUNISelectUnderCmd");
  // The class keeps the base's run-time identification.
  EXPECT_STREQ(a->IsA(), ZEMStateCommand::MetaObject()->IsA());
  EXPECT_STRNE(a->IsA(), "ZEMUNISelectUnderCmd");
  EXPECT_STREQ(a->IsA(), b->IsA());
  a->Release();
  b->Release();
}

TEST_F(Registration, NoMemoryGivesNoCommand) {
  const long live = ZEMBaseUnknown::GetLiveObjectCount();
  ZEMBaseUnknown::FailAllocations(0, 1);
  EXPECT_EQ(fctCreateZEMUNISelectUnderCmd(nullptr), nullptr);
  ZEMBaseUnknown::FailAllocations(0, 0);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
  // The result set failing alone still gives a command, which goes away cleanly.
  ZEMBaseUnknown::FailAllocations(1, 1);
  auto* made = static_cast<ZEMBaseUnknown*>(fctCreateZEMUNISelectUnderCmd(nullptr));
  ZEMBaseUnknown::FailAllocations(0, 0);
  ASSERT_NE(made, nullptr);
  made->Release();
}

}  // namespace

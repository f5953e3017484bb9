#pragma once
// Base fixture of host tests: fails a test that leaves a host object alive.
#include <gtest/gtest.h>

#include "host/om/ZEMBaseUnknown.h"
#include "host/sys/ZEMSysPreferenceRepository.h"

class ZEMLeakCheckedTest : public ::testing::Test {
 protected:
  // The preference repositories that the host keeps for the process are dropped on both
  // sides, so they never count as left alive.
  void SetUp() override {
    ZEMSysPreferenceRepository::ReleaseAll();
    _LiveAtStart = ZEMBaseUnknown::GetLiveObjectCount();
  }
  void TearDown() override {
    ZEMSysPreferenceRepository::ReleaseAll();
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), _LiveAtStart) << "host objects left alive";
  }

 private:
  long _LiveAtStart = 0;
};

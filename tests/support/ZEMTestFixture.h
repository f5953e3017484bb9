#pragma once
// Base fixture of host tests: fails a test that leaves a host object alive.
#include <gtest/gtest.h>

#include "host/om/ZEMBaseUnknown.h"

class ZEMLeakCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override { _LiveAtStart = ZEMBaseUnknown::GetLiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), _LiveAtStart) << "host objects left alive";
  }

 private:
  long _LiveAtStart = 0;
};

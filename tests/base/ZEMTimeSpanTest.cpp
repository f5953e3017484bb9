/*
 * Checks that a time span acts as one signed count of seconds, whether built from parts, negated
 * or compared.
 */
#include "host/base/ZEMTimeSpan.h"

#include <gtest/gtest.h>

#include "tests/support/ZEMTestFixture.h"

namespace {

using TimeSpans = ZEMLeakCheckedTest;

TEST_F(TimeSpans, PartsAddUpToSeconds) {
  EXPECT_EQ(ZEMTimeSpan().GetTotalSeconds(), 0);
  EXPECT_EQ(ZEMTimeSpan(1, 0, 0, 0).GetTotalSeconds(), 86400);
  EXPECT_EQ(ZEMTimeSpan(2, 3, 4, 5).GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
  // Each part keeps its own sign: -3600 + 1800 = -1800, not minus ninety minutes.
  EXPECT_EQ(ZEMTimeSpan(0, -1, 30, 0).GetTotalSeconds(), -1800);
  EXPECT_EQ(ZEMTimeSpan(30000000, 0, 0, 0).GetTotalSeconds(), 30000000LL * 86400);  // no int overflow
  // -90000 is -86400 - 3600; days truncate toward zero, where flooring would give -2.
  EXPECT_EQ(ZEMTimeSpan::FromSeconds(-90000).GetDays(), -1);
  EXPECT_EQ((-ZEMTimeSpan(0, 0, 0, 5)).GetTotalSeconds(), -5);
}

TEST_F(TimeSpans, CompareBySignedLength) {
  const ZEMTimeSpan day(1, 0, 0, 0);
  EXPECT_TRUE(ZEMTimeSpan() < day);
  EXPECT_TRUE(ZEMTimeSpan(0, 23, 59, 59) < day);
  // Hours may exceed 23: both sides are 86400 seconds, so strict less-than must fail.
  EXPECT_FALSE(ZEMTimeSpan(0, 24, 0, 0) < day);
  EXPECT_TRUE(ZEMTimeSpan(0, 24, 0, 0) == day);
  EXPECT_TRUE(ZEMTimeSpan::FromSeconds(-1) < ZEMTimeSpan());
  EXPECT_TRUE(ZEMTimeSpan() >= ZEMTimeSpan());
  EXPECT_TRUE(day > ZEMTimeSpan() && day >= ZEMTimeSpan() && ZEMTimeSpan() <= day);
  EXPECT_TRUE(day != ZEMTimeSpan());
}

}  // namespace

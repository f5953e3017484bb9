/*
 * Checks that ZEMGetEnv tells an empty variable from an undefined one and gives null for names no
 * variable can have.
 */
#include "host/base/ZEMEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ZEMTestFixture.h"

namespace {

class Environment : public ZEMLeakCheckedTest {
 protected:
  void TearDown() override {
    // The environment belongs to the whole process, so values left set would reach later tests.
    unsetenv("ZEM_ENV_TEST_SET");
    unsetenv("ZEM_ENV_TEST_EMPTY");
    ZEMLeakCheckedTest::TearDown();
  }
};

TEST_F(Environment, DefinedEmptyAndUndefined) {
  setenv("ZEM_ENV_TEST_SET", "value with spaces", 1);
  setenv("ZEM_ENV_TEST_EMPTY", "", 1);
  // The parent process may have passed one in.
  unsetenv("ZEM_ENV_TEST_UNSET");
  ASSERT_NE(ZEMGetEnv("ZEM_ENV_TEST_SET"), nullptr);
  EXPECT_STREQ(ZEMGetEnv("ZEM_ENV_TEST_SET"), "value with spaces");
  ASSERT_NE(ZEMGetEnv("ZEM_ENV_TEST_EMPTY"), nullptr);
  EXPECT_STREQ(ZEMGetEnv("ZEM_ENV_TEST_EMPTY"), "");
  EXPECT_EQ(ZEMGetEnv("ZEM_ENV_TEST_UNSET"), nullptr);

  unsetenv("ZEM_ENV_TEST_SET");
  EXPECT_EQ(ZEMGetEnv("ZEM_ENV_TEST_SET"), nullptr);
}

TEST_F(Environment, MalformedNamesAreNeverDefined) {
  setenv("ZEM_ENV_TEST_SET", "x", 1);
  EXPECT_EQ(ZEMGetEnv(nullptr), nullptr);
  EXPECT_EQ(ZEMGetEnv(""), nullptr);
  // Spells the whole entry set above, name and value, so a lookup matching entries by prefix alone
  // would find it.
  EXPECT_EQ(ZEMGetEnv("ZEM_ENV_TEST_SET=x"), nullptr);
}

}  // namespace

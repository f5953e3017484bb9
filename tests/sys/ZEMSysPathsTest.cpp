/*
 * Checks how the configuration and resource directories are chosen from environment variables, and
 * how a directory path is created with its parents. The first two tests change variables through a
 * scoped helper that restores them, and the third works in a temporary directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>

#include "host/sys/ZEMSysPaths.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using SysPaths = ZEMLeakCheckedTest;

TEST_F(SysPaths, ConfigurationDirectoryFollowsTheEnvironmentInOrder) {
  struct Case {
    const char* prefsDir;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/p", "/x", "/h", "/tmp/p"},
      {"", "/x", "/h", "/x/selectunder"},
      {nullptr, "/x", "/h", "/x/selectunder"},
      {nullptr, "relative", "/h", "/h/.config/selectunder"},  // a relative XDG value is ignored
      {nullptr, "", "/h", "/h/.config/selectunder"},
      {nullptr, nullptr, "/h", "/h/.config/selectunder"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so its destructor restores the variables before the next case
    // starts.
    ZEMScopedEnv env;
    auto put = [&](const char* name, const char* value) {
      // A null pointer unsets the variable while "" sets it to empty; the table holds both, since
      // both must fall through to the next choice.
      if (value)
        env.Set(name, value);
      else
        env.Unset(name);
    };
    put("SELECTUNDER_PREFS_DIR", c.prefsDir);
    put("XDG_CONFIG_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(ZEMSysPaths::GetConfigDirectory(), ZEMString(c.expected))
        << (c.prefsDir ? c.prefsDir : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

TEST_F(SysPaths, ResourceDirectoryIsBesideTheHostLibraryUnlessOverridden) {
  ZEMScopedEnv env;
  env.Unset("SELECTUNDER_RESOURCES");
  std::string installed = ZEMSysPaths::GetResourceDirectory().Std();
  ASSERT_TRUE(installed.ends_with("/share/selectunder")) << installed;
  EXPECT_EQ(access((installed + "/msg/en/ZEMUNISelectUnderCmd.msg").c_str(), R_OK), 0) << installed;
  // The override is returned as given, without a check that it exists. An empty override counts as
  // none, so the installed path comes back.
  env.Set("SELECTUNDER_RESOURCES", "/opt/elsewhere");
  EXPECT_EQ(ZEMSysPaths::GetResourceDirectory(), ZEMString("/opt/elsewhere"));
  env.Set("SELECTUNDER_RESOURCES", "");
  EXPECT_EQ(ZEMSysPaths::GetResourceDirectory(), ZEMString(installed));
}

TEST_F(SysPaths, MakeDirectoriesCreatesTheMissingParents) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string deep = dir.path().toStdString() + "/a/b/c";
  EXPECT_TRUE(ZEMSysPaths::MakeDirectories(deep));
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(ZEMSysPaths::MakeDirectories(deep));  // already there
  std::string file = dir.path().toStdString() + "/a/file";
  // A regular file where a directory is wanted must fail, both as the last part of the path and as
  // a parent.
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  EXPECT_FALSE(ZEMSysPaths::MakeDirectories(file));
  EXPECT_FALSE(ZEMSysPaths::MakeDirectories(file + "/below"));
  EXPECT_FALSE(ZEMSysPaths::MakeDirectories(""));
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "host/sys/ZEMPLMFinderCloudProbesServices.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using Probes = ZEMPLMFinderCloudProbesServices;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class UsageProbe : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ASSERT_TRUE(_Dir.isValid());
    _Env.Set("SELECTUNDER_PREFS_DIR", Dir() + "/config");
  }
  std::string Dir() const { return _Dir.path().toStdString(); }
  static void ReportCommand() {
    Probes::AddUsageProbe(Probes::_appIdPF, "usage", "command", "ARQPRFI_PF_SelectUnder",
                          Probes::_lblPF_Commands);
  }

  QTemporaryDir _Dir;
  ZEMScopedEnv _Env;
};

TEST_F(UsageProbe, AppendsOneLinePerReportToTheLogInTheVariable) {
  std::string log = Dir() + "/usage.txt";
  _Env.Set("SELECTUNDER_USAGE_LOG", log);
  ReportCommand();
  ReportCommand();
  QStringList lines = QString::fromStdString(ReadFile(log)).split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last newline
  EXPECT_TRUE(lines[2].isEmpty());
  QRegularExpression expected(
      "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tSelectUnderHost\tusage\tcommand\t"
      "ARQPRFI_PF_SelectUnder\tCommands$");
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(expected.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST_F(UsageProbe, KeepsEachReportOnOneLine) {
  std::string log = Dir() + "/usage.txt";
  _Env.Set("SELECTUNDER_USAGE_LOG", log);
  Probes::AddUsageProbe("app\tid", "line\nbreak", "cr\rx", "", "end\n");
  std::string text = ReadFile(log);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_EQ(text.substr(text.find('\t')), "\tapp id\tline break\tcr x\t\tend \n");
}

TEST_F(UsageProbe, WritesNothingWhenTurnedOff) {
  _Env.Set("SELECTUNDER_USAGE_LOG", "off");
  EXPECT_TRUE(Probes::GetUsageLogPath().IsEmpty());
  ReportCommand();
  EXPECT_TRUE(QDir(_Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(UsageProbe, DefaultsToTheConfigurationDirectory) {
  _Env.Unset("SELECTUNDER_USAGE_LOG");
  EXPECT_EQ(Probes::GetUsageLogPath(), ZEMString(Dir() + "/config/usage.log"));
  ReportCommand();
  std::string text = ReadFile(Dir() + "/config/usage.log");
  EXPECT_NE(text.find("\tARQPRFI_PF_SelectUnder\t"), std::string::npos) << text;
}

TEST_F(UsageProbe, AnUnwritableLogIsIgnored) {
  _Env.Set("SELECTUNDER_USAGE_LOG", Dir() + "/no/such/dir/usage.log");
  ReportCommand();  // must simply return
  EXPECT_NE(access((Dir() + "/no").c_str(), F_OK), 0);
}

}  // namespace

/*
 * Checks the usage log of the cloud probes on files in a temporary directory: which path the
 * environment selects, how a report becomes one tab-separated line, and how a full log is moved to
 * a second file ending in .1. The fixture redirects the configuration directory first; the tests
 * then set or unset SELECTUNDER_USAGE_LOG, report, and read the files back. The last test calls
 * the append function itself, from several threads and with a small limit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sys/ZEMPLMFinderCloudProbesServices.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using Probes = ZEMPLMFinderCloudProbesServices;

// A file that cannot be opened reads as an empty string, so a missing log fails the caller's
// comparison and not this function.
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
    // Set for every test, so that a report falling back to the default path lands in the temporary
    // directory too.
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
  // Six fields parted by tabs; the time is matched by its shape only, because it differs from run
  // to run.
  QRegularExpression expected(
      "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tSelectUnderHost\tusage\tcommand\t"
      "ARQPRFI_PF_SelectUnder\tCommands$");
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(expected.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST_F(UsageProbe, KeepsEachReportOnOneLine) {
  std::string log = Dir() + "/usage.txt";
  _Env.Set("SELECTUNDER_USAGE_LOG", log);
  // Tab, line feed and carriage return each turn into one space, and the empty fourth field stays
  // as two tabs in a row, so the number of fields is kept.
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
  // The test does not create the config directory itself, so finding the line also shows that the
  // report made it.
  std::string text = ReadFile(Dir() + "/config/usage.log");
  EXPECT_NE(text.find("\tARQPRFI_PF_SelectUnder\t"), std::string::npos) << text;
}

TEST_F(UsageProbe, AnUnwritableLogIsIgnored) {
  _Env.Set("SELECTUNDER_USAGE_LOG", Dir() + "/no/such/dir/usage.log");
  ReportCommand();  // must simply return
  // Unlike the default directory, one missing from a path named in the variable is not created.
  EXPECT_NE(access((Dir() + "/no").c_str(), F_OK), 0);
}

TEST_F(UsageProbe, AReportPastTheLimitMovesTheLogToItsOlderGeneration) {
  const std::string log = Dir() + "/usage.txt";
  _Env.Set("SELECTUNDER_USAGE_LOG", log);
  // Whole lines up to just below the limit; an older generation that is to go.
  std::string full;
  while (full.size() + 100 < static_cast<std::size_t>(Probes::MaxLogSize)) full += std::string(99, 'x') + "\n";
  // The loop adds lines of 100 bytes and stops with 1 to 100 bytes left below the limit, so that
  // the next report should not fit.
  std::ofstream(log, std::ios::binary) << full;
  std::ofstream(log + ".1", std::ios::binary) << "older\n";
  ReportCommand();
  EXPECT_EQ(ReadFile(log + ".1"), full);
  std::string fresh = ReadFile(log);
  EXPECT_EQ(fresh.find('\n'), fresh.size() - 1) << "one report in a new log";
  EXPECT_NE(fresh.find("\tARQPRFI_PF_SelectUnder\t"), std::string::npos) << fresh;
  ReportCommand();
  const std::string twice = ReadFile(log);
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 2) << "appended again below the limit";
  EXPECT_EQ(ReadFile(log + ".1"), full);
}

// Writers at once, each numbering its lines: every line stays whole, both generations stay
// within the limit, each writer's lines that remain are its last ones in order, and the older
// generation is always a full one, watched while they write (no writer moved a log that
// another had just begun, none appended to a log already moved).
TEST_F(UsageProbe, WritersAtOnceKeepTheLogBoundedAndItsLinesWhole) {
  const std::string log = Dir() + "/usage.txt";
  constexpr int kWriters = 6, kLines = 400;
  constexpr long long kLimit = 4000;
  std::atomic<int> running{kWriters};
  std::atomic<int> badGenerations{0};
  // The longest line has 55 bytes (19 of text, 35 dots, a newline), so a log moved because the
  // next line did not fit holds more than 4000 - 55 = 3945 bytes, above the 3936 asked for here.
  // An empty read is skipped, as there is no older file before the first move.
  std::thread watcher([&] {
    while (running > 0) {
      const std::string older = ReadFile(log + ".1");
      const auto size = static_cast<long long>(older.size());
      if (!older.empty() && (size > kLimit || size <= kLimit - 64 || older.back() != '\n')) ++badGenerations;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int n = 0; n < kLines; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "writer %d line %04d %s\n", w, n, std::string(w * 7, '.').c_str());
        Probes::AppendToLog(log, line, kLimit);
      }
      --running;
    });
  for (std::thread& t : writers) t.join();
  watcher.join();
  EXPECT_EQ(badGenerations, 0) << "an older generation was seen cut short or overfull";

  const std::string older = ReadFile(log + ".1"), current = ReadFile(log);
  EXPECT_LE(static_cast<long long>(older.size()), kLimit);
  EXPECT_LE(static_cast<long long>(current.size()), kLimit);
  EXPECT_GT(static_cast<long long>(older.size()), kLimit - 64) << "the moved log was full";
  // -1 marks a writer not seen yet. The writers produce 90000 bytes and at most 8000 remain, so
  // the first number found is taken as it is and only those after it must follow without a gap.
  std::vector<int> next(kWriters, -1);
  std::istringstream lines(older + current);
  const std::regex shape(R"(writer (\d) line (\d{4}) \.*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int w = std::stoi(m[1]), n = std::stoi(m[2]);
    if (next[w] >= 0) {
      EXPECT_EQ(n, next[w]) << "writer " << w << " lost or reordered a line";
    }
    next[w] = n + 1;
  }
  for (int w = 0; w < kWriters; ++w)
    if (next[w] >= 0) {
      EXPECT_EQ(next[w], kLines) << "writer " << w << " lost its last lines";
    }
}

}  // namespace

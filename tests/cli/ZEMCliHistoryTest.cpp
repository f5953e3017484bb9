// The value history when several `selectunder select` processes apply at once on the same
// type and attribute, each with a value of its own: every value is kept.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/sys/ZEMSysPreferenceRepository.h"

namespace {

constexpr int kProcesses = 8;  // the history's limit: every value of a round fits
constexpr int kRounds = 5;     // a round may happen not to overlap; five together do

const QString kSample = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json";

// The entries of the history stored under `key` in the preference file, as a set.
std::set<std::string> StoredHistory(const QString& file, const std::string& key) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = in.readAll();
  ZEMSysPreferenceRepository::Entries entries;
  if (ZEMSysPreferenceRepository::ParseFile(std::string_view(bytes.constData(), bytes.size()),
                                            entries) != ZEMSysPreferenceRepository::ParseOk)
    return {};
  auto found = entries.find(key);
  if (found == entries.end()) return {};
  std::set<std::string> history;
  for (const QString& entry : found->second.Qt().split(u';', Qt::SkipEmptyParts))
    history.insert(entry.toStdString());
  return history;
}

TEST(ValueHistory, ProcessesApplyingAtOnceKeepEveryValue) {
  QTemporaryDir prefs;
  ASSERT_TRUE(prefs.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SELECTUNDER_PREFS_DIR", prefs.path());
  env.remove("UWP_SelectUnderOnExtension");
  // Description has no help values, which would take places in the history too.
  const std::string key = "Part.NoExtension;Description";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::set<std::string> values;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kProcesses; ++i) {
      const std::string value = "r" + std::to_string(round) + "p" + std::to_string(i);
      values.insert(value);
      auto process = std::make_unique<QProcess>();
      process->setProcessEnvironment(env);
      process->start(QString::fromUtf8(SU_SELECTUNDER),
                     {"select", kSample, "--type", "Part", "--attribute", "Description", "--value",
                      QString::fromStdString(value)});
      processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
      ASSERT_TRUE(process->waitForFinished(60000));
      EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    // The round's values and nothing older: none was lost, and the limit still holds.
    EXPECT_EQ(StoredHistory(prefs.path() + "/UNISelectUnder.prefs", key), values);
  }
}

}  // namespace

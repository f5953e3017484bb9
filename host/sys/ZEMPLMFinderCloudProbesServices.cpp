/*
 * Turns each report into one tab-separated line and appends it to a log of bounded size.
 * AddUsageProbe gets the path from GetUsageLogPath, gives up when it is empty, stamps the line in
 * UTC and passes it to AppendToLog. Processes coordinate there through a lock on the log file and
 * by comparing the file they hold open with the one now at the path.
 */
#include "host/sys/ZEMPLMFinderCloudProbesServices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/sys/ZEMSysPaths.h"

const char* const ZEMPLMFinderCloudProbesServices::_appIdPF = "SelectUnderHost";
const char* const ZEMPLMFinderCloudProbesServices::_lblPF_Commands = "Commands";

namespace {

// The tab comes before the field, so the time opens the line. The test needs the unsigned value:
// as a signed char, a UTF-8 byte such as 0xC3 is negative and would be blanked.
void AppendField(std::string& line, const ZEMString& field) {
  line.push_back('\t');
  for (char ch : field.Std()) {
    auto c = static_cast<unsigned char>(ch);
    line.push_back(c < 0x20 || c == 0x7f ? ' ' : ch);
  }
}

}  // namespace

ZEMString ZEMPLMFinderCloudProbesServices::GetUsageLogPath() {
  const char* setting = std::getenv("SELECTUNDER_USAGE_LOG");
  if (setting && *setting) {
    if (std::string(setting) == "off") return {};
    return setting;
  }
  std::string directory = ZEMSysPaths::GetConfigDirectory().Std();
  return directory.empty() ? std::string() : directory + "/usage.log";
}

void ZEMPLMFinderCloudProbesServices::AddUsageProbe(const ZEMString& appId,
                                                    const ZEMString& category,
                                                    const ZEMString& kind, const ZEMString& name,
                                                    const ZEMString& label) {
  std::string path = GetUsageLogPath().Std();
  if (path.empty()) return;
  const char* setting = std::getenv("SELECTUNDER_USAGE_LOG");
  // Only the default directory is created; with a path from the environment, a missing parent
  // makes the open fail and the report is dropped.
  if (!(setting && *setting)) ZEMSysPaths::MakeDirectories(ZEMSysPaths::GetConfigDirectory());

  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = stamp;
  for (const ZEMString* field : {&appId, &category, &kind, &name, &label})
    AppendField(line, *field);
  line.push_back('\n');

  AppendToLog(path, line, MaxLogSize);
}

bool ZEMPLMFinderCloudProbesServices::AppendToLog(const std::string& path, const std::string& line, long long limit) {
  // A few turns at most: each one follows a move of the log by another process.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Opened anew on each turn, since a descriptor follows the moved file and not the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked < 0 && errno == EINTR);
    struct stat opened {}, current {};
    if (locked < 0 || ::fstat(fd, &opened) < 0) {
      ::close(fd);
      return false;
    }
    // Another process moved the log away while this one waited: append to the new one.
    if (::stat(path.c_str(), &current) < 0 || current.st_ino != opened.st_ino || current.st_dev != opened.st_dev) {
      ::close(fd);
      continue;
    }
    // An empty log takes a line of any length; otherwise a line longer than the limit would move
    // empty files on every turn. With a limit of 100, 80 bytes plus 20 stay, while 90 plus 20 move
    // the log.
    if (opened.st_size > 0 && opened.st_size + static_cast<long long>(line.size()) > limit) {
      // Moved while locked: a process that opened this file before waits, then sees it moved.
      const bool moved = ::rename(path.c_str(), (path + ".1").c_str()) == 0;
      ::close(fd);
      if (!moved) return false;
      continue;
    }
    // One write on an O_APPEND file: reports of several processes do not interleave.
    ssize_t written;
    do written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == static_cast<ssize_t>(line.size());
  }
  return false;
}

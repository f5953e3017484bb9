#include "host/sys/ZEMPLMFinderCloudProbesServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/sys/ZEMSysPaths.h"

const char* const ZEMPLMFinderCloudProbesServices::_appIdPF = "SelectUnderHost";
const char* const ZEMPLMFinderCloudProbesServices::_lblPF_Commands = "Commands";

namespace {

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

  // One write on an O_APPEND file: reports of several processes do not interleave.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t written;
  do written = ::write(fd, line.data(), line.size());
  while (written < 0 && errno == EINTR);
  ::close(fd);
}

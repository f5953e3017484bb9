#pragma once
// Usage probes: one line per reported use, appended to a local usage log. Nothing leaves the
// machine and no personal data is written: a UTC time and the fields the caller gives.
//
// The log is <configuration directory>/usage.log (ZEMSysPaths::GetConfigDirectory).
// SELECTUNDER_USAGE_LOG=off turns the probes off; any other non-empty value is the log's path.
// The log stays bounded: a report that would take it past MaxLogSize first moves it to
// "<log>.1" (replacing the generation before), so the reports take at most about twice that.
#include <string>

#include "host/base/ZEMString.h"

class ZEMPLMFinderCloudProbesServices {
 public:
  // The host's application identifier and the label of its command probes.
  static const char* const _appIdPF;
  static const char* const _lblPF_Commands;

  // Appends "<UTC time>\t<appId>\t<category>\t<kind>\t<name>\t<label>\n" to the log. Tabs,
  // line breaks and other control characters in a field become blanks, so one report stays
  // one line. Failures are silent: a probe never disturbs its caller.
  static void AddUsageProbe(const ZEMString& appId, const ZEMString& category,
                            const ZEMString& kind, const ZEMString& name, const ZEMString& label);

  // The log file used now; empty when the probes are off or no place is known.
  static ZEMString GetUsageLogPath();

  // The size at which the log is moved to its one older generation.
  static constexpr long long MaxLogSize = 1 << 20;
  // Appends `line` to the log at `path` in one write, first moving the log to "<path>.1" when
  // it holds something and the line would take it past `limit`. Processes that append at
  // once take turns on a lock of the log file, so no line is torn and each line lands in the
  // log that is current when it is written. False when the log cannot be written.
  static bool AppendToLog(const std::string& path, const std::string& line, long long limit);
};

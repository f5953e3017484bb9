#pragma once
// Usage probes: one line per reported use, appended to a local usage log. Nothing leaves the
// machine and no personal data is written: a UTC time and the fields the caller gives.
//
// The log is <configuration directory>/usage.log (ZEMSysPaths::GetConfigDirectory).
// SELECTUNDER_USAGE_LOG=off turns the probes off; any other non-empty value is the log's path.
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
};

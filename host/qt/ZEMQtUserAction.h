#pragma once
// One user action of the Qt front-end: it runs as one dispatch of the host loop (delayed
// destructions run when it returns), and, while the main session recorder captures, it is
// written as one record line once played, after the answers given to the message windows it
// opened. A refused action (a failure code) is not written.
#include <functional>
#include <vector>

#include "host/base/ZEMResult.h"
#include "host/sys/ZEMRecord.h"

class ZEMIGraphNode;

class ZEMQtUserAction {
 public:
  static HRESULT Run(const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action);

  // The answer given to a message window inside the running action ("OK", "Cancel", ...).
  static void RecordAnswer(const char* answer);

  // Record lines.
  static ZEMRecord::Entry Make(const char* verb, std::vector<ZEMRecord::Arg> args = {});
  static ZEMRecord::Arg Text(const ZEMUnicodeString& text) { return ZEMRecord::Arg::MakeText(text); }
  static ZEMRecord::Arg Number(long long n) { return ZEMRecord::Arg::MakeNumber(n); }
  // The label path of a graph node: the labels from the tree root down to it.
  static ZEMRecord::Arg PathOf(ZEMIGraphNode* node);
};

#include "host/qt/ZEMQtUserAction.h"

#include <algorithm>
#include <string>

#include "host/dialog/ZEMDispatchLoop.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/qt/ZEMQtTreeModel.h"

namespace {
// Answers given inside the actions in progress, written before the outermost one's line.
std::vector<std::string> g_Answers;
int g_Depth = 0;
}  // namespace

HRESULT ZEMQtUserAction::Run(const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action) {
  HRESULT rc = E_FAIL;
  ++g_Depth;
  ZEMDispatchLoop::Dispatch([&] { rc = action(); });
  --g_Depth;
  ZEMRecord* record = ZEMRecord::GetMain();
  const bool capture = record && record->IsCapture();
  if (g_Depth == 0) {
    std::vector<std::string> answers;
    answers.swap(g_Answers);
    if (capture && SUCCEEDED(rc)) {
      for (const std::string& a : answers)
        record->Write(Make("answer", {Text(ZEMUnicodeString(a))}));
      record->Write(entry);
    }
  } else if (capture && SUCCEEDED(rc)) {
    // An action played while a modal window waits (the calendar's day inside a message
    // box's wait does not happen, but a nested click may): written in its order.
    record->Write(entry);
  }
  return rc;
}

void ZEMQtUserAction::RecordAnswer(const char* answer) {
  ZEMRecord* record = ZEMRecord::GetMain();
  if (!record || !record->IsCapture() || !answer) return;
  if (g_Depth > 0)
    g_Answers.emplace_back(answer);
  else
    record->Write(Make("answer", {Text(ZEMUnicodeString(answer))}));
}

ZEMRecord::Entry ZEMQtUserAction::Make(const char* verb, std::vector<ZEMRecord::Arg> args) {
  ZEMRecord::Entry entry;
  entry.verb = verb;
  entry.args = std::move(args);
  return entry;
}

ZEMRecord::Arg ZEMQtUserAction::PathOf(ZEMIGraphNode* node) {
  std::vector<ZEMUnicodeString> labels;
  for (ZEMIGraphNode* g = node; g; g = g->GetFatherGraphNode())
    labels.emplace_back(ZEMQtTreeModel::LabelOf(g));
  std::reverse(labels.begin(), labels.end());
  return ZEMRecord::Arg::MakePath(labels);
}

#pragma once
// The front-end's side of a modal message window: ZEMDlgNotify::DisplayBlocked hands the
// shown window to the runner, which waits for the user's answer and gives it with
// ZEMDlgNotify::UserAnswer (or UserClose) before returning. The Qt host runs a modal message
// box; the automation driver answers from its queue.
class ZEMDlgNotify;

class ZEMDlgModalRunner {
 public:
  virtual ~ZEMDlgModalRunner() = default;
  virtual void RunModal(ZEMDlgNotify* window) = 0;
};

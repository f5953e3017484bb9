#pragma once
// What the last search of an editor's tree saw and what it did not: the number of objects it
// selected, and the matches it could not see because they lie below collapsed nodes of the
// tree (the hidden matches), grouped by the collapsed node they lie under, in tree order.
//
// A search fills it after each run (SetReport) and a front-end reads it; every change sends
// the change notification (GetChangeNotification), nested in the call. Reveal expands, in the
// current window's tree, exactly the nodes on the paths down to the hidden matches and then
// sends the reveal notification, on which the search that filled the report runs again.
// One report per editor (ZEMFrmEditor::GetSearchReport).
//
// Before an Apply, it also holds what the search would select now (the preview): a panel asks
// for one at each change of the criteria (AskPreview), the host's loop sends the preview
// notification once the changes pause, and the search answers with a dry run (SetPreview).
// After an Apply, the report goes out of date (MarkStale) when what it counted changes:
// the selection changed by someone else, nodes expanded or collapsed, the structure replaced.
// A front-end then says so and offers to apply again; the next report is current again.
#include <memory>
#include <utility>
#include <vector>

#include "host/base/ZEMResult.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMDelayedCall;
class ZEMNavigController;

class ZEMFrmSearchReport : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMFrmSearchReport)
 public:
  // One collapsed node with hidden matches below it.
  struct Branch {
    // The collapsed node's path as the search reached it, from the tree's root down (counted).
    ZEMVar<ZEMPathElement> Path;
    int Hidden = 0;  // matches below it, at any depth
    // The nodes to expand to show them, in tree order, each with its depth below the
    // collapsed node (0: the collapsed node itself; each entry's father is the nearest
    // entry before it one level up). Counted.
    std::vector<std::pair<int, ZEMBaseUnknown_var>> Expand;
  };

  // What Apply would select now, by the search's dry run.
  struct Preview {
    int Selected = 0;  // the size the selection would have
    int Hidden = 0;    // matches below collapsed nodes, not selected
    int Branches = 0;  // collapsed nodes holding them
    // False when Apply completes the session first: it may then select more.
    bool Complete = true;
  };
  // The delay after the last change before the preview is asked for.
  static constexpr int PreviewDelayMs = 150;

  ZEMFrmSearchReport();

  // True once a search reported, until Clear.
  bool HasReport() const { return _Reported; }
  int GetSelectedCount() const { return _Selected; }
  // The sum of the branches' hidden matches.
  int GetHiddenCount() const { return _Hidden; }
  int GetBranchCount() const { return static_cast<int>(_Branches.size()); }
  // The branch at `position`, counted from 1; null outside 1..GetBranchCount().
  const Branch* GetBranch(int position) const;

  // Replaces the report and notifies. Branches without a hidden match are dropped.
  void SetReport(int selected, std::vector<Branch> branches);
  // Forgets the report and the preview (a search ended); notifies when there was one.
  void Clear();

  bool HasPreview() const { return _HasPreview; }
  const Preview& GetPreview() const { return _Preview; }
  // Replaces the preview (with the collapsed nodes that hold its hidden matches, as
  // SetReport keeps them; branches without a hidden match are dropped) and notifies;
  // ClearPreview forgets it (no criteria to count with).
  void SetPreview(const Preview& preview, std::vector<Branch> branches = {});
  int GetPreviewBranchCount() const { return static_cast<int>(_PreviewBranches.size()); }
  // The preview's branch at `position`, counted from 1; null outside.
  const Branch* GetPreviewBranch(int position) const;
  void ClearPreview();
  // Asks for a preview PreviewDelayMs after the last ask: each ask restarts the delay, and
  // the preview notification is sent once, from the host's loop.
  void AskPreview();
  // True while an asked preview waits for its turn.
  bool IsPreviewPending() const;
  // Sends the preview notification now, nested (the tool, which has no loop to wait in);
  // `mayComplete` lets the search complete the session first, as Apply does.
  void RunPreview(bool mayComplete);
  // Read by the search while the preview notification is sent.
  bool PreviewMayComplete() const { return _PreviewMayComplete; }

  // The report (and the preview) no longer describes the tree. Notifies on the change only;
  // does nothing while Reveal expands the tree, or without a report.
  void MarkStale();
  bool IsStale() const { return _Stale; }
  // True while Reveal expands the tree and applies again.
  bool IsRevealing() const { return _Revealing; }

  // Expands in `controller`'s tree the nodes the branches name, nothing else, then sends the
  // reveal notification. S_FALSE when there is nothing hidden (nothing is expanded or sent);
  // E_FAIL without a tree. A branch whose collapsed node is no longer shown is skipped.
  HRESULT Reveal(ZEMNavigController* controller);

  ZEMNotification* GetChangeNotification() const { return _pChanged; }
  ZEMNotification* GetRevealNotification() const { return _pReveal; }
  ZEMNotification* GetPreviewNotification() const { return _pPreview; }

 protected:
  ~ZEMFrmSearchReport() override;

 private:
  void Changed();
  void SendPreview(bool mayComplete);

  bool _Reported = false;
  int _Selected = 0;
  int _Hidden = 0;
  std::vector<Branch> _Branches;
  ZEMVar<ZEMNotification> _pChanged;  // counted
  ZEMVar<ZEMNotification> _pReveal;   // counted
  ZEMVar<ZEMNotification> _pPreview;  // counted
  bool _HasPreview = false;
  Preview _Preview;
  std::vector<Branch> _PreviewBranches;
  bool _PreviewMayComplete = false;
  bool _Stale = false;
  bool _Revealing = false;
  std::unique_ptr<ZEMDelayedCall> _pPreviewCall;
};

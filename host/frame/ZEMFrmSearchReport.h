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
#include <utility>
#include <vector>

#include "host/base/ZEMResult.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMBaseUnknown_var.h"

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
  // Forgets the report (a search ended); notifies when there was one.
  void Clear();

  // Expands in `controller`'s tree the nodes the branches name, nothing else, then sends the
  // reveal notification. S_FALSE when there is nothing hidden (nothing is expanded or sent);
  // E_FAIL without a tree. A branch whose collapsed node is no longer shown is skipped.
  HRESULT Reveal(ZEMNavigController* controller);

  ZEMNotification* GetChangeNotification() const { return _pChanged; }
  ZEMNotification* GetRevealNotification() const { return _pReveal; }

 protected:
  ~ZEMFrmSearchReport() override = default;

 private:
  void Changed();

  bool _Reported = false;
  int _Selected = 0;
  int _Hidden = 0;
  std::vector<Branch> _Branches;
  ZEMVar<ZEMNotification> _pChanged;  // counted
  ZEMVar<ZEMNotification> _pReveal;   // counted
};

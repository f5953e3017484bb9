/*
 * Checks the report a search leaves about matches hidden in collapsed branches, together with its
 * preview. The tests hand it branches that name the nodes to expand, let Reveal open them in a
 * real navigation tree, and read the result from the graph nodes. A listener counts the change,
 * reveal and preview notifications and can mark the report stale from inside a reveal. Preview
 * asks go through delayed calls, which the tests run by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "host/dialog/ZEMDelayedCall.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Counts what a front-end and a search would hear.
class Listener : public ZEMCommand {
 public:
  explicit Listener(ZEMFrmSearchReport* report) : ZEMCommand("listener") {
    AddAnalyseNotificationCB(report, report->GetChangeNotification(), &Listener::OnChange, nullptr);
    AddAnalyseNotificationCB(report, report->GetRevealNotification(), &Listener::OnReveal, nullptr);
    AddAnalyseNotificationCB(report, report->GetPreviewNotification(), &Listener::OnPreview, nullptr);
  }
  void OnChange(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) { ++changes; }
  void OnReveal(ZEMCommand* sender, ZEMNotification*, ZEMCommandClientData) {
    ++reveals;
    // As the search's tree watch does: a change met while revealing.
    if (markStaleOnReveal) static_cast<ZEMFrmSearchReport*>(sender)->MarkStale();
  }
  void OnPreview(ZEMCommand* sender, ZEMNotification*, ZEMCommandClientData) {
    ++previews;
    // Asked inside the handler because the answer holds only while the preview notification is
    // being sent.
    mayComplete = static_cast<ZEMFrmSearchReport*>(sender)->PreviewMayComplete();
  }
  int changes = 0;
  int reveals = 0;
  int previews = 0;
  bool mayComplete = false;
  bool markStaleOnReveal = false;
};

//   top (expanded) > a (collapsed) > a1 > a11, a2 > a21 ; b (collapsed) > b1
class SearchReport : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    // Made first: Tree() reaches the navigation controller through this context.
    _pHost = std::make_unique<ZEMScopedHostContext>();
    _Top = ZEMTestTreeNode::Make("top");
    _A = _Top->AddChild("a");
    _A1 = _A->AddChild("a1");
    _A11 = _A1->AddChild("a11");
    _A2 = _A->AddChild("a2");
    _A2->AddChild("a21");
    _B = _Top->AddChild("b");
    _B->AddChild("b1");
    Tree()->SetRoot(_Top);
    // Opens the first level only, so a and b are shown but collapsed and a1 has no graph node yet.
    Tree()->GetRootGraphNode()->Expand();
    _pReport = ZEMVar<ZEMFrmSearchReport>::Adopt(new ZEMFrmSearchReport());
    _pListener = ZEMVar<Listener>::Adopt(new Listener(_pReport));
  }
  void TearDown() override {
    _pListener = nullptr;
    _pReport = nullptr;
    // The tree lets go of the nodes while its host context still exists; the context is reset only
    // after that.
    Tree()->SetRoot(nullptr);
    _Top = nullptr;
    _pHost.reset();
    ZEMLeakCheckedTest::TearDown();
  }
  ZEMNavigController* Tree() { return (*_pHost)->GetNavigController(); }
  // Gives null for a node the tree doesn't show. The tests use this to tell a hidden node from one
  // that is shown but collapsed. The list counts from 1.
  ZEMIGraphNode* Shown(ZEMBaseUnknown* node) {
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(node));
    return list && list->Size() ? ZEMQueryVar<ZEMIGraphNode>((*list)[1]).get() : nullptr;
  }
  // The path is top/node, and a depth in expand counts from that node: 0 is the node itself, 1 a
  // child of it. Opening a and then a1 is therefore {{0, _A}, {1, _A1}}.
  ZEMFrmSearchReport::Branch BranchOf(ZEMBaseUnknown* node, int hidden,
                                      std::vector<std::pair<int, ZEMBaseUnknown*>> expand) {
    ZEMFrmSearchReport::Branch b;
    b.Path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({_Top.get(), node}));
    b.Hidden = hidden;
    for (auto& [depth, n] : expand) b.Expand.emplace_back(depth, ZEMBaseUnknown_var(n));
    return b;
  }

  std::unique_ptr<ZEMScopedHostContext> _pHost;
  ZEMVar<ZEMTestTreeNode> _Top;
  ZEMTestTreeNode *_A = nullptr, *_A1 = nullptr, *_A11 = nullptr, *_A2 = nullptr,
                  *_B = nullptr;  // borrowed
  ZEMVar<ZEMFrmSearchReport> _pReport;
  ZEMVar<Listener> _pListener;
};

TEST_F(SearchReport, KeepsTheBranchesWithHiddenMatchesInOrderAndNotifiesEachChange) {
  EXPECT_FALSE(_pReport->HasReport());
  _pReport->Clear();
  EXPECT_EQ(_pListener->changes, 0) << "nothing to forget";
  std::vector<ZEMFrmSearchReport::Branch> branches;
  branches.push_back(BranchOf(_A, 3, {{0, _A}}));
  branches.push_back(BranchOf(_B, 0, {{0, _B}}));
  branches.push_back(BranchOf(_B, 2, {{0, _B}}));
  _pReport->SetReport(7, std::move(branches));
  EXPECT_TRUE(_pReport->HasReport());
  EXPECT_EQ(_pListener->changes, 1);
  EXPECT_EQ(_pReport->GetSelectedCount(), 7);
  // The sum over the branches, 3 + 0 + 2. The 7 above is the selected count, which is passed in
  // and not derived from them.
  EXPECT_EQ(_pReport->GetHiddenCount(), 5);
  ASSERT_EQ(_pReport->GetBranchCount(), 2) << "the branch with nothing hidden is dropped";
  EXPECT_EQ(_pReport->GetBranch(1)->Path->GetLeaf(), _A);
  // Branches count from 1. After the empty one is dropped, the second is the later branch of b
  // with its 2 hidden matches.
  EXPECT_EQ(_pReport->GetBranch(2)->Hidden, 2);
  EXPECT_EQ(_pReport->GetBranch(0), nullptr);
  EXPECT_EQ(_pReport->GetBranch(3), nullptr);
  _pReport->Clear();
  EXPECT_EQ(_pListener->changes, 2);
  EXPECT_FALSE(_pReport->HasReport());
  EXPECT_EQ(_pReport->GetHiddenCount(), 0);
  EXPECT_EQ(_pReport->GetBranchCount(), 0);
}

TEST_F(SearchReport, RevealExpandsTheNamedNodesOnlyThenAsksForTheSearchAgain) {
  EXPECT_EQ(_pReport->Reveal(Tree()), S_FALSE) << "nothing hidden";
  std::vector<ZEMFrmSearchReport::Branch> branches;
  // a11 is hidden: a and a1 open; a2 stays closed; b is not named at all.
  branches.push_back(BranchOf(_A, 1, {{0, _A}, {1, _A1}}));
  _pReport->SetReport(0, std::move(branches));
  // Without a tree the call fails before anything is sent, and the report stays usable: the next
  // call succeeds with it.
  EXPECT_EQ(_pReport->Reveal(nullptr), E_FAIL);
  EXPECT_EQ(_pListener->reveals, 0);
  ASSERT_EQ(_pReport->Reveal(Tree()), S_OK);
  EXPECT_EQ(_pListener->reveals, 1);
  ASSERT_TRUE(Shown(_A) && Shown(_A1));
  EXPECT_TRUE(Shown(_A)->IsExpanded());
  EXPECT_TRUE(Shown(_A1)->IsExpanded());
  ASSERT_TRUE(Shown(_A2));
  EXPECT_FALSE(Shown(_A2)->IsExpanded());
  EXPECT_FALSE(Shown(_B)->IsExpanded());
  EXPECT_TRUE(Shown(_A11)) << "the hidden match is shown now";
}

TEST_F(SearchReport, ABranchNoLongerShownIsSkipped) {
  std::vector<ZEMFrmSearchReport::Branch> branches;
  auto stranger = ZEMTestTreeNode::Make("elsewhere");
  // The stranger is not in the tree although its path begins at top. Its second entry names a real
  // node, a1, which must stay closed because the step before it could not be taken.
  branches.push_back(BranchOf(stranger, 1, {{0, stranger}, {1, _A1}}));
  branches.push_back(BranchOf(_B, 1, {{0, _B}}));
  _pReport->SetReport(0, std::move(branches));
  // A skipped branch doesn't make the call fail, and the branch after it is still opened.
  ASSERT_EQ(_pReport->Reveal(Tree()), S_OK);
  EXPECT_FALSE(Shown(_A)->IsExpanded());
  EXPECT_EQ(Shown(_A1), nullptr) << "a1 is only looked for below its shown father";
  EXPECT_TRUE(Shown(_B)->IsExpanded());
}

// Asks for a preview pause before it is sent, once for many asks; the tool's ask is sent at
// once and may complete. Each state change is told to the front-end.
TEST_F(SearchReport, AsksForThePreviewOnceTheAsksPauseAndForgetsItOnClear) {
  _pReport->AskPreview();
  EXPECT_EQ(_pListener->changes, 1) << "a front-end shows it as being counted";
  _pReport->AskPreview();
  EXPECT_EQ(_pListener->changes, 1);
  EXPECT_TRUE(_pReport->IsPreviewPending());
  EXPECT_EQ(_pListener->previews, 0) << "never inside the ask";
  // RunDue runs only calls whose delay has passed, while RunPending below runs the waiting ones at
  // once, so the test needs no sleep.
  EXPECT_EQ(ZEMDelayedCall::RunDue(), 0) << "its delay has not passed";
  // One call for two asks: the second ask joined the one already waiting.
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 1);
  EXPECT_EQ(_pListener->previews, 1);
  EXPECT_FALSE(_pListener->mayComplete);
  EXPECT_FALSE(_pReport->IsPreviewPending());

  _pReport->SetPreview({12, 3, 2, false});
  ASSERT_TRUE(_pReport->HasPreview());
  EXPECT_EQ(_pReport->GetPreview().Selected, 12);
  EXPECT_FALSE(_pReport->GetPreview().Complete);
  // Sent from inside this call, with no delayed call to run, so the count goes from 1 to 2 at
  // once.
  _pReport->RunPreview(true);
  EXPECT_EQ(_pListener->previews, 2);
  EXPECT_TRUE(_pListener->mayComplete);
  EXPECT_FALSE(_pReport->PreviewMayComplete()) << "only while it is sent";

  // Leaves an ask waiting on top of the preview already set, so Clear has both to drop.
  _pReport->AskPreview();
  const int changes = _pListener->changes;
  _pReport->Clear();
  EXPECT_EQ(_pListener->changes, changes + 1);
  EXPECT_FALSE(_pReport->HasPreview());
  EXPECT_FALSE(_pReport->IsPreviewPending()) << "the search ended: nothing is counted for it";
  // Clear withdrew the waiting call itself, so nothing is left to run and the preview count stays
  // at 2.
  EXPECT_EQ(ZEMDelayedCall::RunPending(), 0);
  EXPECT_EQ(_pListener->previews, 2);
}

// Out of date only after a report, once until the next report, and not by Reveal's own
// expansions.
TEST_F(SearchReport, GoesOutOfDateOnlyAfterAReportAndNotWhileRevealing) {
  _pReport->MarkStale();
  EXPECT_FALSE(_pReport->IsStale()) << "no report to be out of date";
  EXPECT_EQ(_pListener->changes, 0);
  std::vector<ZEMFrmSearchReport::Branch> branches;
  branches.push_back(BranchOf(_A, 1, {{0, _A}, {1, _A1}}));
  _pReport->SetReport(0, std::move(branches));
  // From here the listener calls MarkStale during the reveal, as a watch on the tree would when
  // nodes expand. The report has to ignore that call.
  _pListener->markStaleOnReveal = true;
  ASSERT_EQ(_pReport->Reveal(Tree()), S_OK);
  EXPECT_FALSE(_pReport->IsStale());
  // The state ends with Reveal; if it stayed on, the MarkStale calls below would be ignored too.
  EXPECT_FALSE(_pReport->IsRevealing());
  const int changes = _pListener->changes;
  _pReport->MarkStale();
  _pReport->MarkStale();
  EXPECT_TRUE(_pReport->IsStale());
  // Two marks, one notification: a report that is already stale has nothing new to tell.
  EXPECT_EQ(_pListener->changes, changes + 1);
  // Even a report without branches counts as a new one and ends the stale state.
  _pReport->SetReport(1, {});
  EXPECT_FALSE(_pReport->IsStale()) << "a new report is current";
}

}  // namespace

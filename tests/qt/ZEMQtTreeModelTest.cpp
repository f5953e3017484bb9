/*
 * Checks the Qt item model that mirrors the host's navigation tree, together with the view the
 * fixture attaches to it. The tests change the host side (expansion, selection, marks, refreshed
 * children, a new root) and read the result back as indexes, roles and signals. Node() expands
 * each node above the one it returns, so tests that count signals call it before they create their
 * spies.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include "host/frame/ZEMQazCenterGraph.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "tests/qt/ZEMQtTreeFixture.h"

namespace {

using TreeModel = ZEMQtTreeFixture;

QString Label(const QModelIndex& i) { return i.data(Qt::DisplayRole).toString(); }

TEST_F(TreeModel, ShowsOnlyWhatTheHostListedAndFollowsItsExpansion) {
  const QModelIndex bike = Model()->index(0, 0);
  EXPECT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Label(bike), "Bike");
  EXPECT_EQ(Model()->rowCount(bike), 0) << "children listed before any expansion";
  EXPECT_TRUE(Model()->hasChildren(bike));
  // Answering hasChildren takes one real listing of Bike. That listing must not add rows: the
  // insertion is seen only at Expand below.
  EXPECT_EQ(_pBike->GetListings(), 1) << "one probe for the expander, no more";
  Model()->hasChildren(bike);
  EXPECT_EQ(_pBike->GetListings(), 1) << "the probe is kept";

  QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
  ASSERT_EQ(Root()->Expand(), S_OK);
  ASSERT_EQ(inserted.count(), 1);
  // The signal carries parent, first and last: rows 0 to 2 are Frame, Wheel and Seat in a single
  // insertion.
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(Model()->rowCount(bike), 3);
  EXPECT_TRUE(_pView->isExpanded(bike));
  EXPECT_EQ(Label(Model()->index(1, 0, bike)), "Wheel");
  EXPECT_EQ(Model()->parent(Model()->index(1, 0, bike)), bike);
  EXPECT_FALSE(Model()->hasChildren(Model()->index(2, 0, bike))) << "Seat has no children";

  ASSERT_EQ(Root()->Collapse(), S_OK);
  EXPECT_FALSE(_pView->isExpanded(bike));
  EXPECT_EQ(Model()->rowCount(bike), 3) << "collapsing keeps the listed rows";
  ASSERT_EQ(Root()->Expand(), S_OK);
  EXPECT_EQ(inserted.count(), 1) << "expanding again lists nothing new";
  EXPECT_TRUE(_pView->isExpanded(bike));
}

TEST_F(TreeModel, ATreeListedBeforeTheModelCameIsShownExpandedAsTheHostHoldsIt) {
  // This expands Bike and then Wheel, but not Rim, which is only returned. Frame is listed on the
  // way and stays collapsed, which the last check relies on.
  ZEMIGraphNode* rim = Node({2, 1});
  ZEMIGraphNode* wheel = rim->GetFatherGraphNode();
  ZEMQtTreeView late;
  late.setNavigBox(Box());
  EXPECT_EQ(late.treeModel()->IndexOf(rim).row(), 0);
  EXPECT_TRUE(late.isExpanded(late.treeModel()->IndexOf(wheel)));
  EXPECT_TRUE(late.isExpanded(late.treeModel()->index(0, 0)));
  EXPECT_FALSE(late.isExpanded(late.treeModel()->IndexOf(Node({1}))));
}

TEST_F(TreeModel, TheSelectionReachesTheViewAsMergedRanges) {
  ZEMIGraphNode* tube = Node({1, 1});
  ZEMIGraphNode* fork = Node({1, 2});
  ZEMIGraphNode* rim = Node({2, 1});
  ZEMIGraphNode* seat = Node({3});
  ZEMIGraphNode* frame = Node({1});
  QSignalSpy changed(_pView->selectionModel(), &QItemSelectionModel::selectionChanged);
  // Given out of order: the ranges follow the rows.
  SelectInHost({seat, fork, rim, tube, frame});
  const QItemSelection ranges = Model()->BuildSelection();
  // Tube-Fork, Rim, and Frame and Seat apart: Wheel sits between them.
  ASSERT_EQ(ranges.size(), 4);
  int rows = 0;
  // Heights 2 + 1 + 1 + 1: Tube and Fork are neighbours under one parent, while a range cannot
  // span two parents or the gap at Wheel.
  for (const QItemSelectionRange& r : ranges) rows += r.height();
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(changed.count(), 1) << "one change of the view per change of the selection";
  for (ZEMIGraphNode* g : {tube, fork, rim, seat, frame})
    EXPECT_TRUE(_pView->selectionModel()->isSelected(Model()->IndexOf(g))) << Label(Model()->IndexOf(g)).toStdString();
  EXPECT_FALSE(_pView->selectionModel()->isSelected(Model()->IndexOf(Node({2}))));

  CSO()->Empty();
  EXPECT_TRUE(_pView->selectionModel()->selectedRows().isEmpty());
}

TEST_F(TreeModel, SelectedPathsTheTreeDoesNotShowAreLeftOut) {
  auto stranger = ZEMVar<ZEMQtTestNode>::Adopt(new ZEMQtTestNode("Stranger"));
  auto path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({_pBike.get(), stranger.get()}));
  CSO()->AddElement(path);
  SelectInHost({Node({3})});
  CSO()->AddElement(path);
  // The stranger's path goes in before and after Seat's, and the host ends with two elements. Only
  // Seat's has a row, hence one range.
  EXPECT_EQ(CSO()->GetSize(), 2);
  EXPECT_EQ(Model()->BuildSelection().size(), 1);
}

TEST_F(TreeModel, TheMarkShowsOnOneRowAtATime) {
  ZEMIGraphNode* rim = Node({2, 1});
  ZEMIGraphNode* spoke = Node({2, 2});
  QSignalSpy changed(Model(), &QAbstractItemModel::dataChanged);
  rim->MarkNodeStep1(1);
  rim->MarkNodeStep2(1);
  rim->MarkNodeStep3(1);
  // The three steps together announce a single change.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), Model()->IndexOf(rim));
  EXPECT_TRUE(Model()->IndexOf(rim).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(Model()->IndexOf(rim).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(Model()->IndexOf(rim).data(Qt::BackgroundRole).isValid());

  spoke->MarkNodeStep1(1);
  spoke->MarkNodeStep3(1);
  // Moving the mark touches two rows, Rim losing it and Spoke gaining it: 1 + 2 = 3. Step 2 is
  // left out here, and the mark moves all the same.
  EXPECT_EQ(changed.count(), 3);
  EXPECT_FALSE(Model()->IndexOf(rim).data(Qt::FontRole).isValid());
  EXPECT_TRUE(Model()->IndexOf(spoke).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(TreeModel, CentringScrollsToTheNodeWithoutExpandingAnything) {
  ZEMIGraphNode* rim = Node({2, 1});
  ZEMIGraphNode* wheel = Node({2});
  QSignalSpy centred(Model(), &ZEMQtTreeModel::hostCentered);
  SelectInHost({rim});
  ASSERT_EQ(ZEMQazCenterGraph::CenterGraph("OnCSO", Box()), S_OK);
  ASSERT_EQ(centred.count(), 1);
  EXPECT_EQ(centred[0][0].toModelIndex(), Model()->IndexOf(rim));

  // Rim keeps its graph node but is now hidden under Wheel, so centring has to settle for Wheel's
  // row instead of opening it.
  wheel->Collapse();
  ASSERT_EQ(ZEMQazCenterGraph::CenterGraph("OnCSO", Box()), S_OK);
  ASSERT_EQ(centred.count(), 2);
  EXPECT_EQ(centred[1][0].toModelIndex(), Model()->IndexOf(wheel)) << "the nearest row shown";
  EXPECT_FALSE(wheel->IsExpanded());
  EXPECT_FALSE(_pView->isExpanded(Model()->IndexOf(wheel)));
}

TEST_F(TreeModel, NewChildrenReplaceTheRowsAndKeepWhatStays) {
  ZEMIGraphNode* frame = Node({1});
  frame->Expand();
  _pBike->Add("Bell");
  QSignalSpy removed(Model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
  ASSERT_EQ(Controller()->RefreshChildren(_pBike), S_OK);
  // The refresh takes the old rows out as one block and puts the new set in as another, even
  // though only Bell is new.
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(inserted.count(), 1);
  const QModelIndex bike = Model()->index(0, 0);
  ASSERT_EQ(Model()->rowCount(bike), 4);
  EXPECT_EQ(Label(Model()->index(3, 0, bike)), "Bell");
  // The same Frame object comes back in the new listing, so its children and expansion are kept,
  // and the view shows it open again although its row was replaced.
  EXPECT_EQ(Model()->rowCount(Model()->index(0, 0, bike)), 2) << "Frame keeps its rows";
  EXPECT_TRUE(_pView->isExpanded(Model()->index(0, 0, bike)));
}

// The model keeps no rows of its own: a child the host keeps while the children before it go
// takes its new row, with its subtree, and the model stays consistent for Qt's own checker.
TEST_F(TreeModel, AKeptChildTakesItsNewRowWhenTheChildrenBeforeItGo) {
  // The tester follows the model's signals and aborts on an inconsistency, so it must exist before
  // the refresh it is to watch.
  QAbstractItemModelTester tester(Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ZEMIGraphNode* rim = Node({2, 1});
  ZEMIGraphNode* wheel = rim->GetFatherGraphNode();
  // Qt moves a persistent index along with its row and invalidates it when the row is removed, so
  // the last check can tell replaced rows from moved ones.
  const QPersistentModelIndex oldRim(Model()->IndexOf(rim));
  ASSERT_EQ(Model()->IndexOf(wheel).row(), 1);
  _pBike->Remove(1);  // Frame goes: Wheel, Seat stay
  ASSERT_EQ(Controller()->RefreshChildren(_pBike), S_OK);
  const QModelIndex bike = Model()->index(0, 0);
  ASSERT_EQ(Model()->rowCount(bike), 2);
  // Built after the refresh, because plain indexes taken earlier would be stale. Wheel is reached
  // by graph node, by row and as Rim's parent, and all three must agree on row 0.
  struct Case {
    const char* What;
    QModelIndex Index;
    int Row;
    const char* Label;
  } cases[] = {
      {"Wheel", Model()->IndexOf(wheel), 0, "Wheel"},
      {"row 0", Model()->index(0, 0, bike), 0, "Wheel"},
      {"row 1", Model()->index(1, 0, bike), 1, "Seat"},
      {"Rim", Model()->IndexOf(rim), 0, "Rim"},
      {"Rim's father", Model()->parent(Model()->IndexOf(rim)), 0, "Wheel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(c.Index.isValid());
    EXPECT_EQ(c.Index.row(), c.Row);
    EXPECT_EQ(Label(c.Index), c.Label);
  }
  EXPECT_FALSE(Model()->index(2, 0, bike).isValid());
  EXPECT_EQ(Model()->rowCount(Model()->IndexOf(wheel)), 2) << "Wheel keeps its rows";
  EXPECT_FALSE(oldRim.isValid()) << "rows under the replaced ones went with them";
}

TEST_F(TreeModel, ANewRootResetsTheModel) {
  // Gives the old tree rows below its root, so the reset has something to drop.
  Node({2, 1});
  QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
  auto other = ZEMVar<ZEMQtTestNode>::Adopt(new ZEMQtTestNode("Car"));
  Controller()->SetRoot(other);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(Label(Model()->index(0, 0)), "Car");
  EXPECT_EQ(Model()->rowCount(Model()->index(0, 0)), 0);
  Controller()->SetRoot(nullptr);
  EXPECT_EQ(Model()->rowCount(), 0);
}

}  // namespace

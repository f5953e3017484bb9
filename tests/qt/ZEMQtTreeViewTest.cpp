/*
 * Plays mouse and key input on the tree view and checks that it reaches the host, and that a
 * selection made by the host is not sent back as a user pick. A click changes the host's selection
 * only after the input event ends. The tests compare the selected paths with the view's pick count
 * and the selection's change count.
 */
#include "host/qt/ZEMQtTreeView.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/sys/ZEMRecord.h"
#include "tests/qt/ZEMQtTreeFixture.h"

namespace {

using TreeView = ZEMQtTreeFixture;

void Click(ZEMQtTreeView* view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {}) {
  // A failed assertion leaves just this helper, not the test that called it. The row must also be
  // on show, under expanded parents, for visualRect to give a point to click.
  ASSERT_TRUE(index.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
  QCoreApplication::processEvents();  // the pick is made once the input event is over
}

ZEMBaseUnknown* LeafOfSelected(ZEMCSO* cso, int position) {
  auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(position));
  return path ? path->GetLeaf() : nullptr;
}

TEST_F(TreeView, AClickPicksTheRowThroughTheHost) {
  Root()->Expand();
  Click(_pView.get(), Model()->IndexOf(Node({2})));
  ASSERT_EQ(CSO()->GetSize(), 1);
  EXPECT_EQ(LeafOfSelected(CSO(), 1), _pBike->Child(2));
  EXPECT_EQ(_pView->pickCount(), 1);
  EXPECT_EQ(CSO()->GetChangeCount(), 1);

  // Control-click adds a second row: one pick of both.
  Click(_pView.get(), Model()->IndexOf(Node({3})), Qt::ControlModifier);
  ASSERT_EQ(CSO()->GetSize(), 2);
  EXPECT_EQ(LeafOfSelected(CSO(), 2), _pBike->Child(3));
  EXPECT_EQ(_pView->pickCount(), 2);
  // Both rows arrive as one new selection, not as one change per path.
  EXPECT_EQ(CSO()->GetChangeCount(), 2);
}

TEST_F(TreeView, ASelectionFromTheHostIsNotPickedBack) {
  SelectInHost({Node({1, 2})});
  // Runs whatever the view may have deferred; without it a late pick would escape the checks
  // below.
  QCoreApplication::processEvents();
  EXPECT_EQ(_pView->pickCount(), 0);
  EXPECT_EQ(CSO()->GetChangeCount(), 1);
}

TEST_F(TreeView, ExpandingAndCollapsingInTheViewGoesToTheGraphNode) {
  const QModelIndex bike = Model()->index(0, 0);
  // Makes Bike the current row, the one the plus and minus keys act on.
  Click(_pView.get(), bike);
  QTest::keyClick(_pView.get(), Qt::Key_Plus);
  EXPECT_TRUE(Root()->IsExpanded());
  EXPECT_EQ(Model()->rowCount(bike), 3);
  QTest::keyClick(_pView.get(), Qt::Key_Minus);
  EXPECT_FALSE(Root()->IsExpanded());
  EXPECT_FALSE(_pView->isExpanded(bike));
}

TEST_F(TreeView, AClickInTheFilteredTreePicksTheHostsNode) {
  ZEMIGraphNode* spoke = Node({2, 2});
  ZEMIGraphNode* fork = Node({1, 2});
  _pView->setFilterText("o");  // Fork and Spoke, under Bike, Frame and Wheel
  ASSERT_EQ(_pView->model()->rowCount(_pView->viewIndex(Node({1}))), 1) << "Tube is left out";
  EXPECT_EQ(_pView->viewIndex(fork).row(), 0) << "the row of Fork among the rows shown";
  // The filtered view shows a model of its own, so the click needs viewIndex: an index from
  // Model() would not belong to the view.
  Click(_pView.get(), _pView->viewIndex(spoke));
  ASSERT_EQ(CSO()->GetSize(), 1);
  EXPECT_EQ(LeafOfSelected(CSO(), 1), _pBike->Child(2)->Child(2));
  EXPECT_EQ(_pView->currentGraphNode(), spoke);
  _pView->setFilterText({});
  EXPECT_EQ(_pView->model(), Model());
  EXPECT_EQ(_pView->selectionModel()->selectedRows(), QModelIndexList({Model()->IndexOf(spoke)}));
}

TEST_F(TreeView, UserActionsAreRecordedAsTheyArePlayed) {
  const std::string file = ::testing::TempDir() + "qt_tree_record.surec";
  ZEMUnicodeString error;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(file.c_str(), error));
  ASSERT_TRUE(record) << error.ConvertToChar();
  ZEMRecord::SetMain(record);
  _pView->expand(Model()->index(0, 0));
  Click(_pView.get(), Model()->IndexOf(Node({2})));
  Click(_pView.get(), Model()->IndexOf(Node({3})), Qt::ControlModifier);
  ZEMRecord::SetMain(nullptr);
  record->Finish();
  record = nullptr;

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Each pick line holds the whole selection, so the control-click writes Wheel again next to
  // Seat. Node() expands Bike again for each click, and no second expand line results.
  EXPECT_EQ(text.str(), std::string(ZEMRecord::Header) +
                            "\nexpand [\"Bike\"]\npick [\"Bike\" \"Wheel\"]\n"
                            "pick [\"Bike\" \"Wheel\"] [\"Bike\" \"Seat\"]\nend\n");
  std::remove(file.c_str());
}

}  // namespace

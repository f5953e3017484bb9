// The desktop tree as a browser: the columns chosen in the header's menu, the kind icons,
// the properties dock and the filter box, driven with clicks and keys on the real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/desk/ZEMDeskColumnChooser.h"
#include "app/desk/ZEMDeskFilterBox.h"
#include "app/desk/ZEMDeskMainWindow.h"
#include "app/desk/ZEMDeskPropertiesDock.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/qt/ZEMQtPropertiesModel.h"
#include "host/qt/ZEMQtTreeFilterModel.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "tests/qt/ZEMDeskWindowFixture.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Bike (root) / Frame (Tube, Frame shape), Wheel (Spoke), Manual (an object node), Spare
// (an instance object node). Frame is listed, Wheel is not: Spoke is not in the shown tree.
const char* kStructure =
    R"({"format": "selectunder-structure", "version": 1, "document": "Browser bike",
  "types": [
    {"name": "Inst", "super": "PLMCoreInstance",
     "attributes": [{"id": "V_note", "display": "Note", "kind": "string"}]},
    {"name": "Product", "display": "Product", "super": "PLMCoreReference",
     "attributes": [
       {"id": "V_partNumber", "display": "Part Number", "kind": "string"},
       {"id": "V_Name", "display": "Name", "kind": "string"},
       {"id": "V_status", "display": "Status", "kind": "string",
        "enum": [{"key": "WIP", "display": "In work"}, {"key": "REL", "display": "Released"}]},
       {"id": "V_modified", "display": "Modified", "kind": "date"},
       {"id": "V_purchased", "display": "Purchased", "kind": "boolean"},
       {"id": "V_secret", "kind": "string"}]},
    {"name": "Shape", "display": "Shape", "super": "PLMCoreRepReference",
     "attributes": [{"id": "V_format", "display": "Format", "kind": "string"}]},
    {"name": "Doc", "display": "Document", "super": "PLMPort"}],
  "root": {"label": "Bike", "expanded": true,
    "reference": {"type": "Product", "attrs": {"V_partNumber": "B-100", "V_Name": "Road bike",
                  "V_status": "WIP", "V_modified": "1641772800", "V_purchased": "false"}},
    "children": [
      {"label": "Frame", "expanded": true, "instance": {"type": "Inst", "attrs": {"V_note": "welded"}},
       "reference": {"type": "Product", "attrs": {"V_partNumber": "F-1", "V_Name": "Steel frame",
                     "V_status": "REL", "V_modified": "1583798400", "V_purchased": "true",
                     "V_secret": "hidden"}},
       "children": [
         {"label": "Tube", "instance": {"type": "Inst"},
          "reference": {"type": "Product", "attrs": {"V_partNumber": "T-7", "V_Name": "Top tube"}}},
         {"label": "Frame shape", "rep": {"type": "Shape", "attrs": {"V_format": "step"}}}]},
      {"label": "Wheel", "instance": {"type": "Inst"},
       "reference": {"type": "Product", "attrs": {"V_partNumber": "W-2", "V_Name": "Wheel"}},
       "children": [
         {"label": "Spoke", "instance": {"type": "Inst"},
          "reference": {"type": "Product", "attrs": {"V_partNumber": "S-9"}}}]},
      {"label": "Manual", "component": {"type": "Doc"}},
      {"label": "Spare", "component": {"type": "Inst", "attrs": {"V_note": "in the box"}}}]}})";

// Hands kStructure to the base fixture under the name browser.json, which the last test opens
// again from _Dir. Its helpers find cells by node and column title rather than by number, so the
// tests hold when columns are added or taken away.
class DeskBrowser : public ZEMDeskWindowTest {
 protected:
  DeskBrowser() : ZEMDeskWindowTest(kStructure, "browser.json") {}
  void SetUp() override {
    // Local dates in a zone that is not UTC and has no daylight saving.
    _Env.Set("TZ", "Asia/Tokyo");
    // Comes after the time zone is set, so that what the base sets up already shows dates in it.
    ZEMDeskWindowTest::SetUp();
  }

  // The graph node of a child of the root (1-based).
  ZEMIGraphNode* Child(int position) const { return Root()->GetChildGraphNode(position); }

  // The model's index of a node in the column titled `title` (invalid when not shown).
  QModelIndex Cell(ZEMIGraphNode* node, const QString& title) const {
    // An index for a node that is not shown is invalid, and so is its sibling; data() on it gives
    // an empty value rather than failing.
    const QModelIndex at = Model()->IndexOf(node);
    for (int c = 0; c < Model()->columnCount(); ++c)
      if (Model()->headerData(c, Qt::Horizontal).toString() == title) return at.siblingAtColumn(c);
    // A missing column looks like a missing value to the caller, so a test for "no value" must
    // have checked Titles first.
    return {};
  }
  QStringList Titles() const {
    QStringList titles;
    for (int c = 0; c < Model()->columnCount(); ++c)
      titles << Model()->headerData(c, Qt::Horizontal).toString();
    return titles;
  }

  // Right-clicks the header and clicks the menu's entry titled `title`.
  void ChooseColumn(const QString& title) {
    QHeaderView* header = Tree()->header();
    const QPoint at(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
    // An ASSERT in this helper leaves ChooseColumn alone, not the test that called it; the test
    // goes on, and its next check of the titles shows the missing change.
    QMenu* menu = _pWindow->columnChooser()->menu();
    ASSERT_TRUE(menu && menu->isVisible()) << "the header's menu is open";
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == title) entry = a;
    ASSERT_TRUE(entry) << title.toStdString();
    // One click toggles the entry, so a second call with the same title takes the column away
    // again.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QCoreApplication::processEvents();
  }

  void ClickRow(const QModelIndex& shown, Qt::KeyboardModifiers modifiers = {}) { ClickIndex(shown, modifiers); }

  // Positions count from 1. Gives null when the selected element is not a path element.
  ZEMBaseUnknown* SelectedLeaf(int position) const {
    auto path = ZEMQueryVar<ZEMPathElement>(CSO()->GetElement(position));
    return path ? path->GetLeaf() : nullptr;
  }

};

// One run through the columns' life: the default four, four more added, one taken away, and the
// rest kept for a new window. Later steps build on the columns and the selection left by the
// earlier ones.
TEST_F(DeskBrowser, AColumnChosenInTheHeaderMenuShowsTheDisplayedValues) {
  // A structure opens with its type, part number and name.
  EXPECT_EQ(Titles(), QStringList({"Node", "Type", "Part Number", "Name"}));
  EXPECT_FALSE(Tree()->isHeaderHidden());
  ZEMIGraphNode* frame = Child(1);
  EXPECT_EQ(Cell(Root(), "Type").data().toString().toStdString(), "Product");
  EXPECT_EQ(Cell(frame, "Part Number").data().toString().toStdString(), "F-1");
  EXPECT_EQ(Cell(Child(3), "Type").data().toString().toStdString(), "Document")
      << "an object node's own type";
  EXPECT_EQ(Cell(frame->GetChildGraphNode(2), "Type").data().toString().toStdString(), "Shape");
  EXPECT_FALSE(Cell(Child(3), "Part Number").data().isValid()) << "no such attribute, no value";

  // Something the view must keep across the columns' change.
  ClickRow(Model()->IndexOf(Child(2)));
  ASSERT_EQ(CSO()->GetSize(), 1);
  // Kept to show that setting the same selection again after a column change does not count as a
  // click by the user.
  const int picks = Tree()->pickCount();

  ChooseColumn("Status");
  ChooseColumn("Modified");
  ChooseColumn("Purchased");
  ChooseColumn("Note");
  EXPECT_EQ(Titles(), QStringList({"Node", "Type", "Part Number", "Name", "Status", "Modified",
                                   "Purchased", "Note"}));
  EXPECT_EQ(Cell(Root(), "Status").data().toString().toStdString(), "In work")
      << "the enumeration's display text";
  EXPECT_EQ(Cell(frame, "Status").data().toString().toStdString(), "Released");
  // The stored 1641772800 is midnight UTC on 10 January 2022, and Tokyo is nine hours ahead.
  EXPECT_EQ(Cell(Root(), "Modified").data().toString().toStdString(), "2022-01-10 09:00")
      << "00:00 UTC in Tokyo";
  EXPECT_EQ(Cell(frame, "Modified").data().toString().toStdString(), "2020-03-10 09:00");
  // A boolean is shown by its check state: "true" is checked, "false" is unchecked, and an absent
  // attribute has no state at all, so a missing value is told apart from a no.
  EXPECT_EQ(Cell(frame, "Purchased").data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(Cell(Root(), "Purchased").data(Qt::CheckStateRole).value<Qt::CheckState>(),
            Qt::Unchecked);
  EXPECT_FALSE(Cell(Child(2), "Purchased").data(Qt::CheckStateRole).isValid())
      << "no value, no box";
  EXPECT_TRUE(Cell(frame, "Purchased").data(Qt::DisplayRole).toString().isEmpty())
      << "the mark says it";
  EXPECT_FALSE(Model()->flags(Cell(frame, "Purchased")) & Qt::ItemIsUserCheckable) << "read-only";
  // One column reads from either side of a row: Status came from Frame's reference, Note comes
  // from its instance.
  EXPECT_EQ(Cell(frame, "Note").data().toString().toStdString(), "welded")
      << "the instance's attribute";
  EXPECT_EQ(Cell(Child(4), "Note").data().toString().toStdString(), "in the box");

  // The rows stay in the structure's order, expanded and selected as the host holds them.
  EXPECT_EQ(Model()->index(0, 0, Model()->index(0, 0)).data().toString().toStdString(), "Frame");
  EXPECT_TRUE(Tree()->isExpanded(Model()->IndexOf(frame)));
  EXPECT_FALSE(Tree()->isExpanded(Model()->IndexOf(Child(2))));
  EXPECT_TRUE(Tree()->selectionModel()->isRowSelected(Model()->IndexOf(Child(2)).row(),
                                                      Model()->index(0, 0)));
  EXPECT_EQ(Tree()->pickCount(), picks) << "new columns are no pick";
  EXPECT_EQ(CSO()->GetSize(), 1);

  // The menu ticks what is shown; clicking a ticked entry takes the column away.
  ChooseColumn("Part Number");
  EXPECT_EQ(Titles(),
            QStringList({"Node", "Type", "Name", "Status", "Modified", "Purchased", "Note"}));
  EXPECT_EQ(Cell(frame, "Status").data().toString().toStdString(), "Released");

  // The next run opens with the columns chosen last.
  _pWindow.reset();
  // Deferred deletes wait for an event loop and processEvents does not run them, so they are sent
  // by hand before the next window opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  OpenWindow();
  // Part Number is one of the default columns and stays away, so the saved choice replaces the
  // defaults rather than adding to them.
  EXPECT_EQ(Titles(),
            QStringList({"Node", "Type", "Name", "Status", "Modified", "Purchased", "Note"}));
}

TEST_F(DeskBrowser, EachKindOfNodeHasItsIcon) {
  ZEMIGraphNode* frame = Child(1);
  const auto icon = [&](ZEMIGraphNode* g) {
    return Model()->IndexOf(g).data(Qt::DecorationRole).value<QIcon>();
  };
  const struct {
    const char* what;
    ZEMIGraphNode* node;
  } nodes[] = {{"document", Root()},
               {"assembly", frame},
               {"part", frame->GetChildGraphNode(1)},
               {"representation", frame->GetChildGraphNode(2)},
               {"component", Child(3)},
               {"instance", Child(4)}};
  // Six nodes against the five others, so that two kinds sharing an icon fail under both names.
  for (const auto& a : nodes) {
    EXPECT_FALSE(icon(a.node).isNull()) << a.what;
    for (const auto& b : nodes) {
      if (a.node != b.node) {
        // QIcon has no comparison of its own, so the 16-pixel pictures drawn from them are
        // compared.
        EXPECT_NE(icon(a.node).pixmap(16).toImage(), icon(b.node).pixmap(16).toImage())
            << a.what << " / " << b.what;
      }
    }
  }
  // Wheel's children are not listed yet: it shows as an assembly from the host's probe.
  EXPECT_EQ(icon(Child(2)).pixmap(16).toImage(), icon(frame).pixmap(16).toImage());
}

// The dock follows the current row of the tree. The same model object serves the whole test and is
// refilled as nodes are clicked, so cells are read anew after a click.
TEST_F(DeskBrowser, ThePropertiesOfTheClickedNodeAreListedAndCopied) {
  ZEMDeskPropertiesDock* dock = _pWindow->propertiesDock();
  ASSERT_TRUE(dock->isVisible());
  EXPECT_EQ(dock->propertiesModel()->rowCount(), 0) << "no current node yet";
  ClickRow(Model()->IndexOf(Child(1)));
  ZEMQtPropertiesModel* props = dock->propertiesModel();
  QStringList rows;
  for (int r = 0; r < props->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < props->columnCount(); ++c) cells << props->index(r, c).data().toString();
    rows << cells.join(u'|');
  }
  EXPECT_EQ(
      rows,
      QStringList({"Reference|Type|Product|Type", "Reference|Part Number|F-1|Text",
                   "Reference|Name|Steel frame|Text", "Reference|Status|Released|Enumeration",
                   "Reference|Modified|2020-03-10 09:00|Date", "Reference|Purchased|Yes|Boolean",
                   "Instance|Type|Inst|Type", "Instance|Note|welded|Text"}))
      << "an attribute without display name is not offered";

  // Another node: the table follows.
  ClickRow(Model()->IndexOf(Child(1)->GetChildGraphNode(2)));
  // Frame shape has just its representation: row 0 is the type and row 1 the format.
  ASSERT_EQ(props->rowCount(), 2);
  EXPECT_EQ(props->index(1, ZEMQtPropertiesModel::ValueColumn).data().toString().toStdString(),
            "step");
  EXPECT_EQ(props->index(1, ZEMQtPropertiesModel::ObjectColumn).data().toString().toStdString(),
            "Representation");

  // Two rows picked in the table, Ctrl+C: tab-separated lines on the clipboard.
  ClickRow(Model()->IndexOf(Child(1)));
  QTableView* table = dock->table();
  QApplication::clipboard()->clear();
  // Rows 1 and 3 are picked with a gap, the second with Ctrl held; Status following Part Number in
  // the copied text shows that row 2 was left out.
  for (int r : {1, 3}) {
    const QRect cell = table->visualRect(props->index(r, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton,
                      r == 1 ? Qt::NoModifier : Qt::ControlModifier, cell.center());
  }
  // Key shortcuts go by the active window and the focus, so both are put in place before Ctrl+C;
  // otherwise the key might not reach the table.
  _pWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(_pWindow.get()));
  table->setFocus();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Reference\tPart Number\tF-1\tText\nReference\tStatus\tReleased\tEnumeration\n");
  // The context menu's Copy, clicked in the menu a right click opens.
  QApplication::clipboard()->clear();
  table->clearSelection();
  // Row 6 is the instance's type, after the six reference rows 0 to 5.
  table->selectRow(6);
  QString offered;
  // Armed before the right click: no events are processed between sendEvent and the checks, so
  // this has to run inside that call, while the open menu runs its own loop.
  QTimer::singleShot(0, table, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;  // the test fails below: nothing copied
    for (QAction* a : menu->actions())
      if (a->isVisible()) {
        // Only the first visible entry is clicked, since the lambda returns after it; the text
        // keeps the & of its mnemonic.
        offered += a->text();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
  });
  const QPoint at = table->visualRect(props->index(6, 2)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
  QApplication::sendEvent(table->viewport(), &right);
  EXPECT_EQ(offered.toStdString(), "&Copy");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Instance\tType\tInst\tType\n");
}

// The filter swaps the view's model, but the host's selection and the expansion of its nodes are
// what the view has to agree with. The test narrows the tree several times, changes nodes under
// the filter, clears it and compares with the counts taken at the start.
TEST_F(DeskBrowser, TheFilterKeepsTheAncestorsOfMatchesAndEscapeGivesTheTreeBack) {
  ZEMIGraphNode* frame = Child(1);
  ZEMIGraphNode* wheel = Child(2);
  // Two rows picked: the filter hides one of them, and the host keeps both.
  ClickRow(Model()->IndexOf(wheel));
  ClickRow(Model()->IndexOf(frame), Qt::ControlModifier);
  ASSERT_EQ(CSO()->GetSize(), 2);
  const int picks = Tree()->pickCount();
  const int changes = CSO()->GetChangeCount();
  ASSERT_TRUE(frame->IsExpanded());
  // Wheel has to start collapsed, or Spoke would be listed already and the later count of 0 would
  // be wrong.
  ASSERT_FALSE(wheel->IsExpanded());

  ZEMDeskFilterBox* box = _pWindow->filterBox();
  QTest::keyClick(_pWindow.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(box->edit()->hasFocus()) << "Ctrl+F goes to the filter";
  // Capitals against "Tube" show that case is ignored. The row also has "Top tube" as its name and
  // still counts once, as rows are counted and not cells.
  QTest::keyClicks(box->edit(), "TUB");
  // While the filter is on, indexes of Model() do not fit the view; rows are taken from
  // Tree()->model() or viewIndex.
  EXPECT_EQ(Tree()->model(), Tree()->filterModel());
  EXPECT_EQ(box->countText().toStdString(), "1 matches in the shown tree");
  // Bike and Frame stay for Tube; nothing else does.
  const QModelIndex bike = Tree()->model()->index(0, 0);
  ASSERT_EQ(Tree()->model()->rowCount(bike), 1);
  const QModelIndex shownFrame = Tree()->model()->index(0, 0, bike);
  EXPECT_EQ(shownFrame.data().toString().toStdString(), "Frame");
  ASSERT_EQ(Tree()->model()->rowCount(shownFrame), 1);
  EXPECT_EQ(Tree()->model()->index(0, 0, shownFrame).data().toString().toStdString(), "Tube");
  EXPECT_TRUE(Tree()->isExpanded(shownFrame));
  EXPECT_FALSE(Tree()->viewIndex(wheel).isValid()) << "the selected Wheel does not match";
  EXPECT_TRUE(Tree()->selectionModel()->isSelected(shownFrame));
  // Gives a late update from the view to the host its chance to drop Wheel before the size is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(CSO()->GetSize(), 2) << "a row hidden by the filter is no pick";

  // The chosen columns are searched too: Wheel's part number.
  box->edit()->clear();
  // Wheel's label holds no "w-2", so the match comes from its Part Number column.
  QTest::keyClicks(box->edit(), "w-2");
  EXPECT_EQ(box->countText().toStdString(), "1 matches in the shown tree");
  EXPECT_TRUE(Tree()->viewIndex(wheel).isValid());
  EXPECT_TRUE(Tree()->selectionModel()->isSelected(Tree()->viewIndex(wheel)))
      << "the host's selection, shown";

  // Spoke is not listed: the count says what the shown tree holds, and grows when the host
  // lists it.
  box->edit()->clear();
  QTest::keyClicks(box->edit(), "spoke");
  EXPECT_EQ(box->countText().toStdString(), "0 matches in the shown tree");
  // Expanding the graph node makes the host list Spoke; the filter was set before and has to take
  // in the new row.
  ASSERT_EQ(wheel->Expand(), S_OK);
  QCoreApplication::processEvents();
  EXPECT_EQ(box->countText().toStdString(), "1 matches in the shown tree");
  ASSERT_TRUE(Tree()->viewIndex(wheel->GetChildGraphNode(1)).isValid());
  // Back to collapsed, as the check after Escape expects.
  ASSERT_EQ(wheel->Collapse(), S_OK);

  // Collapsing a row of the filtered tree collapses its graph node.
  box->edit()->clear();
  QTest::keyClicks(box->edit(), "tube");
  Tree()->setFocus();
  // NoUpdate moves the current row and leaves the selection alone, so the keys have a row to act
  // on without making a pick.
  Tree()->selectionModel()->setCurrentIndex(Tree()->viewIndex(frame),
                                            QItemSelectionModel::NoUpdate);
  QTest::keyClick(Tree(), Qt::Key_Minus);
  EXPECT_FALSE(frame->IsExpanded());
  QTest::keyClick(Tree(), Qt::Key_Plus);
  EXPECT_TRUE(frame->IsExpanded());
  // Frame was expanded before filtering and is left collapsed, so after Escape a view that put
  // back its old state would show it wrongly.
  ASSERT_EQ(frame->Collapse(), S_OK);

  // Escape clears: the whole tree is back, expanded and selected as the host holds it.
  box->edit()->setFocus();
  QTest::keyClick(box->edit(), Qt::Key_Escape);
  EXPECT_TRUE(box->edit()->text().isEmpty());
  EXPECT_TRUE(box->countText().isEmpty());
  EXPECT_EQ(Tree()->model(), Model());
  EXPECT_TRUE(Tree()->isExpanded(Model()->IndexOf(Root())));
  EXPECT_FALSE(Tree()->isExpanded(Model()->IndexOf(frame)));
  EXPECT_FALSE(Tree()->isExpanded(Model()->IndexOf(wheel)));
  const QModelIndexList selected = Tree()->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 2);
  EXPECT_TRUE(selected.contains(Model()->IndexOf(wheel)));
  EXPECT_TRUE(selected.contains(Model()->IndexOf(frame)));
  EXPECT_EQ(Tree()->pickCount(), picks) << "filtering is no pick";
  EXPECT_EQ(CSO()->GetChangeCount(), changes);
  ASSERT_EQ(CSO()->GetSize(), 2);
  // Wheel was clicked first and is still first, so the order of picks is kept as well.
  EXPECT_EQ(SelectedLeaf(1), wheel->GetNode());

  // A structure opened while a filter is on is filtered as it comes.
  QTest::keyClicks(box->edit(), "tube");
  QString error;
  // Opening replaces the structure, so frame and wheel are not used from here on and the nodes are
  // fetched again through Child.
  ASSERT_TRUE(_pWindow->openStructure(_Dir.filePath(QStringLiteral("browser.json")), error));
  QCoreApplication::processEvents();
  EXPECT_EQ(box->countText().toStdString(), "1 matches in the shown tree");
  EXPECT_EQ(Tree()->model(), Tree()->filterModel());
  // Tube is listed because the file marks Frame as expanded, whatever was collapsed before.
  EXPECT_TRUE(Tree()->viewIndex(Child(1)->GetChildGraphNode(1)).isValid());
}

}  // namespace

/*
 * Checks the Qt window made for a host dialog, using a small test panel whose log records the host
 * events it receives. The fixture shows the panel and looks its window up by dialog name; tests
 * then find the Qt widgets by their host names. Changes are driven from both sides: host setters
 * must show in Qt without coming back as events, and real keys and clicks in Qt must reach the
 * host controls and the log. The last tests cover ending the dialog, where the Qt window is
 * deleted later through the event loop, and hiding it, where the window is kept.
 */
#include "host/qt/ZEMQtDialogWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "host/qt/ZEMQtFrontEnd.h"
#include "tests/qt/ZEMQtTestPanel.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using Log = std::vector<std::string>;

class DialogWindow : public ZEMLeakCheckedTest {
 protected:
  // The front end has to exist before the panel is shown, since showing is what makes the window:
  // findDialog gives null before Show() and the window after it.
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pFrontEnd = std::make_unique<ZEMQtFrontEnd>();
    _pPanel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
    ASSERT_EQ(_pFrontEnd->findDialog("Test_Panel"), nullptr) << "rendered before it is shown";
    _pPanel->Show();
    _pWindow = _pFrontEnd->findDialog("Test_Panel");
    ASSERT_TRUE(_pWindow);
  }
  // Releasing the panel leaves the Qt window to a deferred delete, so that is delivered before the
  // front end goes and before the base class finishes its own TearDown.
  void TearDown() override {
    _pPanel = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _pFrontEnd.reset();
    ZEMLeakCheckedTest::TearDown();
  }
  // Gives null both when no widget has that name and when it is of another class, so a non-null
  // result also proves the widget kind.
  template <class W>
  W* Find(const char* name) const {
    return qobject_cast<W*>(_pWindow->findWidget(name));
  }
  // processEvents() alone does not deliver deferred deletes when no event loop is running, as in a
  // test body, so they are sent explicitly.
  void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<ZEMQtFrontEnd> _pFrontEnd;
  ZEMVar<ZEMQtTestPanel> _pPanel;
  QPointer<ZEMQtDialogWindow> _pWindow;
};

TEST_F(DialogWindow, EveryWidgetKindHasItsQtWidget) {
  EXPECT_TRUE(_pWindow->isVisible());
  EXPECT_EQ(_pWindow->windowTitle(), "Test panel");
  EXPECT_TRUE(_pWindow->windowFlags() & Qt::Tool);
  EXPECT_FALSE(_pWindow->isModal());

  auto* title = Find<QLabel>("Lbl_Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Type");
  auto* types = Find<QComboBox>("Id_Types");
  ASSERT_TRUE(types);
  EXPECT_FALSE(types->isEditable());
  ASSERT_EQ(types->count(), 3);
  EXPECT_EQ(types->itemText(1), "Assembly");
  EXPECT_TRUE(types->itemData(1, Qt::FontRole).value<QFont>().bold()) << "emphasised line";
  EXPECT_FALSE(types->itemIcon(1).isNull());
  EXPECT_EQ(types->toolTip(), "Object type");
  // The three lines are filled in but none is chosen yet; -1 is Qt's index for no selection.
  EXPECT_EQ(types->currentIndex(), -1);
  auto* value = Find<QComboBox>("Cmb_Value");
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->isEditable());
  auto* invert = Find<QCheckBox>("Chkbx_Invert");
  ASSERT_TRUE(invert);
  EXPECT_EQ(invert->text(), "Invert");
  auto* number = Find<QLineEdit>("Edt_Number");
  ASSERT_TRUE(number);
  // Two characters are just enough for the validator's range of 1 to 99.
  EXPECT_EQ(number->maxLength(), 2);
  auto* validator = qobject_cast<const QIntValidator*>(number->validator());
  ASSERT_TRUE(validator);
  EXPECT_EQ(validator->bottom(), 1);
  EXPECT_EQ(validator->top(), 99);
  auto* add = Find<QToolButton>("Btn_Add");
  ASSERT_TRUE(add);
  EXPECT_FALSE(add->icon().isNull());
  EXPECT_EQ(add->toolTip(), "Add the value");
  auto* remove = Find<QPushButton>("Btn_Remove");
  ASSERT_TRUE(remove);
  EXPECT_FALSE(remove->isEnabled());

  auto* grid = qobject_cast<QGridLayout*>(_pWindow->findWidget("SelectUnder_Grid01")->layout());
  ASSERT_TRUE(grid);
  // Only column 1 takes up extra width; column 0 keeps the width its content needs.
  EXPECT_EQ(grid->columnStretch(0), 0);
  EXPECT_GT(grid->columnStretch(1), 0);
  int row = 0, column = 0, rows = 0, columns = 0;
  // Fills in the cell and its spans: the value combo starts in row 2 and covers two columns.
  grid->getItemPosition(grid->indexOf(value), &row, &column, &rows, &columns);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(columns, 2);
  EXPECT_TRUE(qobject_cast<QHBoxLayout*>(_pWindow->findWidget("SelectUnder_LayStack")->layout()));

  ASSERT_TRUE(_pWindow->standardButton(ZEMVidFraDialog::Apply));
  ASSERT_TRUE(_pWindow->standardButton(ZEMVidFraDialog::Reject));
  EXPECT_EQ(_pWindow->buttonBox()->buttonRole(_pWindow->standardButton(ZEMVidFraDialog::Reject)),
            QDialogButtonBox::RejectRole);
  EXPECT_FALSE(_pWindow->standardButton(ZEMVidFraDialog::OK));
}

// Compares the log after the first host change and again at the end. An echo from a Qt widget
// would add a second entry, so the single "type 2" shows that setting the combo, check box,
// editors and title raised nothing back.
TEST_F(DialogWindow, TheQtWidgetsFollowTheHostWithoutRaisingEventsBack) {
  auto* types = Find<QComboBox>("Id_Types");
  _pPanel->_pTypes->SetSelectedIndex(2);
  EXPECT_EQ(types->currentIndex(), 2);
  EXPECT_EQ(_pPanel->_Log, Log({"type 2"})) << "the host's own event only";
  // The new line makes the count go from 3 to 4, and the selection stays on index 2.
  _pPanel->_pTypes->SetLine("Document");
  EXPECT_EQ(types->count(), 4);
  EXPECT_EQ(types->currentIndex(), 2);

  _pPanel->_pRemove->SetEnableFlag(1);
  EXPECT_TRUE(Find<QPushButton>("Btn_Remove")->isEnabled());
  _pPanel->_pInvert->SetVisibleFlag(0);
  // isHidden() tells the widget's own flag, whereas isVisible() would also depend on its parents.
  // The check state set next must arrive even while the box is hidden.
  EXPECT_TRUE(Find<QCheckBox>("Chkbx_Invert")->isHidden());
  _pPanel->_pInvert->SetCheckState(1);
  EXPECT_TRUE(Find<QCheckBox>("Chkbx_Invert")->isChecked());
  _pPanel->_pNumber->SetText("42");
  EXPECT_EQ(Find<QLineEdit>("Edt_Number")->text(), "42");
  _pPanel->_pValue->SetText("alu*");
  EXPECT_EQ(Find<QComboBox>("Cmb_Value")->currentText(), "alu*");
  _pPanel->_pDialog->SetButtonEnableFlag(ZEMVidFraDialog::Apply, 0);
  EXPECT_FALSE(_pWindow->standardButton(ZEMVidFraDialog::Apply)->isEnabled());
  _pPanel->_pDialog->SetTitle("Select Under: Bike");
  EXPECT_EQ(_pWindow->windowTitle(), "Select Under: Bike");
  EXPECT_EQ(_pPanel->_Log, Log({"type 2"}));
}

TEST_F(DialogWindow, AChoiceInTheComboRaisesTheHostEventOnce) {
  auto* types = Find<QComboBox>("Id_Types");
  types->setFocus();
  QTest::keyClick(types, Qt::Key_Down);
  EXPECT_EQ(_pPanel->_pTypes->GetSelectedIndex(), 0);
  QTest::keyClick(types, Qt::Key_Down);
  EXPECT_EQ(_pPanel->_pTypes->GetSelectedIndex(), 1);
  EXPECT_EQ(_pPanel->_Log, Log({"type 0", "type 1"}));
}

// The panel answers the dropdown event by adding a line, so the three lines become four, with
// "Drawing" at index 3, by the time showPopup() returns.
TEST_F(DialogWindow, OpeningTheListLetsTheHostRefillItFirst) {
  auto* types = Find<QComboBox>("Id_Types");
  types->showPopup();
  EXPECT_EQ(_pPanel->_Log, Log({"dropdown"}));
  EXPECT_EQ(types->count(), 4);
  EXPECT_EQ(types->itemText(3), "Drawing");
  types->hidePopup();
}

TEST_F(DialogWindow, TypingClickingAndCheckingGoThroughTheHost) {
  auto* number = Find<QLineEdit>("Edt_Number");
  // 7 is accepted, x is refused and 5 makes 75, which is within 1 to 99 and fills the two
  // characters allowed.
  QTest::keyClicks(number, "7x5");  // the validator keeps the digits only
  EXPECT_EQ(_pPanel->_pNumber->GetText().Qt(), "75");
  QTest::keyClick(number, Qt::Key_Return);
  // The keys go to the combo's inner line edit. The host text follows, yet the log checked below
  // has no entry for typing, only for Return and the clicks.
  QTest::keyClicks(Find<QComboBox>("Cmb_Value")->lineEdit(), "al");
  EXPECT_EQ(_pPanel->_pValue->GetText().Qt(), "al");
  QTest::mouseClick(Find<QCheckBox>("Chkbx_Invert"), Qt::LeftButton);
  EXPECT_EQ(_pPanel->_pInvert->GetCheckState(), 1);
  QTest::mouseClick(Find<QToolButton>("Btn_Add"), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>("Btn_Remove"), Qt::LeftButton);  // disabled: nothing
  EXPECT_EQ(_pPanel->_Log, Log({"Edt_Number ZEMVidCtlLineEditor.ReturnPressed",
                                "Chkbx_Invert ZEMVidCtlButton.Click", "Btn_Add ZEMVidCtlButton.Click"}));
  EXPECT_FALSE(_pWindow->standardButton(ZEMVidFraDialog::Apply)->isDefault())
      << "Return in an editor must not press a dialog button";
}

// The second click falls on the disabled button, so the log still holds the one entry from the
// first; applying also leaves the window open.
TEST_F(DialogWindow, ApplyInTheButtonBoxRaisesApplyButtonClicked) {
  QTest::mouseClick(_pWindow->standardButton(ZEMVidFraDialog::Apply), Qt::LeftButton);
  EXPECT_EQ(_pPanel->_Log, Log({"apply 128"}));
  EXPECT_TRUE(_pWindow->isVisible());
  _pPanel->_pDialog->SetButtonEnableFlag(ZEMVidFraDialog::Apply, 0);
  QTest::mouseClick(_pWindow->standardButton(ZEMVidFraDialog::Apply), Qt::LeftButton);
  EXPECT_EQ(_pPanel->_Log, Log({"apply 128"}));
}

// Each way of ending makes the owner hide and release the dialog inside its own event; the
// Qt window then hides and goes once control is back in the loop.
TEST_F(DialogWindow, EscapeTheCloseButtonAndTheTitleBarEndThePanel) {
  // One way to end the dialog: a name for the trace, the action on the window, and the single log
  // entry it must leave. Escape and the close button both end as "reject 32", while the title bar
  // gives "close".
  struct Way {
    const char* name;
    std::function<void(ZEMQtDialogWindow*)> end;
    const char* logged;
  };
  const Way ways[] = {
      {"escape", [](ZEMQtDialogWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, "reject 32"},
      {"close button",
       [](ZEMQtDialogWindow* w) {
         QTest::mouseClick(w->standardButton(ZEMVidFraDialog::Reject), Qt::LeftButton);
       },
       "reject 32"},
      {"title bar", [](ZEMQtDialogWindow* w) { w->close(); }, "close"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The first round uses the panel from SetUp. Each later round finds the window gone and builds
    // a new panel, whose log starts empty, so one entry is expected every time.
    if (!_pWindow) {
      _pPanel = ZEMVar<ZEMQtTestPanel>::Adopt(new ZEMQtTestPanel());
      _pPanel->Show();
      _pWindow = _pFrontEnd->findDialog("Test_Panel");
      ASSERT_TRUE(_pWindow);
    }
    way.end(_pWindow);
    EXPECT_EQ(_pPanel->_Log, Log({way.logged}));
    EXPECT_EQ(_pPanel->_pDialog, nullptr);
    // Before the loop runs the window may still exist, but then it must be hidden; the null test
    // guards the call if it is already gone.
    EXPECT_FALSE(_pWindow && _pWindow->isVisible());
    Settle();
    EXPECT_FALSE(_pWindow) << "the Qt window goes with the host dialog";
  }
}

// Hiding the host dialog without releasing it must not delete the Qt window: after showing again,
// findDialog returns the same pointer that SetUp stored.
TEST_F(DialogWindow, HidingAndShowingAgainKeepsOneQtWindow) {
  _pPanel->_pDialog->SetVisibleFlag(0);
  EXPECT_FALSE(_pWindow->isVisible());
  _pPanel->_pDialog->SetVisibleFlag(1);
  EXPECT_TRUE(_pWindow->isVisible());
  EXPECT_EQ(_pFrontEnd->findDialog("Test_Panel"), _pWindow.data());
}

}  // namespace

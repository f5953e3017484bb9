// "Select Under" in the desktop host as a user works with it: the module library is loaded at
// run time, the command is started from the toolbar, and every step is a real click or key
// press on the Qt widgets, on the structure of tests/qt/data/desk.json:
//
//   Bike (expanded)
//     Frame (expanded)   Top Tube (steel, 2020-01-05)   Down Tube (alu, 2020-05-20)
//                        Fork (collapsed) > Blade (carbon)
//     Wheel (expanded)   Spoke.1 .. Spoke.40 (one steel part, 2021-06-01)
//                        Rim (alu, 2020-04-01)   Valve (brass, 2020-04-02)
//     Saddle (leather, 2019-11-30; no children)
#include <gtest/gtest.h>

#include <QFileInfo>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/desk/ZEMDeskHelpMenu.h"
#include "app/desk/ZEMDeskMainWindow.h"
#include "app/desk/ZEMDeskPropertiesDock.h"
#include "app/desk/ZEMDeskSearchStatus.h"
#include "app/desk/ZEMDeskViewActions.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMHostContext.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/qt/ZEMQtCalendarWindow.h"
#include "host/qt/ZEMQtDialogWindow.h"
#include "host/qt/ZEMQtFrontEnd.h"
#include "host/qt/ZEMQtPropertiesModel.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/sys/ZEMSysPaths.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/support/ZEMTestTempDir.h"

// Readable values in the failure messages.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{' << list.join(", ").toStdString() << '}';
}
void PrintTo(const QImage& image, std::ostream* os) {
  *os << image.width() << 'x' << image.height() << " image, key " << image.cacheKey();
}
void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << 'x' << size.height(); }

namespace {

constexpr const char* kPanel = "SelectUnder_MainPanel";
using Paths = std::vector<std::string>;

// The label path of a tree row, labels joined by "/".
std::string PathOf(const QModelIndex& index) {
  QStringList labels;
  for (QModelIndex i = index; i.isValid(); i = i.parent()) labels.prepend(i.data().toString());
  return labels.join(u'/').toStdString();
}

Paths Sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

Paths Spokes(const char* prefix) {
  Paths out;
  for (int i = 1; i <= 40; ++i) out.push_back(std::string(prefix) + "Spoke." + std::to_string(i));
  return out;
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

QImage IconFile(const char* name) {
  const QString dir = QString::fromStdString(ZEMSysPaths::GetResourceDirectory().Std());
  return QImage(dir + QStringLiteral("/icons/") + QString::fromUtf8(name))
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage IconImage(const QIcon& icon, QIcon::Mode mode = QIcon::Normal,
                 QIcon::State state = QIcon::Off) {
  return icon.pixmap(QSize(20, 20), mode, state)
      .toImage()
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class DeskSelectUnder : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    // Fresh preferences (the last choices are restored from them) and UTC days.
    _pPrefs = std::make_unique<ZEMTestTempDir>("su-desk");
    ASSERT_TRUE(_pPrefs->IsValid());
    _PrefsDir = _pPrefs->Path();
    setenv("SELECTUNDER_PREFS_DIR", _PrefsDir.c_str(), 1);
    setenv("TZ", "UTC", 1);
    unsetenv("UWP_SelectUnderOnExtension");
    ZEMUnicodeString message;
    ASSERT_EQ(ZEMModuleLoader::Load(ZEM_SELECTUNDER_MODULE_PATH, &message), S_OK)
        << message.ToUtf8();
    ZEMLeakCheckedTest::SetUp();

    _pWindow = std::make_unique<ZEMDeskMainWindow>();
    // Room on the screen for the panel beside the main window.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    _pWindow->setGeometry(screen.left(), screen.top(), 320, screen.height() - 40);
    _pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_pWindow.get()));
    QString error;
    const QString data =
        qEnvironmentVariable("SELECTUNDER_TEST_DATA") + QStringLiteral("/qt/data/desk.json");
    ASSERT_TRUE(_pWindow->openStructure(data, error)) << error.toStdString();

    // A modal window nobody answers would hang the test: it is closed, and the test fails.
    _pWatchdog = new QTimer(_pWindow.get());
    _pWatchdog->setInterval(250);
    QObject::connect(_pWatchdog, &QTimer::timeout, _pWindow.get(), [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == _pExpectedModal) {
        _ModalSince = 0;
        return;
      }
      if (++_ModalSince < 40) return;
      ADD_FAILURE() << "modal window left open: " << modal->objectName().toStdString();
      modal->close();
    });
    _pWatchdog->start();
  }

  void TearDown() override {
    _pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
    if (_pPrefs && !_pPrefs->Remove()) ADD_FAILURE() << "cannot remove " << _PrefsDir;
  }

  // Lets queued work run: the tree's pick, layout rebuilds, deferred deletions.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  ZEMQtTreeView* Tree() const { return _pWindow->treeView(); }
  ZEMQtTreeModel* Model() const { return Tree()->treeModel(); }
  ZEMStateCommand* Running() const {
    return _pWindow->hostContext()->GetEngine()->GetCurrentCommand();
  }
  std::string StateName() const {
    ZEMStateCommand* c = Running();
    return c && c->GetCurrentState() ? c->GetCurrentState()->GetName() : "<none>";
  }

  // The row of a label path ("Bike/Wheel/Spoke.3"), or an invalid index.
  QModelIndex Row(const std::string& path) const {
    QModelIndex at;
    const QStringList labels = QString::fromStdString(path).split(u'/');
    for (const QString& label : labels) {
      QModelIndex found;
      for (int r = 0; r < Model()->rowCount(at) && !found.isValid(); ++r)
        if (Model()->index(r, 0, at).data().toString() == label) found = Model()->index(r, 0, at);
      if (!found.isValid()) return {};
      at = found;
    }
    return at;
  }

  // A left click on the row, as the user makes it; the pick is made once the click is over.
  void ClickRow(const std::string& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QModelIndex row = Row(path);
    ASSERT_TRUE(row.isValid()) << path;
    Tree()->scrollTo(row);
    const QRect rect = Tree()->visualRect(row);
    ASSERT_TRUE(Tree()->viewport()->rect().contains(rect.center())) << path;
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers, rect.center());
    Settle();
  }

  // The tree's selected rows, as label paths.
  Paths SelectedRows() const {
    Paths out;
    for (const QModelIndex& i : Tree()->selectionModel()->selectedRows()) out.push_back(PathOf(i));
    return Sorted(out);
  }

  // The row whose node carries the visible mark, as the model shows it.
  Paths MarkedRows() const {
    Paths out;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < Model()->rowCount(parent); ++r) {
        const QModelIndex i = Model()->index(r, 0, parent);
        if (i.data(Qt::FontRole).value<QFont>().bold() && !i.data(Qt::DecorationRole).isNull())
          out.push_back(PathOf(i));
        walk(i);
      }
    };
    walk({});
    return out;
  }

  void StartFromToolbar() {
    auto* bar = _pWindow->findChild<QToolBar*>(QStringLiteral("MainToolBar"));
    ASSERT_TRUE(bar);
    QWidget* button = bar->widgetForAction(_pWindow->selectUnderAction());
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << "the module registered the command";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(Running());
  }

  ZEMQtDialogWindow* Panel() const { return _pWindow->frontEnd()->findDialog(kPanel); }

  // Starts the command with nothing selected and picks `path`: the panel is up.
  void StartOn(const std::string& path) {
    StartFromToolbar();
    ASSERT_EQ(StateName(), "First");
    ClickRow(path);
    ASSERT_EQ(StateName(), "Second");
    ASSERT_TRUE(Panel());
    ASSERT_TRUE(Panel()->isVisible());
  }

  template <class W>
  W* Widget(const char* name) const {
    return Panel() ? qobject_cast<W*>(Panel()->findWidget(name)) : nullptr;
  }
  QComboBox* Combo(const char* name) const { return Widget<QComboBox>(name); }
  QAbstractButton* Button(const char* name) const { return Widget<QAbstractButton>(name); }

  // Opens the list of the combo and clicks the line of that text.
  void ChooseLine(const char* combo, const QString& text) {
    QComboBox* box = Combo(combo);
    ASSERT_TRUE(box) << combo;
    ASSERT_TRUE(box->isVisible()) << combo;
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible()) << combo;
    const int line = box->findText(text);
    ASSERT_GE(line, 0) << combo << ": no line " << text.toStdString() << " in "
                       << Items(box).join(", ").toStdString();
    const QModelIndex item = list->model()->index(line, 0);
    list->scrollTo(item);
    const QPoint at = list->visualRect(item).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    ASSERT_FALSE(list->isVisible()) << combo << ": the list closes on the click";
    ASSERT_EQ(box->currentText(), text) << combo;
  }

  void TypeValue(const char* text) {
    QComboBox* value = Combo("AttrValue_Types");
    ASSERT_TRUE(value && value->lineEdit());
    value->lineEdit()->setFocus();
    value->lineEdit()->selectAll();
    QTest::keyClicks(value->lineEdit(), QString::fromUtf8(text));
  }

  void Click(const char* name) {
    QAbstractButton* button = Button(name);
    ASSERT_TRUE(button) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }

  void ClickApply() {
    ASSERT_TRUE(Panel());
    QPushButton* apply = Panel()->standardButton(ZEMVidFraDialog::Apply);
    ASSERT_TRUE(apply);
    ASSERT_TRUE(apply->isEnabled());
    ASSERT_TRUE(Panel()->buttonBox()->buttons().contains(apply)) << "in the panel's button box";
    QTest::mouseClick(apply, Qt::LeftButton);
    Settle();
  }

  // In the calendar the date combo opened: goes to the month and clicks the day, then OK.
  void PickDay(int year, int month, int day) {
    ZEMQtCalendarWindow* calendar = _pWindow->frontEnd()->calendar();
    ASSERT_TRUE(calendar && calendar->isVisible());
    calendar->calendar()->setCurrentPage(year, month);
    auto* days = calendar->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(days);
    // The page opens with the last days of the month before: the day is looked for after the 1st.
    QModelIndex cell;
    bool inMonth = false;
    for (int r = 0; r < days->model()->rowCount() && !cell.isValid(); ++r)
      for (int c = 0; c < days->model()->columnCount() && !cell.isValid(); ++c) {
        const QString text = days->model()->index(r, c).data().toString();
        inMonth = inMonth || text == "1";
        if (inMonth && text == QString::number(day)) cell = days->model()->index(r, c);
      }
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier, days->visualRect(cell).center());
    ASSERT_EQ(calendar->calendar()->selectedDate(), QDate(year, month, day));
    QTest::mouseClick(calendar->okButton(), Qt::LeftButton);
    Settle();
  }

  // A line of the status bar, by name.
  QLabel* StatusLine(const char* name) const {
    return _pWindow->statusBar()->findChild<QLabel*>(QString::fromUtf8(name));
  }

  // Arms the answer of the next message box: once it is the active modal window, its button
  // `which` is clicked. What the box showed is kept in _BoxName and _BoxText.
  void AnswerNextBox(QMessageBox::StandardButton which) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, which, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(20, _pWindow.get(), *poll);
        return;
      }
      _pExpectedModal = box;
      _BoxName = box->objectName();
      _BoxTitle = box->windowTitle();
      _BoxText = box->text();
      if (QAbstractButton* button = box->button(which))
        QTest::mouseClick(button, Qt::LeftButton);
      else
        box->reject();
      _pExpectedModal = nullptr;
      *poll = nullptr;  // ends the cycle of the shared function
    };
    QTimer::singleShot(0, _pWindow.get(), *poll);
  }

  std::unique_ptr<ZEMTestTempDir> _pPrefs;
  std::string _PrefsDir;
  std::unique_ptr<ZEMDeskMainWindow> _pWindow;
  QTimer* _pWatchdog = nullptr;  // Qt child of the main window
  QWidget* _pExpectedModal = nullptr;
  int _ModalSince = 0;
  QString _BoxName, _BoxTitle, _BoxText;
};

TEST_F(DeskSelectUnder, APickInTheTreeShowsThePanelAsAToolWindowWithEveryWidget) {
  StartFromToolbar();
  EXPECT_EQ(StateName(), "First");
  EXPECT_EQ(Panel(), nullptr) << "the panel waits for the pick";
  ClickRow("Bike");
  ASSERT_EQ(StateName(), "Second");
  EXPECT_EQ(SelectedRows(), Paths{"Bike"}) << "the pick is the selection";
  ZEMQtDialogWindow* panel = Panel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->isModal());
  EXPECT_TRUE(panel->windowFlags() & Qt::Tool);
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(panel->windowTitle(), "Select Under: Bike");
  EXPECT_GE(panel->frameGeometry().left(), _pWindow->frameGeometry().right())
      << "beside the tree, not over it";
  EXPECT_TRUE(
      QGuiApplication::primaryScreen()->availableGeometry().contains(panel->frameGeometry()))
      << "the whole panel on the screen";

  // Every widget of the panel, by its host name, as the Qt widget of its kind.
  for (const char* label :
       {"Id_ObjectType", "Empty_1", "Id_Attributes", "Id_AttrValue", "Empty_2", "Id_Count"})
    EXPECT_TRUE(Widget<QLabel>(label)) << label;
  EXPECT_EQ(Widget<QLabel>("Id_ObjectType")->text(), "Object type:");
  EXPECT_NEAR(Widget<QLabel>("Id_ObjectType")->geometry().center().y(),
              Combo("Id_Types")->geometry().center().y(), 2)
      << "a label lines up with the field beside it";
  EXPECT_LT(Widget<QLabel>("Empty_1")->height(), Combo("Id_Types")->height())
      << "a blank spacer stays a line high";
  EXPECT_EQ(Widget<QLabel>("Id_Count")->text(), "Objects selected: 0");
  for (const char* combo :
       {"Id_Types", "Attributes_Types", "AttrValue_Types", "DateCombo", "EnumCombo"})
    EXPECT_TRUE(Combo(combo)) << combo;
  EXPECT_FALSE(panel->findWidget("Id_ExtensionTypes"))
      << "no extension chooser without its variable";
  EXPECT_FALSE(Combo("Id_Types")->isEditable());
  EXPECT_TRUE(Combo("AttrValue_Types")->isEditable());
  EXPECT_EQ(Combo("AttrValue_Types")->completer(), nullptr) << "automatic completion off";
  EXPECT_EQ(Items(Combo("Id_Types")), (QStringList{"Part", "Assembly", "Any node (by its label)"}));
  EXPECT_EQ(Items(Combo("DateCombo")),
            (QStringList{" ", "Today", "Before a date...", "After a date...", "On a date..."}));
  for (const char* check : {"Chkbx_Invert", "Chkbx_KeepSel"}) {
    ASSERT_TRUE(Widget<QCheckBox>(check)) << check;
    EXPECT_FALSE(Widget<QCheckBox>(check)->isChecked()) << check;
  }
  EXPECT_EQ(Widget<QCheckBox>("Chkbx_Invert")->text(), "Select the objects that do not match");

  auto* filter = Widget<QLineEdit>("Edt_FilterEditor");
  ASSERT_TRUE(filter);
  EXPECT_TRUE(filter->isReadOnly());
  EXPECT_FALSE(filter->isEnabled());
  EXPECT_EQ(filter->text(), "") << "no value added yet";
  auto* number = Widget<QLineEdit>("Id_Number");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->maxLength(), 5);
  EXPECT_EQ(number->text(), "0");
  EXPECT_FALSE(number->isEnabled());
  EXPECT_EQ(number->validator(), nullptr) << "no range before an Apply";
  EXPECT_EQ(number->toolTip(), "Show the selected object with this number (press Enter)");
  EXPECT_GE(number->width(), 40);
  EXPECT_LE(number->width(), 90) << "sized for five digits, not stretched";

  // The two small buttons: their 16 x 16 icons, disabled until there is a value.
  for (const char* name : {"Btn_Add", "Btn_Remove"}) {
    QAbstractButton* button = Button(name);
    ASSERT_TRUE(button) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
    EXPECT_EQ(button->iconSize(), QSize(16, 16)) << name;
  }
  EXPECT_EQ(IconImage(Button("Btn_Add")->icon()).scaled(16, 16), IconFile("I_SUPlus.png"));
  EXPECT_EQ(IconImage(Button("Btn_Remove")->icon()).scaled(16, 16), IconFile("I_SUMinus.png"));

  // The navigation row: icon buttons drawn with their textures, side by side in the order
  // First, Previous, number, Next, Last, each with its tooltip.
  struct Nav {
    const char* name;
    const char* texture;
    const char* tooltip;
  };
  const Nav navs[] = {{"Btn_First", "I_SUBegin.png", "Show the first selected object"},
                      {"Btn_Previous", "I_SUPrevious.png", "Show the previous selected object"},
                      {"Btn_Next", "I_SUNext.png", "Show the next selected object"},
                      {"Btn_Last", "I_SUEnd.png", "Show the last selected object"}};
  for (const Nav& nav : navs) {
    SCOPED_TRACE(nav.name);
    QAbstractButton* button = Button(nav.name);
    ASSERT_TRUE(button);
    EXPECT_TRUE(qobject_cast<QToolButton*>(button)) << "an icon button";
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), nav.tooltip);
    EXPECT_EQ(button->iconSize(), QSize(20, 20));
    EXPECT_GE(button->width(), 20);
    EXPECT_GE(button->height(), 20);
    const QImage texture = IconFile(nav.texture);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(IconImage(button->icon()), texture) << "off";
    EXPECT_EQ(IconImage(button->icon(), QIcon::Normal, QIcon::On), texture) << "on";
    EXPECT_EQ(IconImage(button->icon(), QIcon::Active), texture) << "over";
  }
  const QWidget* order[] = {Button("Btn_First"), Button("Btn_Previous"), number, Button("Btn_Next"),
                            Button("Btn_Last")};
  for (int i = 1; i < 5; ++i) {
    EXPECT_LT(order[i - 1]->geometry().right(), order[i]->geometry().left()) << i;
    EXPECT_NEAR(order[i - 1]->geometry().center().y(), order[i]->geometry().center().y(), 2) << i;
  }

  // The value cell of "SelectUnder_Grid02" holds the three editors; the editable one shows.
  auto* grid = qobject_cast<QGridLayout*>(panel->findWidget("SelectUnder_Grid02")->layout());
  ASSERT_TRUE(grid);
  for (const char* editor : {"AttrValue_Types", "DateCombo", "EnumCombo"}) {
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(Combo(editor)), &row, &column, &rows, &columns);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 1)) << editor;
  }
  EXPECT_TRUE(Combo("AttrValue_Types")->isVisible());
  EXPECT_FALSE(Combo("DateCombo")->isVisible());
  EXPECT_FALSE(Combo("EnumCombo")->isVisible());
  EXPECT_EQ(grid->columnStretch(0), grid->columnStretch(1));
  EXPECT_GT(grid->columnStretch(0), 0);
  EXPECT_EQ(grid->columnStretch(2), 0) << "the column of the small buttons keeps its width";
  EXPECT_LT(Button("Btn_Add")->width(), Combo("AttrValue_Types")->width() / 2);

  // The standard buttons: Apply disabled until there is a value, and the rejecting button.
  ASSERT_TRUE(panel->standardButton(ZEMVidFraDialog::Apply));
  ASSERT_TRUE(panel->standardButton(ZEMVidFraDialog::Reject));
  EXPECT_FALSE(panel->standardButton(ZEMVidFraDialog::Apply)->isEnabled());
  EXPECT_EQ(panel->buttonBox()->buttonRole(panel->standardButton(ZEMVidFraDialog::Reject)),
            QDialogButtonBox::RejectRole);
}

TEST_F(DeskSelectUnder, TypesChosenValuesAddedAndApplySelectTheMatchingRows) {
  StartOn("Bike");
  EXPECT_EQ(Items(Combo("Attributes_Types")), (QStringList{"Material", "Modified", "Size"}))
      << "the first type's attributes";
  ChooseLine("Id_Types", "Assembly");
  EXPECT_EQ(Items(Combo("Attributes_Types")), (QStringList{"Modified", "Name", "Status"}))
      << "the choice of the type refreshes the attribute combo";
  ChooseLine("Id_Types", "Part");
  EXPECT_EQ(Items(Combo("Attributes_Types")), (QStringList{"Material", "Modified", "Size"}));
  ChooseLine("Attributes_Types", "Material");
  QPushButton* apply = Panel()->standardButton(ZEMVidFraDialog::Apply);
  EXPECT_FALSE(Button("Btn_Add")->isEnabled());
  TypeValue("steel");
  EXPECT_EQ(Combo("AttrValue_Types")->currentText(), "steel");
  EXPECT_TRUE(Button("Btn_Add")->isEnabled()) << "typing enables the buttons";
  EXPECT_TRUE(apply->isEnabled());
  Click("Btn_Add");
  TypeValue("alu");
  Click("Btn_Add");
  auto* filter = Widget<QLineEdit>("Edt_FilterEditor");
  EXPECT_EQ(filter->text(), "steel | alu");
  EXPECT_EQ(filter->toolTip(), "steel\r\nalu");
  EXPECT_TRUE(filter->isReadOnly());

  ClickApply();
  const Paths expected = [] {
    Paths p{"Bike/Frame/Top Tube", "Bike/Frame/Down Tube", "Bike/Wheel/Rim"};
    for (const std::string& s : Spokes("Bike/Wheel/")) p.push_back(s);
    return Sorted(p);
  }();
  EXPECT_EQ(SelectedRows(), expected) << "the tree highlights the selection Apply made";
  EXPECT_EQ(Widget<QLabel>("Id_Count")->text(), "Objects selected: 43");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 43");
  const QList<QLabel*> status = _pWindow->statusBar()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](QLabel* l) {
    return l->isVisible() && l->text() == "Objects selected: 43";
  })) << "shown in the status bar";

  // The navigation row is enabled, the number field accepts whole numbers from 1 to 43.
  auto* number = Widget<QLineEdit>("Id_Number");
  EXPECT_TRUE(number->isEnabled());
  EXPECT_EQ(number->text(), "1");
  auto* validator = qobject_cast<const QIntValidator*>(number->validator());
  ASSERT_TRUE(validator);
  EXPECT_EQ(validator->bottom(), 1);
  EXPECT_EQ(validator->top(), 43);
  for (const char* name : {"Btn_First", "Btn_Previous", "Btn_Next", "Btn_Last"})
    EXPECT_TRUE(Button(name)->isEnabled()) << name;
  EXPECT_EQ(StateName(), "Second");

  // The picture of the desktop holds both windows, each under a title bar.
  const QImage picture = _pWindow->grabWithToolWindows();
  const QRect both = _pWindow->geometry() | Panel()->geometry();
  EXPECT_GE(picture.width(), both.width());
  EXPECT_GT(picture.height(), both.height());

  // Applying again with the option to invert: every part that is neither steel nor alu.
  QTest::mouseClick(Widget<QCheckBox>("Chkbx_Invert"), Qt::LeftButton);
  ClickApply();
  EXPECT_EQ(SelectedRows(), Sorted({"Bike/Wheel/Valve", "Bike/Saddle"}));
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 2 \u00b7 1 more under 1 collapsed node");
}

TEST_F(DeskSelectUnder, TheNavigationRowCentresTheTreeOnOneSelectedObjectAndMarksIt) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("steel");
  ClickApply();
  Paths selected = Sorted(Spokes("Bike/Wheel/"));
  selected.push_back("Bike/Frame/Top Tube");
  selected = Sorted(selected);
  ASSERT_EQ(SelectedRows(), selected);
  EXPECT_EQ(MarkedRows(), Paths{});

  Tree()->scrollToTop();
  Click("Btn_Last");
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Wheel/Spoke.40"});
  const QModelIndex last = Row("Bike/Wheel/Spoke.40");
  EXPECT_GT(Tree()->verticalScrollBar()->value(), 0) << "the tree scrolled down to it";
  EXPECT_TRUE(Tree()->viewport()->rect().contains(Tree()->visualRect(last))) << "in view";
  EXPECT_EQ(SelectedRows(), selected) << "stepping leaves the selection as Apply made it";
  EXPECT_EQ(Widget<QLineEdit>("Id_Number")->text(), "41");

  Click("Btn_Next");  // past the last: the first
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Frame/Top Tube"}) << "one mark at a time";
  EXPECT_TRUE(Tree()->viewport()->rect().contains(Tree()->visualRect(Row("Bike/Frame/Top Tube"))));
  EXPECT_EQ(Widget<QLineEdit>("Id_Number")->text(), "1");
  Click("Btn_Previous");  // before the first: the last
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Wheel/Spoke.40"});
  Click("Btn_First");
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Frame/Top Tube"});

  // A number typed into the field and Return; the field takes whole numbers only.
  auto* number = Widget<QLineEdit>("Id_Number");
  number->setFocus();
  number->selectAll();
  QTest::keyClicks(number, "2x0");
  EXPECT_EQ(number->text(), "20");
  QTest::keyClick(number, Qt::Key_Return);
  Settle();
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Wheel/Spoke.19"});
  EXPECT_EQ(number->text(), "20");
  EXPECT_EQ(SelectedRows(), selected);
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 41");
}

// After Apply the user clicks rows of the tree: the panel and the status bar count what is
// selected now, and the navigation row steps through it, marking and scrolling to each.
TEST_F(DeskSelectUnder, ClicksInTheTreeAfterApplyAreWhatThePanelCountsAndStepsThrough) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("steel");
  ClickApply();
  ASSERT_EQ(_pWindow->statusText(), "Objects selected: 41");
  Click("Btn_Last");
  ASSERT_EQ(Widget<QLineEdit>("Id_Number")->text(), "41");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 41") << "a step gives the selection back: still current";

  ClickRow("Bike/Frame/Down Tube");
  ClickRow("Bike/Wheel/Valve", Qt::ControlModifier);
  const Paths picked = Sorted({"Bike/Frame/Down Tube", "Bike/Wheel/Valve"});
  ASSERT_EQ(SelectedRows(), picked);
  EXPECT_EQ(StateName(), "Second") << "the clicks are a selection, not a new pick";
  // The count follows the clicks and says that Apply's result is out of date.
  EXPECT_EQ(Widget<QLabel>("Id_Count")->text(), "Objects selected: 2 \u00b7 out of date");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 2 \u00b7 out of date");
  auto* number = Widget<QLineEdit>("Id_Number");
  EXPECT_EQ(number->text(), "1");
  auto* validator = qobject_cast<const QIntValidator*>(number->validator());
  ASSERT_TRUE(validator);
  EXPECT_EQ(validator->top(), 2);

  Tree()->scrollToTop();
  Click("Btn_Last");
  EXPECT_EQ(number->text(), "2");
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Wheel/Valve"});
  EXPECT_GT(Tree()->verticalScrollBar()->value(), 0) << "the tree scrolled down to it";
  EXPECT_TRUE(Tree()->viewport()->rect().contains(Tree()->visualRect(Row("Bike/Wheel/Valve"))));
  Click("Btn_Next");  // past the last: the first
  EXPECT_EQ(number->text(), "1");
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Frame/Down Tube"});
  EXPECT_TRUE(Tree()->viewport()->rect().contains(Tree()->visualRect(Row("Bike/Frame/Down Tube"))));
  EXPECT_EQ(SelectedRows(), picked) << "stepping leaves the clicked selection as it was";
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 2 \u00b7 out of date");

  // Apply again: its result is counted, from 1.
  ClickApply();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 41");
  EXPECT_EQ(number->text(), "1");
}

TEST_F(DeskSelectUnder, OneOfTheThreeValueEditorsShowsForTheKindOfTheAttribute) {
  StartOn("Bike");
  struct Case {
    const char* type;
    const char* attribute;
    const char* shown;
  };
  const Case cases[] = {{"Assembly", "Status", "EnumCombo"},
                        {"Assembly", "Modified", "DateCombo"},
                        {"Part", "Material", "AttrValue_Types"},
                        {"Part", "Modified", "DateCombo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.attribute);
    ChooseLine("Id_Types", c.type);
    ChooseLine("Attributes_Types", c.attribute);
    Settle();
    QWidget* shown = nullptr;
    for (const char* editor : {"AttrValue_Types", "DateCombo", "EnumCombo"}) {
      EXPECT_EQ(Combo(editor)->isVisible(), std::string(editor) == c.shown) << editor;
      if (std::string(editor) == c.shown) shown = Combo(editor);
    }
    ASSERT_TRUE(shown);
    // The shown one fills the cell under its label, whichever it is.
    EXPECT_EQ(shown->width(), Widget<QLabel>("Id_AttrValue")->width());
    EXPECT_EQ(shown->x(), Widget<QLabel>("Id_AttrValue")->x());
  }
  ChooseLine("Id_Types", "Assembly");
  ChooseLine("Attributes_Types", "Status");
  EXPECT_EQ(Items(Combo("EnumCombo")), (QStringList{"Released", "In work"}));
  ChooseLine("EnumCombo", "Released");
  Click("Btn_Add");
  EXPECT_EQ(Widget<QLineEdit>("Edt_FilterEditor")->text(), "Released");
  ClickApply();
  EXPECT_EQ(SelectedRows(), Sorted({"Bike/Frame", "Bike/Wheel"}));
}

TEST_F(DeskSelectUnder, TheDateComboOpensTheCalendarBesideItAndTakesTheDayClicked) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Modified");
  QComboBox* dates = Combo("DateCombo");
  ASSERT_TRUE(dates && dates->isVisible());
  ChooseLine("DateCombo", "Before a date...");
  ZEMQtCalendarWindow* calendar = _pWindow->frontEnd()->calendar();
  ASSERT_TRUE(calendar);
  QPointer<ZEMQtCalendarWindow> alive(calendar);
  EXPECT_TRUE(calendar->isVisible());
  EXPECT_FALSE(calendar->isModal());
  const QRect comboRect(dates->mapToGlobal(QPoint(0, 0)), dates->size());
  EXPECT_FALSE(calendar->frameGeometry().intersects(comboRect)) << "beside the combo, not over it";

  // The user goes to March 2020 and clicks the 15th.
  calendar->calendar()->setCurrentPage(2020, 3);
  auto* days =
      calendar->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  ASSERT_TRUE(days);
  QModelIndex fifteenth;
  for (int r = 0; r < days->model()->rowCount() && !fifteenth.isValid(); ++r)
    for (int c = 0; c < days->model()->columnCount() && !fifteenth.isValid(); ++c)
      if (days->model()->index(r, c).data().toString() == "15")
        fifteenth = days->model()->index(r, c);
  ASSERT_TRUE(fifteenth.isValid());
  QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier,
                    days->visualRect(fifteenth).center());
  EXPECT_EQ(calendar->calendar()->selectedDate(), QDate(2020, 3, 15));
  QTest::mouseClick(calendar->okButton(), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(alive && alive->isVisible()) << "OK closes the calendar";

  Click("Btn_Add");
  EXPECT_EQ(Widget<QLineEdit>("Edt_FilterEditor")->text(), "< 03/15/20");
  ClickApply();
  EXPECT_EQ(SelectedRows(), Sorted({"Bike/Frame/Top Tube", "Bike/Saddle"}))
      << "the parts modified before the day";
}

TEST_F(DeskSelectUnder, EscapeTheCloseButtonAndTheTitleBarEndTheCommand) {
  struct Way {
    const char* name;
    std::function<void(ZEMQtDialogWindow*)> end;
  };
  const Way ways[] = {
      {"Escape",
       [](ZEMQtDialogWindow* panel) {
         QWidget* focus = panel->focusWidget() ? panel->focusWidget() : panel;
         QTest::keyClick(focus, Qt::Key_Escape);
       }},
      {"Close in the button box",
       [](ZEMQtDialogWindow* panel) {
         QTest::mouseClick(panel->standardButton(ZEMVidFraDialog::Reject), Qt::LeftButton);
       }},
      {"title-bar close",
       [](ZEMQtDialogWindow* panel) {
         // What the window system sends when its close button is pressed.
         QCloseEvent close;
         QCoreApplication::sendEvent(panel->windowHandle(), &close);
       }},
  };
  bool first = true;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (first) {
      StartOn("Bike/Wheel");
    } else {
      // The selection the last command left is the pick of the next one: the panel at once.
      StartFromToolbar();
      ASSERT_EQ(StateName(), "Second");
      ASSERT_TRUE(Panel() && Panel()->isVisible());
    }
    first = false;
    ChooseLine("Id_Types", "Part");
    TypeValue("alu");
    ZEMQtDialogWindow* panel = Panel();
    ASSERT_TRUE(panel);
    QPointer<ZEMQtDialogWindow> qt(panel);
    ZEMBaseUnknown_WR host(panel->hostWindow());
    ASSERT_FALSE(host.IsGone());
    way.end(panel);
    EXPECT_EQ(Running(), nullptr) << "the command ended";
    EXPECT_TRUE(host.IsGone()) << "the panel is released";
    Settle();
    EXPECT_FALSE(qt) << "its Qt window is gone";
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(SelectedRows(), Paths{"Bike/Wheel"}) << "the selection of the pick stays";
  }
}

TEST_F(DeskSelectUnder, RowsSelectedBeforeTheStartAreOnePickOfSeveralRoots) {
  ClickRow("Bike/Frame");
  ClickRow("Bike/Wheel", Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(), Sorted({"Bike/Frame", "Bike/Wheel"}));
  StartFromToolbar();
  ASSERT_EQ(StateName(), "Second") << "the selection is the pick";
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->windowTitle(), "Select Under") << "several roots: the command's title";
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("alu");
  ClickApply();
  EXPECT_EQ(SelectedRows(), Sorted({"Bike/Frame/Down Tube", "Bike/Wheel/Rim"}));
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 2");
}

TEST_F(DeskSelectUnder, APickWithNothingBelowItIsRefusedInAMessageBox) {
  StartFromToolbar();
  AnswerNextBox(QMessageBox::Ok);
  ClickRow("Bike/Saddle");
  EXPECT_EQ(_BoxName, "SelectUnder_Info");
  EXPECT_EQ(_BoxTitle, "Select Under");
  EXPECT_TRUE(_BoxText.startsWith("No children to search under the picked node."))
      << _BoxText.toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "answered";
  EXPECT_EQ(Running(), nullptr) << "the refused pick ends the command";
  EXPECT_EQ(Panel(), nullptr) << "the panel was never shown";

  // The user starts again and picks a node with children.
  StartOn("Bike/Frame");
  EXPECT_EQ(Items(Combo("Id_Types")), (QStringList{"Part", "Assembly", "Any node (by its label)"}));
}

}  // namespace

namespace {

// A session record played in a window that was used before: each replay starts from the
// structure as its file has it, with no command running, so it selects the same every time.
TEST_F(DeskSelectUnder, ASessionRecordSelectsTheSameEveryTimeItIsReplayed) {
  const QString samples = qEnvironmentVariable("SELECTUNDER_TEST_DATA") + QStringLiteral("/../samples/");
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(samples + QStringLiteral("bicycle.json"), error)) << error.toStdString();
  const QString record = samples + QStringLiteral("demo.record");

  ASSERT_TRUE(_pWindow->replaySession(record, error)) << error.toStdString();
  Settle();
  const Paths first = SelectedRows();
  ASSERT_EQ(first.size(), 15u);
  EXPECT_EQ(StateName(), "Second") << "the record leaves its panel open";
  // The frozen parts below the three collapsed assemblies are told, not selected.
  const QString status = QString::fromUtf8("Objects selected: 15 \u00b7 21 more under 3 collapsed nodes");
  EXPECT_EQ(_pWindow->statusText(), status);

  // Played again at once, its own panel still open.
  ASSERT_TRUE(_pWindow->replaySession(record, error)) << error.toStdString();
  Settle();
  EXPECT_EQ(SelectedRows(), first);
  EXPECT_EQ(_pWindow->statusText(), status);

  // The user ends that command, collapses a node the record searches under, starts the
  // command on another node, and then replays: the tree is as the file has it again.
  QTest::keyClick(Panel()->focusWidget() ? Panel()->focusWidget() : Panel(), Qt::Key_Escape);
  Settle();
  ASSERT_EQ(Running(), nullptr);
  const QModelIndex frame = Row("Bicycle/Frame");
  ASSERT_TRUE(frame.isValid());
  Tree()->collapse(frame);
  Settle();
  ASSERT_FALSE(Tree()->isExpanded(Row("Bicycle/Frame")));
  ClickRow("Bicycle/Cockpit");
  StartFromToolbar();
  ASSERT_EQ(StateName(), "Second") << "the selection is the pick";
  ChooseLine("Id_Types", "Part");
  ASSERT_TRUE(_pWindow->replaySession(record, error)) << error.toStdString();
  Settle();
  EXPECT_EQ(SelectedRows(), first);
  EXPECT_TRUE(Tree()->isExpanded(Row("Bicycle/Frame")));
  EXPECT_EQ(_pWindow->statusText(), status);
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->windowTitle(), "Select Under: Bicycle") << "the record's pick";
}

// Recording starts from the state a replay starts from, so a record made after other work
// replays to the selection it recorded.
TEST_F(DeskSelectUnder, ARecordStartedAfterOtherWorkReplaysToWhatItRecorded) {
  const QString samples = qEnvironmentVariable("SELECTUNDER_TEST_DATA") + QStringLiteral("/../samples/");
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(samples + QStringLiteral("bicycle.json"), error)) << error.toStdString();
  Tree()->collapse(Row("Bicycle/Frame"));
  ClickRow("Bicycle/Cockpit");
  StartFromToolbar();
  ASSERT_EQ(StateName(), "Second");

  const QString record = QString::fromStdString(_PrefsDir) + QStringLiteral("/made.surec");
  ASSERT_TRUE(_pWindow->startRecording(record, error)) << error.toStdString();
  Settle();
  EXPECT_EQ(Running(), nullptr) << "the running command ended";
  EXPECT_EQ(SelectedRows(), Paths{}) << "nothing selected";
  EXPECT_TRUE(Tree()->isExpanded(Row("Bicycle/Frame"))) << "the tree as the file has it";
  ClickRow("Bicycle");
  StartFromToolbar();
  ASSERT_EQ(StateName(), "Second");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Maturity");
  ChooseLine("EnumCombo", "Frozen");
  Click("Btn_Add");
  ClickApply();
  const Paths recorded = SelectedRows();
  ASSERT_FALSE(recorded.empty());
  _pWindow->stopRecording();

  Tree()->collapse(Row("Bicycle/Frame"));
  Settle();
  ASSERT_TRUE(_pWindow->replaySession(record, error)) << error.toStdString();
  Settle();
  EXPECT_EQ(SelectedRows(), recorded);
}

TEST_F(DeskSelectUnder, AboutNamesTheModuleLibraryTheHostLoaded) {
  const QString text = ZEMDeskHelpMenu::AboutText();
  const QString library = QFileInfo(QStringLiteral(ZEM_SELECTUNDER_MODULE_PATH)).canonicalFilePath();
  ASSERT_FALSE(library.isEmpty());
  EXPECT_TRUE(text.contains(library)) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("searched"))) << "a module is loaded";
}

// Each step through the results says in the status bar what made the marked object match,
// makes it the tree's current row and highlights the attribute's row of the properties dock.
TEST_F(DeskSelectUnder, SteppingThroughTheResultsTellsWhyTheMarkedObjectMatched) {
  struct Case {
    const char* what;
    const char* type;
    const char* attribute;  // null: the tree-node line
    const char* value;      // typed, or chosen in the enumeration's list
    bool invert;
    const char* step;  // the navigation button clicked
    const char* marked;
    const char* reason;
    const char* highlighted;  // the dock's highlighted attribute; null: none
  } cases[] = {
      {"an enumeration by its display text", "Assembly", "Status", "Released", false, "Btn_First", "Bike/Frame",
       "Status = Released", "Status"},
      {"the next one", "Assembly", "Status", "Released", false, "Btn_Next", "Bike/Wheel", "Status = Released",
       "Status"},
      {"inverted: the value found and the one it is not", "Assembly", "Status", "Released", true, "Btn_First",
       "Bike/Frame/Fork", "Status = In work, not Released", "Status"},
      {"a text pattern, the last object", "Part", "Material", "steel", false, "Btn_Last", "Bike/Wheel/Spoke.40",
       "Material = steel", "Material"},
      {"the tree-node line: the label and the pattern", "Any node (by its label)", nullptr, "*tube", false,
       "Btn_First", "Bike/Frame/Top Tube", "Label = Top Tube, matches *tube", nullptr},
  };
  StartOn("Bike");
  QLabel* reason = StatusLine("MatchReason");
  ASSERT_TRUE(reason);
  EXPECT_FALSE(reason->isVisible()) << "nothing to tell before a step";
  ZEMQtPropertiesModel* properties = _pWindow->propertiesDock()->propertiesModel();
  QTableView* table = _pWindow->propertiesDock()->table();
  std::string applied;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string criteria = std::string(c.type) + (c.attribute ? c.attribute : "") + c.value +
                                 (c.invert ? "!" : "");
    if (criteria != applied) {
      ChooseLine("Id_Types", c.type);
      if (c.attribute) ChooseLine("Attributes_Types", c.attribute);
      if (Combo("EnumCombo")->isVisible())
        ChooseLine("EnumCombo", c.value);
      else
        TypeValue(c.value);
      QCheckBox* invert = Widget<QCheckBox>("Chkbx_Invert");
      if (invert->isChecked() != c.invert) QTest::mouseClick(invert, Qt::LeftButton);
      ClickApply();
      EXPECT_FALSE(reason->isVisible()) << "a new Apply: the last step's reason no longer stands";
      applied = criteria;
    }
    Click(c.step);
    EXPECT_EQ(MarkedRows(), Paths{c.marked});
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text().toStdString(), c.reason);
    EXPECT_EQ(PathOf(Tree()->currentIndex()), c.marked) << "the marked object is the current row";
    const int row = properties->highlightedRow();
    if (!c.highlighted) {
      EXPECT_EQ(row, -1);
      continue;
    }
    ASSERT_GE(row, 0);
    const QModelIndex name = properties->index(row, ZEMQtPropertiesModel::NameColumn);
    EXPECT_EQ(name.data().toString().toStdString(), c.highlighted);
    EXPECT_TRUE(name.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(name))) << "scrolled into view";
  }
  // The search ends: no reason is left standing.
  Click("Btn_First");
  ASSERT_TRUE(reason->isVisible());
  QTest::mouseClick(Panel()->standardButton(ZEMVidFraDialog::Reject), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(reason->isVisible());
  EXPECT_EQ(properties->highlightedRow(), -1);
}

// While the panel is shown with date values, the status bar says what each will compare, in
// words and in the local zone, days on which the clock changes included.
TEST_F(DeskSelectUnder, BesideThePanelADateSaysWhatItComparesInTheLocalZone) {
  setenv("TZ", "Europe/Paris", 1);
  StartOn("Bike");
  QLabel* meaning = StatusLine("DateMeaning");
  ASSERT_TRUE(meaning);
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  EXPECT_FALSE(meaning->isVisible()) << "no date: nothing to say";
  ChooseLine("Attributes_Types", "Modified");
  EXPECT_FALSE(meaning->isVisible()) << "no day chosen yet";

  struct Case {
    const char* line;
    int year, month, day;
    const char* text;
  } cases[] = {
      {"Before a date...", 2023, 3, 20, "Modified before Mon 20 Mar 2023 00:00 (Europe/Paris, UTC+01:00)"},
      {"After a date...", 2023, 7, 14, "Modified after Fri 14 Jul 2023 (from Sat 15 Jul 2023 00:00, Europe/Paris, UTC+02:00)"},
      {"On a date...", 2023, 3, 20, "Modified on 20 Mar 2023 (00:00-24:00 local)"},
      {"On a date...", 2020, 3, 29, "Modified on 29 Mar 2020 (00:00-24:00 local, 23 hours: UTC+01:00 to UTC+02:00)"},
      {"On a date...", 2020, 10, 25, "Modified on 25 Oct 2020 (00:00-24:00 local, 25 hours: UTC+02:00 to UTC+01:00)"},
      // The day before the clock goes back starts in summer time and ends in summer time.
      {"Before a date...", 2020, 10, 24, "Modified before Sat 24 Oct 2020 00:00 (Europe/Paris, UTC+02:00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ChooseLine("DateCombo", c.line);
    PickDay(c.year, c.month, c.day);
    EXPECT_TRUE(meaning->isVisible());
    EXPECT_EQ(meaning->text().toStdString(), c.text);
  }
  // An added value stays said, beside the one the editor shows.
  Click("Btn_Add");
  ChooseLine("DateCombo", "Before a date...");
  PickDay(2020, 2, 1);
  EXPECT_EQ(meaning->text().toStdString(),
            "Modified before Sat 24 Oct 2020 00:00 (Europe/Paris, UTC+02:00); "
            "Modified before Sat 1 Feb 2020 00:00 (Europe/Paris, UTC+01:00)");

  // The parts modified before 24 Oct 2020 (or 1 Feb 2020); the first step says which day the
  // object's date is, in the local zone.
  ClickApply();
  Click("Btn_First");
  EXPECT_EQ(MarkedRows(), Paths{"Bike/Frame/Top Tube"});
  EXPECT_EQ(StatusLine("MatchReason")->text().toStdString(),
            "Modified = Sun 5 Jan 2020 01:00, before Sat 24 Oct 2020");
  EXPECT_TRUE(meaning->isVisible()) << "still beside the panel after Apply";

  QTest::mouseClick(Panel()->standardButton(ZEMVidFraDialog::Reject), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(meaning->isVisible()) << "the panel is closed";
}

// While the criteria are chosen the panel says what Apply would select now, once the typing
// pauses (never inside a key press), and follows each change; nothing is selected by it.
TEST_F(DeskSelectUnder, TheCountBeforeApplyFollowsTheCriteriaWithoutSelecting) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  auto* preview = Widget<QLabel>("Id_Preview");
  ASSERT_TRUE(preview);
  TypeValue("steel");
  EXPECT_EQ(preview->text(), "Apply would select \u2026") << "counted after the keys, not in them";
  QTRY_COMPARE_WITH_TIMEOUT(preview->text(), QString("Apply would select 41"), 3000);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(SelectedRows(), Paths{"Bike"}) << "the count selects nothing";

  QTest::mouseClick(Widget<QCheckBox>("Chkbx_Invert"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(preview->text(), QString("Apply would select 4 \u00b7 1 more hidden"), 3000);
  ClickApply();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 4 \u00b7 1 more under 1 collapsed node")
      << "Apply selects what the count said";
  EXPECT_EQ(preview->text().trimmed(), "") << "Apply's own count takes its place";
}

// After Apply: Reveal from the status bar (or the View menu) does what the panel's button
// does, and keeps the count current; an expansion or collapse in the tree puts it out of
// date, with Apply Again in the status bar.
TEST_F(DeskSelectUnder, RevealFromTheStatusBarAndOutOfDateCountsAfterTheTreeChanges) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("carbon");
  ClickApply();
  ASSERT_EQ(_pWindow->statusText(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node");
  ZEMDeskSearchStatus* search = _pWindow->searchStatus();
  EXPECT_TRUE(search->revealAction()->isEnabled());
  const QList<QAction*> viewActions = _pWindow->viewActions()->expandAllAction()->associatedObjects().isEmpty()
                                          ? QList<QAction*>{}
                                          : qobject_cast<QMenu*>(_pWindow->viewActions()->expandAllAction()
                                                                     ->associatedObjects().first())->actions();
  EXPECT_TRUE(viewActions.contains(search->revealAction())) << "in the View menu";
  ASSERT_TRUE(search->revealButton()->isVisible());
  EXPECT_EQ(search->revealButton()->text(), "Reveal 1 more");
  EXPECT_FALSE(search->applyAgainButton()->isVisible());

  QTest::mouseClick(search->revealButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(SelectedRows(), Paths{"Bike/Frame/Fork/Blade"});
  EXPECT_TRUE(Tree()->isExpanded(Row("Bike/Frame/Fork")));
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 1") << "Reveal's expansion is the count's own";
  EXPECT_FALSE(search->revealButton()->isVisible()) << "nothing left hidden";
  EXPECT_FALSE(search->applyAgainButton()->isVisible());

  Tree()->collapse(Row("Bike/Frame/Fork"));
  Settle();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 1 \u00b7 out of date");
  EXPECT_EQ(Widget<QLabel>("Id_Count")->text(), "Objects selected: 1 \u00b7 out of date");
  ASSERT_TRUE(search->applyAgainButton()->isVisible());
  ASSERT_TRUE(Button("Btn_ApplyAgain") && Button("Btn_ApplyAgain")->isVisible()) << "the panel offers it too";
  QTest::mouseClick(search->applyAgainButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node");
  EXPECT_FALSE(search->applyAgainButton()->isVisible());

  Tree()->expand(Row("Bike/Frame/Fork"));
  Settle();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node \u00b7 out of date");
  EXPECT_FALSE(search->revealButton()->isVisible()) << "no reveal of an out-of-date count";
  EXPECT_FALSE(search->revealAction()->isEnabled());
  Click("Btn_ApplyAgain");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 1");
}

// The count line holds the whole text however long the hidden matches and the out-of-date
// note make it: the panel grows to it.
TEST_F(DeskSelectUnder, TheCountLineIsReadWholeWhenItGrowsLong) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("carbon");
  ClickApply();
  Tree()->expand(Row("Bike/Saddle"));
  Settle();
  auto* count = Widget<QLabel>("Id_Count");
  ASSERT_TRUE(count);
  ASSERT_EQ(count->text(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node \u00b7 out of date");
  const int needed = count->fontMetrics().horizontalAdvance(count->text());
  EXPECT_GE(count->contentsRect().width(), needed) << "the line is cut";
  const QRect inPanel(count->mapTo(Panel(), QPoint(0, 0)), count->size());
  EXPECT_TRUE(Panel()->rect().contains(inPanel)) << "the line lies inside the panel";
}

// The structure changed at its source (the file on disk, or a repository telling the host):
// the count after Apply goes out of date and Reload is offered with the reason.
TEST_F(DeskSelectUnder, AStructureChangedAtItsSourcePutsTheCountOutOfDateAndOffersReload) {
  StartOn("Bike");
  ChooseLine("Id_Types", "Part");
  ChooseLine("Attributes_Types", "Material");
  TypeValue("carbon");
  ClickApply();
  ASSERT_EQ(_pWindow->statusText(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node");
  EXPECT_FALSE(_pWindow->isReloadOffered());
  _pWindow->StructureChanged("The repository holds a newer structure.");
  Settle();
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 0 \u00b7 1 more under 1 collapsed node \u00b7 out of date");
  EXPECT_TRUE(_pWindow->searchStatus()->applyAgainButton()->isVisible());
  EXPECT_FALSE(_pWindow->searchStatus()->revealButton()->isVisible());
  ASSERT_TRUE(_pWindow->isReloadOffered());
  auto* text = _pWindow->reloadBar()->findChild<QLabel*>(QStringLiteral("ReloadText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "The repository holds a newer structure.");
  EXPECT_EQ(StateName(), "Second") << "nothing is read or ended before the user asks";
}

}  // namespace

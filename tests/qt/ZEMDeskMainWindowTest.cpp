// The desktop host's main window (app/desk), built into the GUI tests.
#include "app/desk/ZEMDeskMainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMNavigController.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidGPLabel.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Stands for the module's command: one state that waits for a pick, until interrupted.
class WaitingCommand : public ZEMStateCommand {
 public:
  WaitingCommand() : ZEMStateCommand("WaitingCommand") { ++made; }
  void BuildGraph() override { GetInitialState("First"); }
  static void* Factory(void*) { return static_cast<ZEMBaseUnknown*>(new WaitingCommand); }
  static int made;
};
int WaitingCommand::made = 0;

const char* kStructure = R"({"format": "selectunder-structure", "version": 1, "document": "Bike 56",
  "types": [{"name": "BikePart", "display": "Part", "super": "PLMCoreReference"}],
  "root": {"label": "Bike", "reference": {"type": "BikePart", "attrs": {}}, "expanded": true,
           "children": [{"label": "Frame"}, {"label": "Wheel"}]}})";

class DeskMainWindow : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ASSERT_TRUE(_Dir.isValid());
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
  }
  void TearDown() override {
    _pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
  }
  QString Write(const char* name, const char* text) {
    const QString path = _Dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }

  QTemporaryDir _Dir;
  std::unique_ptr<ZEMDeskMainWindow> _pWindow;
};

TEST_F(DeskMainWindow, OpensAStructureIntoTheTreeAndRefusesABadFile) {
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(Write("bike.json", kStructure), error)) << error.toStdString();
  ZEMQtTreeModel* model = _pWindow->treeView()->treeModel();
  const QModelIndex bike = model->index(0, 0);
  EXPECT_EQ(bike.data().toString(), "Bike");
  EXPECT_EQ(model->rowCount(bike), 2) << "shown expanded as the structure says";
  EXPECT_TRUE(_pWindow->treeView()->isExpanded(bike));
  EXPECT_TRUE(_pWindow->windowTitle().contains("Bike 56"));
  EXPECT_EQ(_pWindow->statusText(), "0 selected");

  const QString bad = Write("bad.json", "{\"format\": 1}");
  EXPECT_FALSE(_pWindow->openStructure(bad, error));
  EXPECT_TRUE(error.contains("bad.json")) << error.toStdString();
  EXPECT_EQ(model->rowCount(), 0) << "the earlier structure is closed";
}

TEST_F(DeskMainWindow, TheActionStartsTheCommandRegisteredUnderItsClassName) {
  // Process-wide: the first test to register it makes it known to the later ones.
  if (!ZEMFillDictionary::Lookup(ZEMDeskMainWindow::CommandClass)) {
    EXPECT_EQ(_pWindow->startSelectUnder(), E_FAIL);
    ASSERT_TRUE(ZEMFillDictionary::Register(ZEMDeskMainWindow::CommandClass, &WaitingCommand::Factory));
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
  }
  EXPECT_TRUE(_pWindow->selectUnderAction()->isEnabled());
  const int before = WaitingCommand::made;
  _pWindow->selectUnderAction()->trigger();
  EXPECT_EQ(WaitingCommand::made, before + 1);
  ZEMStateCommand* running = _pWindow->hostContext()->GetEngine()->GetCurrentCommand();
  ASSERT_TRUE(running);
  EXPECT_STREQ(running->GetName(), "WaitingCommand");
}

TEST_F(DeskMainWindow, TheStatusBarShowsThePanelsCount) {
  auto panel = ZEMVar<ZEMVidFraDialog>::Adopt(new ZEMVidFraDialog(nullptr, "SelectUnder_MainPanel"));
  auto count = ZEMVar<ZEMVidGPLabel>::Adopt(new ZEMVidGPLabel(panel, "Id_Count"));
  panel->SetApplicativeWidget(count);
  panel->SetVisibleFlag(1);
  count->SetText("Objects selected: 12");
  EXPECT_EQ(_pWindow->statusText(), "Objects selected: 12");
  panel->SetVisibleFlag(0);
  EXPECT_NE(_pWindow->statusText(), "Objects selected: 12") << "gone with the panel";
  count = nullptr;
  panel = nullptr;
}

}  // namespace

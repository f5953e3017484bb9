#pragma once
// A desktop main window shown offscreen on a structure written for the test, with a fresh
// preference folder (the window keeps its settings there), closed with no host object left
// alive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/desk/ZEMDeskMainWindow.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"

class ZEMDeskWindowTest : public ZEMLeakCheckedTest {
 protected:
  // `structure`: the JSON text opened; `fileName`: its name in the test's folder.
  ZEMDeskWindowTest(const char* structure, const char* fileName)
      : _Structure(structure), _FileName(QString::fromUtf8(fileName)) {}

  void SetUp() override {
    ASSERT_TRUE(_Prefs.isValid());
    _Env.Set("SELECTUNDER_PREFS_DIR", _Prefs.path().toStdString());
    ZEMLeakCheckedTest::SetUp();
    ASSERT_TRUE(_Dir.isValid());
    QFile f(_Dir.filePath(_FileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(_Structure);
    f.close();
    OpenWindow();
  }
  void OpenWindow() {
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
    _pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_pWindow.get()));
    QString error;
    ASSERT_TRUE(_pWindow->openStructure(_Dir.filePath(_FileName), error)) << error.toStdString();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    _pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
  }

  ZEMQtTreeView* Tree() const { return _pWindow->treeView(); }
  ZEMQtTreeModel* Model() const { return Tree()->treeModel(); }
  ZEMIGraphNode* Root() const {
    return _pWindow->hostContext()->GetNavigController()->GetRootGraphNode();
  }
  ZEMCSO* CSO() const { return _pWindow->hostContext()->GetCSO(); }

  // A real click on the row the view shows at `shown`.
  void ClickIndex(const QModelIndex& shown, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_TRUE(shown.isValid());
    Tree()->scrollTo(shown);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers,
                      Tree()->visualRect(shown).center());
    QCoreApplication::processEvents();  // the pick is made once the click is over
  }

  ZEMScopedEnv _Env;  // put back when the test object goes
  QTemporaryDir _Dir;
  QTemporaryDir _Prefs;
  std::unique_ptr<ZEMDeskMainWindow> _pWindow;

 private:
  const char* _Structure;
  QString _FileName;
};

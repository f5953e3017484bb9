// The desktop host on a team's server: a structure opened from a URI, remembered without
// its password, and the notice that reaches the window when an import replaces it (and
// only then, also after its server was restarted).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/desk/ZEMDeskMainWindow.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "tests/support/ZEMTestDatabase.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/support/ZEMTestOwnServer.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

QString Sample() { return QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json"; }
QString Bike() { return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/scenarios/data/structure.json"; }

class DeskRepository : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
    ASSERT_TRUE(_Prefs.isValid());
    _Env.Set("SELECTUNDER_PREFS_DIR", _Prefs.path().toStdString());
    std::string why;
    const std::string server = ZEMTestPostgres::ServerUri(why);
    ASSERT_FALSE(server.empty()) << why;
    _pDatabase = std::make_unique<ZEMTestDatabase>(server);
    ASSERT_EQ(_pDatabase->Error(), "");
    // The password in the URI, as a user would give it.
    _Password = QString::fromStdString(ZEMTestPostgres::SuperuserPassword(server));
    ASSERT_GE(_Password.size(), 8) << "the test server's password file";
    const std::string uri = _pDatabase->Uri();
    const std::size_t user = uri.find("://") + 3;
    _Uri = QString::fromStdString(uri.substr(0, user) + "postgres:" + _Password.toStdString() +
                                  uri.substr(uri.find('@', user)));
    ZEMLeakCheckedTest::SetUp();
    _pWindow = std::make_unique<ZEMDeskMainWindow>();
    _pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_pWindow.get()));
  }
  void TearDown() override {
    _pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
    _pDatabase.reset();
  }
  void Import(const QString& file, const QString& structure) {
    ZEMPLMStructureFile::Options options;
    options.Structure = structure;
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMStructureFile::ImportToFile(file, _Uri, options, error, nullptr))
        << error.ToUtf8();
  }
  // Lets the event loop run until the status bar says it was replaced, or `ms` passed.
  bool ToldReplaced(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
      QTest::qWait(20);
      if (_pWindow->statusBar()->currentMessage().contains("replaced")) return true;
    } while (timer.elapsed() < ms);
    return false;
  }

  ZEMScopedEnv _Env;
  QTemporaryDir _Prefs;
  std::unique_ptr<ZEMTestDatabase> _pDatabase;
  QString _Uri;
  QString _Password;
  std::unique_ptr<ZEMDeskMainWindow> _pWindow;
};

TEST_F(DeskRepository, AReplacedStructureIsNoticedAndReloaded) {
  Import(Sample(), "bicycle");
  Import(Bike(), "other");
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(_Uri, error, "bicycle")) << error.toStdString();
  EXPECT_EQ(_pWindow->windowTitle(), "Road Bicycle 56 - Select Under");
  // Another structure's import says nothing to this window.
  Import(Bike(), "other");
  EXPECT_FALSE(ToldReplaced(300));
  Import(Bike(), "bicycle");
  EXPECT_TRUE(ToldReplaced(3000));
  EXPECT_EQ(_pWindow->windowTitle(), "Road Bicycle 56 - Select Under")
      << "what was read stays until Reload";
  ASSERT_TRUE(_pWindow->reloadAction()->isEnabled());
  _pWindow->reloadAction()->trigger();
  EXPECT_EQ(_pWindow->windowTitle(), "Test bike - Select Under");
}

TEST_F(DeskRepository, TheUriIsRememberedWithoutItsPassword) {
  Import(Sample(), "bicycle");
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(_Uri, error, "bicycle")) << error.toStdString();
  EXPECT_FALSE(_pWindow->documentPath().contains(_Password))
      << _pWindow->documentPath().toStdString();
  EXPECT_FALSE(_pWindow->windowTitle().contains(_Password));
  _pWindow.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Nothing the window kept on disk holds it.
  QDir dir(_Prefs.path());
  int files = 0;
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains(_Password.toUtf8())) << name.toStdString();
    if (name == "desk.ini") {
      EXPECT_TRUE(text.contains("postgres@")) << "the URI is in the recent list";
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

// A server of its own, stopped and started under the open window: the window listens on
// the new connection and hears the next import.
TEST_F(DeskRepository, ANoticeArrivesAfterTheServerWasRestarted) {
  const ZEMTestOwnServer own("su-desk-restart");
  ASSERT_TRUE(own.IsValid()) << own.Problem();
  auto run = [&](const char* action) { return own.Run(action); };
  const std::string uri = run("start");
  ASSERT_EQ(uri.rfind("postgresql://", 0), 0u) << uri;
  _Uri = QString::fromStdString(uri);
  Import(Sample(), "bicycle");
  QString error;
  ASSERT_TRUE(_pWindow->openStructure(_Uri, error, "bicycle")) << error.toStdString();
  run("stop");
  // The window sees its listener go while the server is away.
  QTest::qWait(300);
  EXPECT_EQ(run("start").rfind("postgresql://", 0), 0u);
  QTest::qWait(2 * ZEMDeskMainWindow::ListenAgainMs + 500);
  EXPECT_FALSE(ToldReplaced(100)) << "a restart alone replaces nothing";
  Import(Bike(), "bicycle");
  EXPECT_TRUE(ToldReplaced(3 * ZEMDeskMainWindow::ListenAgainMs + 2000));
  _pWindow.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  run("stop");
}

}  // namespace

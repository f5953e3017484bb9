#pragma once
// A test against the test server: a database of its own (dropped after the test) and its
// URI; the live-object check of ZEMLeakCheckedTest around the test's body. Skipped only
// when SU_NO_POSTGRES=1 asks for it; a server that cannot be reached fails the test.
#include <QString>
#include <memory>
#include <string>

#include "tests/support/ZEMTestDatabase.h"
#include "tests/support/ZEMTestFixture.h"

class ZEMTestOnServer : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    if (ZEMTestPostgres::Skipped()) GTEST_SKIP() << "SU_NO_POSTGRES=1";
    std::string why;
    _Server = ZEMTestPostgres::ServerUri(why);
    ASSERT_FALSE(_Server.empty()) << why;
    _pDatabase = std::make_unique<ZEMTestDatabase>(_Server);
    ASSERT_EQ(_pDatabase->Error(), "");
    _Uri = QString::fromStdString(_pDatabase->Uri());
    ZEMLeakCheckedTest::SetUp();
  }
  void TearDown() override {
    ZEMLeakCheckedTest::TearDown();
    _pDatabase.reset();
  }

  std::string _Server;                          // the server, its maintenance database
  std::unique_ptr<ZEMTestDatabase> _pDatabase;  // this test's database
  QString _Uri;                                 // its URI
};

#pragma once
// A database of its own on the test server for one test, dropped with the object.
#include <string>

#include "tests/support/ZEMTestPostgres.h"

class ZEMTestDatabase {
 public:
  explicit ZEMTestDatabase(const std::string& serverUri)
      : _Server(serverUri), _Name(ZEMTestPostgres::UniqueName("su")) {
    _Error = ZEMTestPostgres::Exec(_Server, "CREATE DATABASE " + _Name);
  }
  ~ZEMTestDatabase() {
    ZEMTestPostgres::Exec(_Server, "DROP DATABASE IF EXISTS " + _Name + " WITH (FORCE)");
  }
  ZEMTestDatabase(const ZEMTestDatabase&) = delete;
  ZEMTestDatabase& operator=(const ZEMTestDatabase&) = delete;

  const std::string& Error() const { return _Error; }
  const std::string& Name() const { return _Name; }
  std::string Uri() const { return ZEMTestPostgres::WithDatabase(_Server, _Name); }

 private:
  std::string _Server, _Name, _Error;
};

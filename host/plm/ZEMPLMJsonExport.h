#pragma once
// Writes a repository back in the JSON exchange format (docs/json-format.md): defaults are
// left out, an object is written in place where it is first used (in tree order) and by
// its id afterwards.
#include <QString>
#include <string>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMJsonExport {
 public:
  static bool ExportText(ZEMPLMRepository& repository, std::string& oText, ZEMUnicodeString& oError);
  // Reads the repository file `dbPath` and writes `jsonPath` (replacing it).
  static bool ExportToFile(const QString& dbPath, const QString& jsonPath, ZEMUnicodeString& oError);
};

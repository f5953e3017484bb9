#pragma once
// Reads a product structure in the JSON exchange format (docs/json-format.md) into a
// repository. Every problem of the input gets a message naming the source and the place.
#include <QString>
#include <string>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMJsonImport {
 public:
  // Writes the structure into a repository being created (not committed).
  static bool ImportText(const std::string& text, const QString& sourceName, ZEMPLMRepository& repository,
                         ZEMUnicodeString& oError);
  static bool ImportFile(const QString& jsonPath, ZEMPLMRepository& repository, ZEMUnicodeString& oError);
  // Creates the repository file `dbPath` from the JSON file; nothing is left at dbPath on failure.
  static bool ImportToFile(const QString& jsonPath, const QString& dbPath, ZEMUnicodeString& oError);
  // Opens a JSON file as a repository in memory, committed and ready for reading.
  static bool ImportToMemory(const QString& jsonPath, ZEMPLMRepository& oRepository, ZEMUnicodeString& oError);
};

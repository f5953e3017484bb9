#pragma once
// Reads the product structure of a STEP file (products, their versions and definitions, the
// assembly usages) with the attributes users search by, and maps it to the JSON exchange
// document (docs/step.md gives the mapping): every file looks the same to the user, whichever
// system wrote it. Geometry is never read. Every problem of a damaged file is reported as
// "FILE:LINE: PROBLEM".
//
// Progress: the reader runs its own ZEMProgress tasks, which nest under the caller's.
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;
class ZEMStepFile;

class ZEMPLMStepReader {
 public:
  // Builds the exchange document of the file at `path`.
  static bool ReadFile(const QString& path, nlohmann::json& oDocument, ZEMUnicodeString& oError);
  // The same for a text in memory; `name` stands for the file (messages, document name).
  static bool ReadText(std::string_view text, const QString& name, nlohmann::json& oDocument,
                       ZEMUnicodeString& oError);
  // Readies a file for the mapping before it is scanned: the complex instances it reads are
  // kept in the file's table.
  static void Prepare(ZEMStepFile& file);
  // Maps a file readied and scanned.
  static bool Map(const ZEMStepFile& file, nlohmann::json& oDocument, ZEMUnicodeString& oError);
  // Opens a STEP file as a repository in memory, committed and ready for reading; the
  // document goes through the JSON import, so every check of the import applies.
  static bool ImportToMemory(const QString& path, ZEMPLMRepository& oRepository,
                             ZEMUnicodeString& oError);
};

#pragma once
// Reads a bill of materials exported from a spreadsheet or an ERP system as CSV: an indented
// list (a level column) or a parent/child list (Parent and Child columns). The mapping onto
// the product structure is in docs/csv.md.
//
// Errors read "FILE:LINE:COLUMN: PROBLEM", COLUMN being the field's number in its row;
// warnings read "FILE:LINE: warning: PROBLEM". With strict options the first warning is
// refused as an error. Progress is reported as a task of its own (ZEMProgress).
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/plm/csv/ZEMPLMCsvOptions.h"

class ZEMPLMRepository;

class ZEMPLMCsvReader {
 public:
  // The structure as a document of the JSON exchange format (docs/json-format.md), its
  // "document" the file's name. Warnings are appended to oWarnings when given.
  static bool ReadFile(const QString& path, const ZEMPLMCsvOptions& options, nlohmann::json& oDocument,
                       ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
  // The same from a text; sourceName starts the messages and names the document.
  static bool ReadText(std::string_view text, const QString& sourceName, const ZEMPLMCsvOptions& options,
                       nlohmann::json& oDocument, ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);

  // Writes the structure into a repository being created (not committed): the rows the JSON
  // import would write for ReadText's document, written directly.
  static bool ImportText(std::string_view text, const QString& sourceName, const ZEMPLMCsvOptions& options,
                         ZEMPLMRepository& repository, ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
  // Creates the repository file `dbPath`; nothing is left at dbPath on failure.
  static bool ImportToFile(const QString& csvPath, const QString& dbPath, const ZEMPLMCsvOptions& options,
                           ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
  // Opens a CSV file as a repository in memory, committed and ready for reading.
  static bool ImportToMemory(const QString& csvPath, const ZEMPLMCsvOptions& options, ZEMPLMRepository& oRepository,
                             ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
};

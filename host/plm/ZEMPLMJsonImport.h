#pragma once
// Reads a product structure in the JSON exchange format (docs/json-format.md) into a
// repository. Every problem of the input gets a message naming the source and the place.
#include <QString>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMJsonImport {
 public:
  // Writes the structure into a repository being created (not committed).
  static bool ImportText(const std::string& text, const QString& sourceName, ZEMPLMRepository& repository,
                         ZEMUnicodeString& oError);
  // The same for a document already parsed (or built by another reader).
  static bool ImportDocument(const nlohmann::json& document, const QString& sourceName, ZEMPLMRepository& repository,
                             ZEMUnicodeString& oError);
  static bool ImportFile(const QString& jsonPath, ZEMPLMRepository& repository, ZEMUnicodeString& oError);
  // Creates the repository file `dbPath` from the JSON file; nothing is left at dbPath on failure.
  static bool ImportToFile(const QString& jsonPath, const QString& dbPath, ZEMUnicodeString& oError);
  // Opens a JSON file as a repository in memory, committed and ready for reading.
  static bool ImportToMemory(const QString& jsonPath, ZEMPLMRepository& oRepository, ZEMUnicodeString& oError);

  // Seconds since 1970-01-01 UTC of an ISO 8601 date as the format accepts it: a day
  // "2023-03-20" (its start), or a day and time "2023-03-20T14:05[:00]" (a space may stand
  // for the T), in the host's local zone unless it ends with "Z" or an offset "+02:00",
  // "-0530", "+02".
  // False for anything else, a day that does not exist or a year outside 1..9999.
  static bool ParseIsoDate(std::string_view text, std::int64_t& oSeconds);
};

#pragma once
// Opens a product structure from any of the files users have: a repository (SQLite), the
// JSON exchange format, a STEP file or a BOM spreadsheet (CSV). The format is recognised by
// the file's first bytes, and by its name where the bytes say nothing certain:
//
//   "SQLite format 3\0"                               repository, whatever the name
//   "ISO-10303-21;" after white space and comments    STEP, whatever the name
//   '{' after a byte order mark and white space       JSON, unless the name ends with .csv or
//                                                     .tsv (a cell can start with a brace)
//   otherwise, by the name: .db .sqlite (repository), .json, .stp .step .p21 (STEP),
//   .csv .tsv .txt (CSV); any other file is refused with a message naming it.
//
// Every message names the file. Progress: the readers run their own ZEMProgress tasks.
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMStructureFile {
 public:
  enum Format { Format_Unknown, Format_Repository, Format_Json, Format_Step, Format_Csv };

  // How a session reads a repository: whole at open, or one branch at a time as the tree,
  // a walk or a completion asks for it (see ZEMPLMSession).
  enum Reading { Reading_BySize, Reading_Whole, Reading_ByBranch };
  struct Options {
    // A CSV file is refused at its first warning instead of read with it.
    bool Strict = false;
    // The structure to read or write where a server holds several: empty reads the only
    // one and writes under the document's name. A file's one structure must bear the name
    // when one is given.
    QString Structure;
    Reading Rows = Reading_BySize;
  };

  // The format of a file that starts with `head` and is called `path`.
  static Format Detect(std::string_view head, const QString& path);
  // Reads the start of the file and detects its format; Format_Unknown with a message that
  // names the file when it cannot be read or its format is not one of those above.
  static Format DetectFile(const QString& path, ZEMUnicodeString& oError);
  // "repository", "JSON", "STEP", "CSV" (for messages).
  static const char* FormatName(Format format);

  // Opens the file as a repository committed and ready for reading: a repository (a file, or
  // a server's URI) for reading, any other format read into a ZEMPLMMemoryRepository.
  // Warnings (CSV) are appended to oWarnings when given.
  static bool ImportToMemory(const QString& path, const Options& options,
                             std::unique_ptr<ZEMPLMRepository>& oRepository, ZEMUnicodeString& oError,
                             std::vector<std::string>* oWarnings);
  // Creates the repository `dbPath` (a file, or a server's URI) from the file. A repository
  // (a file, or a server's URI: of a server's structures the one options.Structure names)
  // is copied row by row as it is read, each row passing the checks a session's rows pass
  // (ZEMPLMRepositoryCopy). Nothing is left at dbPath on failure.
  static bool ImportToFile(const QString& path, const QString& dbPath, const Options& options,
                           ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
};

#pragma once
// Opens and creates repositories by location: a path names an SQLite file (the embedded
// default), a postgresql:// or postgres:// URI a PostgreSQL server. Callers get the
// interface and never learn which kind they have.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMRepositoryFactory {
 public:
  // True when `location` is a server's URI rather than a file path (only the scheme is
  // looked at: the URI goes to the server's client library whole).
  static bool IsServerLocation(const QString& location);
  // An unopened repository of the kind `location` names. `structure` chooses among the
  // structures a server holds (empty: the only one when reading, the document's name when
  // creating); a file holds one. Null with a message when no kind can read the location.
  static std::unique_ptr<ZEMPLMRepository> New(const QString& location, const QString& structure,
                                               ZEMUnicodeString& oError);
  // New followed by OpenForReading / Create; null with the message on failure.
  static std::unique_ptr<ZEMPLMRepository> OpenForReading(const QString& location,
                                                          const QString& structure,
                                                          ZEMUnicodeString& oError);
  static std::unique_ptr<ZEMPLMRepository> Create(const QString& location, const QString& structure,
                                                  ZEMUnicodeString& oError);
  // A new repository held in memory, being created (Commit finishes it).
  static std::unique_ptr<ZEMPLMRepository> CreateInMemory(ZEMUnicodeString& oError);
  // The names of the structures at `location` (a file: its one document); false with a
  // message when it cannot be read.
  static bool ListStructures(const QString& location, std::vector<std::string>& oNames,
                             ZEMUnicodeString& oError);
  // The location as it may be shown, written to a list of recent files or recorded: a URI
  // loses its password, a path stays as it is.
  static QString Displayed(const QString& location);
};

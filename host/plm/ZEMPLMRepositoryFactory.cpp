/*
 * Picks the storage kind from the location text alone: a PostgreSQL URI scheme leads to the server
 * repository, and everything else is taken as an SQLite path. OpenForReading and Create both get
 * their object from New, then open or create it, and drop it on failure so that the caller
 * receives null. No state is kept between calls, and the returned pointer is the sole owner of the
 * repository.
 */
#include "host/plm/ZEMPLMRepositoryFactory.h"

#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/postgres/ZEMPGUri.h"
#include "host/plm/postgres/ZEMPLMPostgresRepository.h"
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"

bool ZEMPLMRepositoryFactory::IsServerLocation(const QString& location) {
  return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
         location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::New(const QString& location,
                                                               const QString& structure,
                                                               ZEMUnicodeString& /*oError: every kind is built in*/) {
  // Only the server kind takes the structure name here; for a file, OpenForReading compares it
  // once the file is open.
  if (IsServerLocation(location)) return std::make_unique<ZEMPLMPostgresRepository>(structure);
  return std::make_unique<ZEMPLMSQLiteRepository>();
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::OpenForReading(
    const QString& location, const QString& structure, ZEMUnicodeString& oError) {
  std::unique_ptr<ZEMPLMRepository> repository = New(location, structure, oError);
  // After a failed open the pointer is null, which also skips the name check below.
  if (repository && !repository->OpenForReading(location, oError)) repository.reset();
  // A file holds one structure: a name that is not its document's is refused.
  if (repository && !structure.isEmpty() && !IsServerLocation(location)) {
    std::string document;
    bool found = false;
    repository->ReadInfo("document", document, found);
    // The comparison is exact, case included: asking for "pump" in a file that holds "Pump" is
    // refused.
    if (QString::fromStdString(document) != structure) {
      oError =
          ZEMUnicodeString(location.toStdString() + ": no structure \"" + structure.toStdString() +
                           "\" in this file (it holds \"" + document + "\")");
      repository.reset();
    }
  }
  return repository;
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::Create(const QString& location,
                                                                  const QString& structure,
                                                                  ZEMUnicodeString& oError) {
  // For a file, `structure` has no effect here: New drops it and no check follows.
  std::unique_ptr<ZEMPLMRepository> repository = New(location, structure, oError);
  if (repository && !repository->Create(location, oError)) repository.reset();
  return repository;
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::CreateInMemory(
    ZEMUnicodeString& oError) {
  auto repository = std::make_unique<ZEMPLMSQLiteRepository>();
  if (!repository->CreateInMemory(oError)) return nullptr;
  return repository;
}

bool ZEMPLMRepositoryFactory::ListStructures(const QString& location,
                                             std::vector<std::string>& oNames,
                                             ZEMUnicodeString& oError) {
  // Cleared first, so names from an earlier call do not survive a failure.
  oNames.clear();
  if (IsServerLocation(location))
    return ZEMPLMPostgresRepository::ListStructures(location, oNames, oError);
  ZEMPLMSQLiteRepository file;
  std::string document;
  bool found = false;
  if (!file.OpenForReading(location, oError)) return false;
  if (!file.ReadInfo("document", document, found)) {
    oError = file.Problem();
    return false;
  }
  oNames.push_back(document);
  return true;
}

QString ZEMPLMRepositoryFactory::Displayed(const QString& location) {
  if (!IsServerLocation(location)) return location;
  return QString::fromStdString(ZEMPGUri::WithoutPassword(location.toStdString()));
}

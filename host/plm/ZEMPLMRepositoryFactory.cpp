#include "host/plm/ZEMPLMRepositoryFactory.h"

#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/sqlite/ZEMPLMSQLiteRepository.h"

bool ZEMPLMRepositoryFactory::IsServerLocation(const QString& location) {
  return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
         location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::New(const QString& location, const QString& structure,
                                                               ZEMUnicodeString& oError) {
  (void)structure;
  if (IsServerLocation(location)) {
    oError = ZEMUnicodeString("PostgreSQL repositories are not available in this build");
    return nullptr;
  }
  return std::make_unique<ZEMPLMSQLiteRepository>();
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::OpenForReading(const QString& location,
                                                                          const QString& structure,
                                                                          ZEMUnicodeString& oError) {
  std::unique_ptr<ZEMPLMRepository> repository = New(location, structure, oError);
  if (repository && !repository->OpenForReading(location, oError)) repository.reset();
  return repository;
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::Create(const QString& location, const QString& structure,
                                                                  ZEMUnicodeString& oError) {
  std::unique_ptr<ZEMPLMRepository> repository = New(location, structure, oError);
  if (repository && !repository->Create(location, oError)) repository.reset();
  return repository;
}

std::unique_ptr<ZEMPLMRepository> ZEMPLMRepositoryFactory::CreateInMemory(ZEMUnicodeString& oError) {
  auto repository = std::make_unique<ZEMPLMSQLiteRepository>();
  if (!repository->CreateInMemory(oError)) return nullptr;
  return repository;
}

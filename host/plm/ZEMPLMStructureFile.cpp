#include "host/plm/ZEMPLMStructureFile.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryCopy.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/csv/ZEMPLMCsvReader.h"
#include "host/plm/memory/ZEMPLMMemoryRepository.h"
#include "host/plm/step/ZEMPLMStepReader.h"

namespace {

// Enough for a STEP header behind a long comment; the rest of the file is the reader's.
constexpr qint64 kHeadBytes = 4096;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The text after white space and /* comments */ (STEP's only comments).
std::string_view SkipSpaceAndComments(std::string_view text) {
  for (;;) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    text.remove_prefix(i);
    if (!StartsWith(text, "/*")) return text;
    std::size_t end = text.find("*/", 2);
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 2);
  }
}

ZEMPLMStructureFile::Format ByName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "db" || suffix == "sqlite") return ZEMPLMStructureFile::Format_Repository;
  if (suffix == "json") return ZEMPLMStructureFile::Format_Json;
  if (suffix == "stp" || suffix == "step" || suffix == "p21") return ZEMPLMStructureFile::Format_Step;
  if (suffix == "csv" || suffix == "tsv" || suffix == "txt") return ZEMPLMStructureFile::Format_Csv;
  return ZEMPLMStructureFile::Format_Unknown;
}

ZEMUnicodeString Named(const QString& path, const std::string& problem) {
  return ZEMUnicodeString(path.toStdString() + ": " + problem);
}

}  // namespace

ZEMPLMStructureFile::Format ZEMPLMStructureFile::Detect(std::string_view head, const QString& path) {
  // The SQLite header includes its terminating NUL.
  if (StartsWith(head, std::string_view("SQLite format 3\0", 16))) return Format_Repository;
  if (StartsWith(SkipSpaceAndComments(head), "ISO-10303-21;")) return Format_Step;
  const Format byName = ByName(path);
  std::string_view text = head;
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (!text.empty() && text.front() == '{') {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "csv" && suffix != "tsv") return Format_Json;
  }
  return byName;
}

ZEMPLMStructureFile::Format ZEMPLMStructureFile::DetectFile(const QString& path, ZEMUnicodeString& oError) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    oError = Named(path, info.exists() ? "not a file" : "no such file");
    return Format_Unknown;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    oError = Named(path, "cannot read the file (" + file.errorString().toStdString() + ")");
    return Format_Unknown;
  }
  const QByteArray head = file.read(kHeadBytes);
  const Format format = Detect(std::string_view(head.constData(), static_cast<std::size_t>(head.size())), path);
  if (format == Format_Unknown)
    oError = Named(path, "not a product structure this program reads: a repository (.db), a JSON structure "
                         "(.json), a STEP file (.stp, .step) or a CSV bill of materials (.csv)");
  return format;
}

const char* ZEMPLMStructureFile::FormatName(Format format) {
  switch (format) {
    case Format_Repository: return "repository";
    case Format_Json: return "JSON";
    case Format_Step: return "STEP";
    case Format_Csv: return "CSV";
    case Format_Unknown: break;
  }
  return "unknown";
}

bool ZEMPLMStructureFile::ImportToMemory(const QString& path, const Options& options,
                                         std::unique_ptr<ZEMPLMRepository>& oRepository, ZEMUnicodeString& oError,
                                         std::vector<std::string>* oWarnings) {
  oRepository.reset();
  if (ZEMPLMRepositoryFactory::IsServerLocation(path)) {
    oRepository = ZEMPLMRepositoryFactory::OpenForReading(path, options.Structure, oError);
    return oRepository != nullptr;
  }
  ZEMPLMCsvOptions csv;
  csv.Strict = options.Strict;
  const Format format = DetectFile(path, oError);
  if (format == Format_Unknown) return false;
  if (format == Format_Repository) {
    oRepository = ZEMPLMRepositoryFactory::OpenForReading(path, options.Structure, oError);
    return oRepository != nullptr;
  }
  // The reader's rows are held as they are, named after the file in messages: a session
  // reads them without their being written into a database first.
  oRepository = std::make_unique<ZEMPLMMemoryRepository>(path);
  bool read = false;
  switch (format) {
    case Format_Json: read = ZEMPLMJsonImport::ImportToMemory(path, *oRepository, oError); break;
    case Format_Step: read = ZEMPLMStepReader::ImportToMemory(path, *oRepository, oError); break;
    case Format_Csv: read = ZEMPLMCsvReader::ImportToMemory(path, csv, *oRepository, oError, oWarnings); break;
    case Format_Repository:
    case Format_Unknown: break;
  }
  if (!read) oRepository.reset();
  return read;
}

bool ZEMPLMStructureFile::ImportToFile(const QString& path, const QString& dbPath, const Options& options,
                                       ZEMUnicodeString& oError, std::vector<std::string>* oWarnings) {
  ZEMPLMCsvOptions csv;
  csv.Strict = options.Strict;
  // A server's structure is a repository too: it is copied as a file's is.
  const Format format =
      ZEMPLMRepositoryFactory::IsServerLocation(path) ? Format_Repository : DetectFile(path, oError);
  // A file target has the readers' own ways in; a server's takes every format through the
  // exchange document.
  const bool server = ZEMPLMRepositoryFactory::IsServerLocation(dbPath);
  switch (format) {
    case Format_Unknown: return false;
    case Format_Json:
      if (!server) return ZEMPLMJsonImport::ImportToFile(path, dbPath, oError);
      break;
    case Format_Csv:
      if (!server) return ZEMPLMCsvReader::ImportToFile(path, dbPath, csv, oError, oWarnings);
      break;
    case Format_Repository:
    case Format_Step: break;
  }
  // Read before the target is created, so a bad file leaves nothing at dbPath.
  nlohmann::json document;
  if (format == Format_Step && !ZEMPLMStepReader::ReadFile(path, document, oError)) return false;
  if (format == Format_Csv && !ZEMPLMCsvReader::ReadFile(path, csv, document, oError, oWarnings)) return false;
  // A repository is opened before the target is created, so one that cannot be read leaves
  // nothing at dbPath either; its rows then go to the target as they are read.
  std::unique_ptr<ZEMPLMRepository> source;
  if (format == Format_Repository) {
    // A file holds one structure; of a server's, the one named is read and written.
    const bool fromServer = ZEMPLMRepositoryFactory::IsServerLocation(path);
    source = ZEMPLMRepositoryFactory::OpenForReading(path, fromServer ? options.Structure : QString(), oError);
    if (!source) return false;
  }
  std::unique_ptr<ZEMPLMRepository> repository = ZEMPLMRepositoryFactory::Create(dbPath, options.Structure, oError);
  if (!repository) return false;
  bool written = false;
  switch (format) {
    case Format_Json: written = ZEMPLMJsonImport::ImportFile(path, *repository, oError); break;
    case Format_Step:
    case Format_Csv: written = ZEMPLMJsonImport::ImportDocument(document, path, *repository, oError); break;
    case Format_Repository: written = ZEMPLMRepositoryCopy::Copy(*source, *repository, oError); break;
    case Format_Unknown: break;
  }
  // The source is let go before the target replaces what is at dbPath, which may be the
  // source itself.
  source.reset();
  if (!written) {
    repository->Close();
    return false;
  }
  return repository->Commit(oError);
}

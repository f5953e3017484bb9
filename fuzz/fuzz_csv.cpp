// CSV bill-of-materials reader: any bytes are read or refused without a fault; a refusal
// names the place as "fuzz.csv:LINE:COLUMN: "; a structure that is read is a document the
// JSON import accepts, and writing it directly gives the same repository; strict reading
// succeeds exactly when lenient reading succeeds without warnings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/csv/ZEMPLMCsvReader.h"

namespace {

bool IsPlace(const std::string& message) {
  const std::string start = "fuzz.csv:";
  if (message.rfind(start, 0) != 0) return false;
  std::size_t at = start.size();
  for (int number = 0; number < 2; ++number) {
    std::size_t digits = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at, ++digits;
    if (digits == 0 || at >= message.size() || message[at] != ':') return false;
    ++at;
  }
  return message.compare(at, 1, " ") == 0 && message.size() > at + 1;
}

std::string Export(ZEMPLMRepository& repository) {
  std::string text;
  ZEMUnicodeString error;
  if (!repository.Commit(error) || !ZEMPLMJsonExport::ExportText(repository, text, error))
    std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ZEMPLMCsvOptions options;
  options.MaxNodes = 5000;  // a doubling list stays small enough to run fast
  options.MaxDepth = 200;
  nlohmann::json document;
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  bool read = ZEMPLMCsvReader::ReadText(text, "fuzz.csv", options, document, error, &warnings);

  ZEMPLMCsvOptions strict = options;
  strict.Strict = true;
  nlohmann::json strictDocument;
  ZEMUnicodeString strictError;
  bool strictRead =
      ZEMPLMCsvReader::ReadText(text, "fuzz.csv", strict, strictDocument, strictError, nullptr);
  if (strictRead != (read && warnings.empty())) std::abort();
  if (!strictRead && !IsPlace(strictError.ToUtf8())) std::abort();

  if (!read) {
    if (!IsPlace(error.ToUtf8())) std::abort();
    return 0;
  }
  for (const std::string& warning : warnings)
    if (warning.rfind("fuzz.csv:", 0) != 0 || warning.find(": warning: ") == std::string::npos)
      std::abort();
  if (strictRead && strictDocument != document) std::abort();

  std::unique_ptr<ZEMPLMRepository> viaJson = ZEMPLMRepositoryFactory::CreateInMemory(error);
  std::unique_ptr<ZEMPLMRepository> direct = ZEMPLMRepositoryFactory::CreateInMemory(error);
  if (!viaJson || !direct) std::abort();
  if (!ZEMPLMJsonImport::ImportText(document.dump(), "fuzz.json", *viaJson, error)) std::abort();
  if (!ZEMPLMCsvReader::ImportText(text, "fuzz.csv", options, *direct, error, nullptr)) std::abort();
  if (Export(*viaJson) != Export(*direct)) std::abort();
  return 0;
}

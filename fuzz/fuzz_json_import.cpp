// JSON import: any bytes are either imported or refused with a message. What imports opens
// as a session (from the file, as a user opens a .json structure) and is walked like the
// "Select Under" command walks it; it also exports, and the export imports again and
// exports to the same text. A session that closes leaves no host object alive.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/ZEMFuzzFiles.h"
#include "fuzz/ZEMFuzzWalk.h"
#include "host/om/ZEMBaseUnknown.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMSession.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "json import: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Imports the text into a repository in memory; false (with the message) when refused.
bool Import(const std::string& text, std::unique_ptr<ZEMPLMRepository>& repository, ZEMUnicodeString& oError) {
  repository = ZEMPLMRepositoryFactory::CreateInMemory(oError);
  if (!repository) Fail("cannot make a repository in memory", oError.ToUtf8());
  return ZEMPLMJsonImport::ImportText(text, QStringLiteral("fuzz.json"), *repository, oError) &&
         repository->Commit(oError);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SELECTUNDER_USAGE_LOG", "off", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long liveAtStart = ZEMBaseUnknown::GetLiveObjectCount();

  std::string exported;
  {
    std::unique_ptr<ZEMPLMRepository> repository;
    ZEMUnicodeString error;
    if (!Import(text, repository, error)) {
      if (error.IsEmpty()) Fail("a refused structure gets no message");
      return 0;
    }
    if (!ZEMPLMJsonExport::ExportText(*repository, exported, error)) Fail("an imported structure does not export", error.ToUtf8());
  }
  {
    std::unique_ptr<ZEMPLMRepository> again;
    ZEMUnicodeString error;
    if (!Import(exported, again, error)) Fail("the export of an imported structure is refused", error.ToUtf8() + "\n" + exported);
    std::string twice;
    if (!ZEMPLMJsonExport::ExportText(*again, twice, error)) Fail("a re-imported structure does not export", error.ToUtf8());
    if (twice != exported) Fail("an export imported again exports differently", exported + "\n----\n" + twice);
  }

  const std::string path = ZEMFuzzFiles::Path("input.json");
  if (!ZEMFuzzFiles::Write(path, text)) ZEMFuzzFiles::Abort("cannot write " + path);
  {
    ZEMPLMSession* session = nullptr;
    ZEMUnicodeString error;
    if (FAILED(ZEMPLMSession::Open(QString::fromStdString(path), session, error)) || !session)
      Fail("a structure that imports does not open", error.ToUtf8());
    ZEMFuzzWalk::Session(*session);
    session->Close();
    session->Release();
  }
  if (ZEMBaseUnknown::GetLiveObjectCount() != liveAtStart) Fail("host objects are left alive after the session closed");
  return 0;
}

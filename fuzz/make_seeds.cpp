// Writes the seed repositories of fuzz_repository: each JSON structure given imported into
// OUTDIR/<name>.db, then rewritten with small pages so the seeds stay a few kilobytes and
// the fuzzer's mutations land in the rows rather than in empty page space.
//   fuzz_make_seeds OUTDIR STRUCTURE.json...
#include <sqlite3.h>

#include <QFileInfo>
#include <QString>
#include <cstdio>

#include "host/plm/ZEMPLMJsonImport.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds OUTDIR STRUCTURE.json...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const QString json = QString::fromLocal8Bit(argv[i]);
    const QString db = QString::fromLocal8Bit(argv[1]) + "/" + QFileInfo(json).completeBaseName() + ".db";
    ZEMUnicodeString error;
    if (!ZEMPLMJsonImport::ImportToFile(json, db, error)) {
      std::fprintf(stderr, "fuzz_make_seeds: %s\n", error.ToUtf8().c_str());
      return 1;
    }
    sqlite3* handle = nullptr;
    const QByteArray path = db.toLocal8Bit();
    const bool ok = sqlite3_open(path.constData(), &handle) == SQLITE_OK &&
                    sqlite3_exec(handle, "PRAGMA page_size = 512; VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "fuzz_make_seeds: %s: %s\n", path.constData(), sqlite3_errmsg(handle));
    sqlite3_close(handle);
    if (!ok) return 1;
  }
  return 0;
}

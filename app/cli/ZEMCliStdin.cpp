/*
 * Copies piped input to a file on disk, so that code which opens structures by path can use it.
 * Resolve passes other names through and hands `-` to Read, which fills a buffer with the first
 * bytes, detects the format from them, names the file after it and then streams the rest. The path
 * and the folder are stored in the object only once the whole copy has succeeded.
 */
#include "app/cli/ZEMCliStdin.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/cli/ZEMCliReport.h"
#include "host/plm/ZEMPLMStructureFile.h"

namespace {
// As many first bytes as format detection looks at.
constexpr std::size_t kHeadBytes = 4096;

const char* Suffix(ZEMPLMStructureFile::Format format) {
  switch (format) {
    case ZEMPLMStructureFile::Format_Repository: return ".db";
    case ZEMPLMStructureFile::Format_Json: return ".json";
    case ZEMPLMStructureFile::Format_Step: return ".stp";
    case ZEMPLMStructureFile::Format_Csv:
    case ZEMPLMStructureFile::Format_Unknown: break;
  }
  return ".csv";
}
}  // namespace

// Reads what standard input has, up to `size` bytes (fewer at its end); false on an error.
bool ReadSome(char* buffer, std::size_t size, std::size_t& oRead) {
  for (;;) {
    // A pipe may give fewer bytes than asked, so a short count is no sign of the end; only 0 is.
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    oRead = static_cast<std::size_t>(n);
    return true;
  }
}

bool ZEMCliStdin::Resolve(std::string& ioStructure, std::string& oError) {
  if (ioStructure != Name) return true;
  if (!Read(oError)) return false;
  ioStructure = GetPath();
  return true;
}

bool ZEMCliStdin::Read(std::string& oError) {
  if (::isatty(STDIN_FILENO)) {
    oError = "- reads the structure from standard input, which is a terminal here";
    return false;
  }
  // Held locally until the copy succeeds: each early return destroys it, and the folder goes with
  // the partial file.
  auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/selectunder-stdin-XXXXXX");
  if (!dir->isValid()) {
    oError = "cannot keep standard input in a temporary folder (" + dir->errorString().toStdString() + ")";
    return false;
  }
  auto unreadable = [&] {
    oError = std::string("cannot read standard input (") + std::strerror(errno) + ")";
    return false;
  };
  // The first bytes say the format, and the file gets the name that says it too.
  std::vector<char> buffer(1 << 16);
  // n outlives the loop to tell whether input remains. With 1000 bytes piped, the second read
  // gives 0 and the copy loop below is skipped; with 4096 or more, n is still positive and copying
  // goes on.
  std::size_t head = 0, n = 0;
  do {
    if (!ReadSome(buffer.data() + head, kHeadBytes - head, n)) return unreadable();
    head += n;
  } while (n > 0 && head < kHeadBytes);
  const auto format = ZEMPLMStructureFile::Detect(std::string_view(buffer.data(), head), QString());
  QFile file(dir->filePath(QStringLiteral("stdin") + Suffix(format)));
  auto unwritable = [&] {
    oError = "cannot keep standard input in a temporary file (" + file.errorString().toStdString() + ")";
    return false;
  };
  if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data(), static_cast<qint64>(head)) != static_cast<qint64>(head))
    return unwritable();
  while (n > 0) {
    if (!ReadSome(buffer.data(), buffer.size(), n)) return unreadable();
    if (file.write(buffer.data(), static_cast<qint64>(n)) != static_cast<qint64>(n)) return unwritable();
  }
  // QFile buffers writes, so a full disk may show only here; close() returns nothing to test.
  if (!file.flush()) return unwritable();
  file.close();
  _Path = QFile::encodeName(file.fileName()).toStdString();
  _pDir = std::move(dir);
  ZEMCliReport::ShowAs(_Path, "standard input");
  return true;
}

std::string ZEMCliStdin::GetPath() const { return _Path; }

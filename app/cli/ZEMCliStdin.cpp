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

bool ZEMCliStdin::Read(std::string& oError) {
  if (::isatty(STDIN_FILENO)) {
    oError = "- reads the structure from standard input, which is a terminal here";
    return false;
  }
  // The format is known from the first bytes; the file gets the name that says it.
  std::vector<char> buffer(1 << 16);
  std::string head;
  auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/selectunder-stdin-XXXXXX");
  if (!dir->isValid()) {
    oError = "cannot keep standard input in a temporary folder (" + dir->errorString().toStdString() + ")";
    return false;
  }
  std::unique_ptr<QFile> file;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      oError = std::string("cannot read standard input (") + std::strerror(errno) + ")";
      return false;
    }
    if (!file && (n == 0 || head.size() + static_cast<std::size_t>(n) >= 4096)) {
      head.append(buffer.data(), static_cast<std::size_t>(n));
      const auto format = ZEMPLMStructureFile::Detect(head, QString());
      file = std::make_unique<QFile>(dir->filePath(QStringLiteral("stdin") + Suffix(format)));
      if (!file->open(QIODevice::WriteOnly) || file->write(head.data(), static_cast<qint64>(head.size())) != static_cast<qint64>(head.size())) {
        oError = "cannot keep standard input in a temporary file (" + file->errorString().toStdString() + ")";
        return false;
      }
      if (n == 0) break;
      continue;
    }
    if (n == 0) break;
    if (!file) {
      head.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (file->write(buffer.data(), n) != n) {
      oError = "cannot keep standard input in a temporary file (" + file->errorString().toStdString() + ")";
      return false;
    }
  }
  if (!file->flush()) {
    oError = "cannot keep standard input in a temporary file (" + file->errorString().toStdString() + ")";
    return false;
  }
  file->close();
  _Path = QFile::encodeName(file->fileName()).toStdString();
  _pDir = std::move(dir);
  ZEMCliReport::ShowAs(GetPath(), "standard input");
  return true;
}

std::string ZEMCliStdin::GetPath() const { return _Path; }

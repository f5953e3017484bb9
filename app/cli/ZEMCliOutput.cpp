/*
 * Writes results to files or standard output and turns failures into messages. A regular or new
 * file is written through QSaveFile, which replaces the target only on commit; a device or pipe is
 * written in place, since a replacement would put a regular file where it stood. Finish makes the
 * last check on standard output and settles the exit status.
 */
#include "app/cli/ZEMCliOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Whether `path` names something that exists and is not a regular file.
bool IsSpecial(const std::string& path) {
  struct stat info {};
  // A path that does not exist fails stat and so counts as not special, which lets new files take
  // the replacing route.
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::string CannotWrite(const std::string& path, const std::string& why) {
  return path + ": cannot write the file (" + why + ")";
}

// Writes all of `text` to `fd`; false with the reason.
bool WriteAll(int fd, const std::string& text, std::string& oWhy) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is repeated. A short one continues from done: if 4 of 10 bytes went
    // out, the next call asks for 6.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      oWhy = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteInPlace(const std::string& path, const std::string& text, std::string& oError) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    oError = CannotWrite(path, std::strerror(errno));
    return false;
  }
  std::string why;
  if (!WriteAll(fd, text, why)) {
    oError = CannotWrite(path, why);
    ::close(fd);
    return false;
  }
  // Some write errors are reported only on closing, so this result counts as well.
  if (::close(fd) != 0) {
    oError = CannotWrite(path, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

bool ZEMCliOutput::WriteFile(const std::string& path, const std::string& text, std::string& oError) {
  if (IsSpecial(path)) return WriteInPlace(path, text, oError);
  QSaveFile file(QString::fromLocal8Bit(path.c_str()));
  // Commit is reached only after the whole text was accepted; otherwise an existing file keeps its
  // contents.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    oError = CannotWrite(path, file.errorString().toStdString());
    return false;
  }
  return true;
}

bool ZEMCliOutput::WriteStandardOutput(const std::string& text, std::string& oError) {
  // What was printed before comes first.
  std::fflush(stdout);
  std::string why;
  if (WriteAll(STDOUT_FILENO, text, why)) return true;
  oError = "cannot write to standard output (" + why + ")";
  return false;
}

bool ZEMCliOutput::CanReplace(const std::string& path, std::string& oError) {
  if (!IsSpecial(path)) return true;
  oError = path + ": not a regular file; a repository is written to a file of its own";
  return false;
}

int ZEMCliOutput::Finish(int status) {
  // Cleared so that a leftover error from earlier calls is not given as the reason. The stream's
  // error flag can also stem from an earlier print, and then the message has no reason.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  const int error = errno;
  std::fprintf(stderr, "selectunder: cannot write to standard output%s%s%s\n", error ? " (" : "",
               error ? std::strerror(error) : "", error ? ")" : "");
  // A failure already being reported keeps its status.
  return status == 0 ? WriteFailed : status;
}

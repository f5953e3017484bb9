#pragma once
// What the command-line tool writes: standard output and the files it is told to write. A
// write that fails (a full disk, a device such as /dev/full, a closed pipe) fails the run
// with a message and exit status 1, instead of the output being lost without a word.
#include <string>

class ZEMCliOutput {
 public:
  // The exit status when the output cannot be written.
  static constexpr int WriteFailed = 1;

  // Writes `text` as the whole content of `path`. A regular file (or a new one) is replaced
  // at once, so a failed write leaves the old one; an existing file that is not a regular one
  // (a device, a pipe) is written in place, never replaced. False with a message naming the
  // file and the reason.
  static bool WriteFile(const std::string& path, const std::string& text, std::string& oError);
  // Writes `text` to standard output, past its buffer; false with a message naming the reason.
  static bool WriteStandardOutput(const std::string& text, std::string& oError);
  // True when `path` is missing or a regular file (symbolic links followed); else false with
  // a message: a repository is built beside its path and moved onto it, which a device or a
  // pipe must not undergo.
  static bool CanReplace(const std::string& path, std::string& oError);

  // Flushes standard output; when anything written to it was lost, prints why to standard
  // error and gives WriteFailed in place of a 0 status. Any other status is kept.
  static int Finish(int status);
};

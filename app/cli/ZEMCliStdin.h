#pragma once
// A structure given as `-`: standard input copied into a temporary file that lives as long
// as the object, so that every reader opens it as it opens a file. The format is found by
// content as for a file (a repository, STEP, JSON); anything else is read as CSV, since
// there is no name to go by. Messages name it "standard input", not the temporary file; the
// structure's document is called "stdin" with the suffix of its format.
#include <QTemporaryDir>
#include <memory>
#include <string>

class ZEMCliStdin {
 public:
  // The name a structure file has on the command line when it is standard input.
  static constexpr const char* Name = "-";

  // Copies standard input; false with a message when it is a terminal or cannot be read or
  // stored.
  bool Read(std::string& oError);
  // The temporary file holding what was read.
  std::string GetPath() const;
  // A structure named on the command line: when it is `-`, reads standard input and names
  // the temporary file instead. False with Read's message.
  bool Resolve(std::string& ioStructure, std::string& oError);

 private:
  std::unique_ptr<QTemporaryDir> _pDir;
  std::string _Path;
};

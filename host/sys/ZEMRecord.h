#pragma once
// The session recorder. While it captures, the automation driver writes every user action it
// plays (tree expansions and picks by label path, widget actions by widget name, answers to
// message windows and the calendar) and the host writes its software record levels, one line
// each, to a text file; a replay reads the file back line by line and the driver plays each
// action again, so the session ends in the same state. The format is in docs/recorder.md.
//
// A damaged line (unknown verb, wrong arguments, broken quoting, a number out of range, a
// spelling other than the one the recorder writes) or a record that ends without its end
// line stops the replay there with a message naming the file and the line; nothing after it
// is played.
//
// The host has at most one main recorder (GetMain). A front-end or a test installs it with
// SetMain and removes it with SetMain(nullptr).
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMBaseUnknown.h"

class ZEMRecord : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMRecord)
 public:
  // One argument of a line: a quoted text, a whole number (an int of the host) or a label
  // path. A number read in hexadecimal is written back in hexadecimal.
  struct Arg {
    enum Kind { Text, Number, Path };
    Kind kind = Text;
    ZEMUnicodeString text;
    long long number = 0;
    bool hex = false;
    std::vector<ZEMUnicodeString> path;

    static Arg MakeText(const ZEMUnicodeString& t);
    static Arg MakeNumber(long long n, bool hex = false);
    static Arg MakePath(const std::vector<ZEMUnicodeString>& labels);
  };
  // One line: its verb, its arguments and, when read, its line number in the file.
  struct Entry {
    std::string verb;
    std::vector<Arg> args;
    int line = 0;
  };
  enum Step { GotEntry, Ended, Failed };

  // The main recorder (borrowed), or null when the host has none.
  static ZEMRecord* GetMain();
  // Installs the main recorder; the host holds a reference on it (counted). Null removes it.
  static void SetMain(ZEMRecord* record);

  // A new recorder (one reference for the caller) that writes to `path`, or null and a
  // message in oError.
  static ZEMRecord* StartCapture(const char* path, ZEMUnicodeString& oError);
  // A new recorder that replays `path`, or null and a message when it cannot be opened or its
  // first line is not a record's header.
  static ZEMRecord* StartReplay(const char* path, ZEMUnicodeString& oError);

  int IsCapture() const { return _Capture; }
  int IsReplay() const { return !_Capture; }

  // Capture: writes the level. Replay: nothing (the record's levels are the ones read back).
  HRESULT SetSoftwareRecordLevel(const char* name, int value);
  // The level of that name read so far from the record (or written in this capture) into
  // ioValue; E_FAIL and ioValue unchanged when none is stored.
  HRESULT GetSoftwareRecordLevel(const char* name, int& ioValue) const;

  // Capture: appends one line. E_INVALIDARG for an entry the format does not allow; E_FAIL
  // when the file cannot be written; E_UNEXPECTED while replaying or after Finish.
  HRESULT Write(const Entry& entry);
  // Capture: writes the end line and closes the file (also done when the recorder dies).
  // E_FAIL when the file could not be written, now or at an earlier line (a stream error
  // stays).
  HRESULT Finish();

  // Replay: the next action. Level lines are taken in on the way. After the end line: Ended;
  // on a damaged line: Failed, with GetError naming the line. Both are final.
  Step ReadNext(Entry& oEntry);
  // Replay: stops the replay because line `line` could not be played.
  void Fail(int line, const ZEMUnicodeString& why);
  const ZEMUnicodeString& GetError() const { return _Error; }
  int GetErrorLine() const { return _ErrorLine; }

  // The text of one line (without its newline), and back. Parse gives false and a reason for
  // a line the format does not allow; a line it reads, Format writes back byte for byte, and
  // what Format writes (of an entry Write takes), Parse reads.
  static std::string Format(const Entry& entry);
  static bool Parse(const std::string& line, Entry& oEntry, std::string& oWhy);

  static constexpr const char* Header = "SelectUnder session record 1";

 protected:
  ~ZEMRecord() override;

 private:
  ZEMRecord(bool capture, const std::string& path);
  // Whether the verb, its arguments and their values make a line the format allows.
  static bool Check(const Entry& entry, std::string& oWhy);
  static bool CheckValues(const Entry& entry, std::string& oWhy);

  int _Capture;
  std::string _Path;
  std::ofstream _Out;
  std::ifstream _In;
  int _Line = 0;
  bool _Done = false;
  std::map<std::string, int> _Levels;
  ZEMUnicodeString _Error;
  int _ErrorLine = 0;
};

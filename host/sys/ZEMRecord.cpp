/*
 * Writes a session as a text file of action lines and reads such a file back for replay. A capture
 * goes from StartCapture, which writes the header, through Write for each entry to Finish, which
 * adds the end line; a replay goes from StartReplay, which checks the header, through repeated
 * ReadNext calls. Both directions pass each entry through Check and its verb table, and the Lexer
 * accepts the spelling that Format produces. _Done closes either mode, and in a replay a nonzero
 * _ErrorLine tells a failure from a regular end.
 */
#include "host/sys/ZEMRecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/sys/ZEMTextEscape.h"

ZEM_IMPLEMENT_INTERFACE(ZEMRecord)

namespace {

ZEMVar<ZEMRecord>& Main() {
  static ZEMVar<ZEMRecord> main;
  return main;
}

// The verbs and their arguments: T a text, N a number, P a label path, P+ one path or more.
struct Verb {
  const char* name;
  const char* args;
};
// Check refuses a verb that is not listed here, both when writing and when reading. CheckValues
// finds its numbers by position, so a change to the arguments of "check" or "date" must be matched
// in its range table.
constexpr Verb kVerbs[] = {
    {"level", "TN"},     {"start", "T"},    {"expand", "P"},      {"collapse", "P"},
    {"pick", "P+"},      {"select", "TN"},  {"selecttext", "TT"}, {"type", "TT"},
    {"return", "T"},     {"click", "T"},    {"check", "TN"},      {"release", "T"},
    {"dropdown", "T"},   {"button", "TN"},  {"close", "T"},       {"escape", "T"},
    {"answer", "T"},     {"date", "NNN"},   {"calendar", "T"},    {"end", ""},
};

const Verb* FindVerb(const std::string& name) {
  for (const Verb& v : kVerbs)
    if (name == v.name) return &v;
  return nullptr;
}

// A raw line break would split the record line, and Lexer::Quoted refuses a raw tab or carriage
// return, so these must be escaped along with the quote and the backslash.
void Quote(std::string& out, const ZEMUnicodeString& text) {
  out += '"';
  for (char c : text.ToUtf8()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}

// Numbers are the host's ints.
constexpr long long kLowest = std::numeric_limits<int>::min();
constexpr long long kHighest = std::numeric_limits<int>::max();

// The one way a number is written: decimal without a plus or leading zeros, or, for a number
// read as hexadecimal, "0x" and lower-case digits.
std::string FormatNumber(long long n, bool hex) {
  // A negative number is written in decimal even when marked hexadecimal: -5 gives "-5", while 31
  // gives "0x1f".
  if (!hex || n < 0) return std::to_string(n);
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", n);
  return text;
}

// Whether the text survives the trip through the host's strings unchanged (valid UTF-8).
bool SurvivesUnicode(const std::string& bytes) { return ZEMUnicodeString(bytes).ToUtf8() == bytes; }

// Reads the items of a line in the one form the writer gives them: the action word, then each
// argument after exactly one space, nothing before or after. Any other spelling is refused,
// so a line that is read is written back byte for byte.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : _s(s) {}
  bool AtEnd() const { return _i >= _s.size(); }
  char Peek() const { return AtEnd() ? '\0' : _s[_i]; }
  // Stops at the first character that is not a letter, digit or underscore and leaves it to
  // Separator, so "pick[" yields "pick" and then fails for the missing space. Whether the word is
  // a known verb is left to Check.
  bool Word(std::string& out, std::string& why) {
    if (Peek() == ' ' || Peek() == '\t') return Fail(why, "a line starts with its action word, not with a blank");
    std::size_t start = _i;
    while (_i < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_')) ++_i;
    out = _s.substr(start, _i - start);
    if (out.empty()) return Fail(why, "a line must start with an action word");
    return true;
  }
  // The one space before the next item.
  bool Separator(std::string& why, const char* items) {
    if (Peek() == ' ' && _i + 1 < _s.size() && _s[_i + 1] != ' ' && _s[_i + 1] != '\t') {
      ++_i;
      return true;
    }
    // The line is refused in either case; this only picks the message. If nothing but blanks
    // remains, the fault is a trailing blank, otherwise it is the spacing between two items.
    if (_s.find_first_not_of(" \t", _i) == std::string::npos)
      return Fail(why, "a line ends with its last item, not with a blank");
    why = std::string("the ") + items + " are separated by one space";
    return false;
  }
  // Starts on the opening quote and, on success, leaves the position just past the closing one.
  // The output is set only then, after the whole decoded text has passed the UTF-8 test.
  bool Quoted(ZEMUnicodeString& out, std::string& why) {
    if (Peek() != '"') return Fail(why, "a quoted text was expected");
    std::string text;
    for (++_i; _i < _s.size(); ++_i) {
      char c = _s[_i];
      if (c == '"') {
        ++_i;
        if (!SurvivesUnicode(text)) return Fail(why, "a quoted text is not valid UTF-8");
        out = ZEMUnicodeString(text);
        return true;
      }
      if (c == '\\') {
        // A backslash as the last character has nothing to escape, so the text counts as not
        // closed.
        if (++_i >= _s.size()) break;
        const int decoded = ZEMDecodeSimpleEscape(_s[_i]);
        if (decoded < 0) return Fail(why, "unknown escape in a quoted text");
        text += static_cast<char>(decoded);
      } else if (c == '\t') {
        return Fail(why, "a tab in a quoted text is written \\t");
      } else if (c == '\r') {
        return Fail(why, "a carriage return in a quoted text is written \\r");
      } else {
        text += c;
      }
    }
    return Fail(why, "a quoted text is not closed");
  }
  // Takes everything up to the next blank as one token, so stray characters stuck to a number, as
  // in "12]", make it fail instead of being left over.
  bool Number(long long& out, bool& hex, std::string& why) {
    const std::size_t start = _i;
    while (_i < _s.size() && _s[_i] != ' ' && _s[_i] != '\t') ++_i;
    const std::string token = _s.substr(start, _i - start);
    const bool negative = !token.empty() && token[0] == '-';
    std::size_t digits = negative ? 1 : 0;
    hex = token.size() > digits + 1 && token[digits] == '0' && (token[digits + 1] == 'x' || token[digits + 1] == 'X');
    if (hex) digits += 2;
    // Catches a lone "-" and a bare "0x", which have no digits after the prefix.
    if (digits >= token.size()) return Fail(why, "a number was expected");
    // Accumulated with a cap, so that no spelling can wrap around into range.
    unsigned long long value = 0;
    for (std::size_t k = digits; k < token.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(token[k]);
      if (hex ? !std::isxdigit(c) : !std::isdigit(c)) return Fail(why, "a number was expected");
      const unsigned digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
      // The cap of 2^40 lies far beyond the int range, and sixteen times it still fits in 64 bits.
      // A run of twenty nines therefore stays at the cap and is reported as out of range below.
      value = std::min(value * (hex ? 16 : 10) + digit, 1ULL << 40);
    }
    const long long n = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    if (n < kLowest || n > kHighest) {
      why = "the number " + token + " is out of range: a number is from " + std::to_string(kLowest) + " to " +
            std::to_string(kHighest);
      return false;
    }
    // Writing the value again and comparing catches the other spellings: "007" must be "7", "-0"
    // must be "0", "0X1F" must be "0x1f" and "-0x5" must be "-5".
    const std::string written = FormatNumber(n, hex);
    if (token != written) {
      why = "the number " + token + " is written " + written;
      return false;
    }
    out = n;
    return true;
  }
  // Reads from '[' to just past ']'. The text ["File" "Open"] gives two labels; an empty label ""
  // is accepted, an empty list is not.
  bool Path(std::vector<ZEMUnicodeString>& out, std::string& why) {
    if (Peek() != '[') return Fail(why, "a label path [\"...\" ...] was expected");
    ++_i;
    out.clear();
    if (Peek() == ']') return Fail(why, "a label path is empty");
    for (;;) {
      if (Peek() != '"') {
        if (AtEnd()) return Fail(why, "a label path is not closed with ']'");
        return Fail(why, "the labels of a path are quoted texts, separated by one space");
      }
      ZEMUnicodeString label;
      if (!Quoted(label, why)) return false;
      out.push_back(label);
      if (Peek() == ']') break;
      if (AtEnd()) return Fail(why, "a label path is not closed with ']'");
      // The space must be followed directly by a quote, which also refuses a blank before the
      // closing bracket.
      if (Peek() != ' ' || _i + 1 >= _s.size() || _s[_i + 1] != '"')
        return Fail(why, "the labels of a path are quoted texts, separated by one space");
      ++_i;
    }
    ++_i;
    return true;
  }

 private:
  static bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
  }
  // Borrowed: the line must outlive the Lexer, so do not construct one from a temporary string.
  const std::string& _s;
  std::size_t _i = 0;
};

ZEMUnicodeString Message(const std::string& path, int line, const std::string& why) {
  return ZEMUnicodeString("Session record " + path + ", line " + std::to_string(line) + ": " + why);
}

}  // namespace

ZEMRecord::Arg ZEMRecord::Arg::MakeText(const ZEMUnicodeString& t) {
  Arg a;
  a.kind = Text;
  a.text = t;
  return a;
}

ZEMRecord::Arg ZEMRecord::Arg::MakeNumber(long long n, bool hex) {
  Arg a;
  a.kind = Number;
  a.number = n;
  a.hex = hex;
  return a;
}

ZEMRecord::Arg ZEMRecord::Arg::MakePath(const std::vector<ZEMUnicodeString>& labels) {
  Arg a;
  a.kind = Path;
  a.path = labels;
  return a;
}

ZEMRecord* ZEMRecord::GetMain() { return Main().get(); }

void ZEMRecord::SetMain(ZEMRecord* record) { Main() = record; }

ZEMRecord::ZEMRecord(bool capture, const std::string& path) : _Capture(capture ? 1 : 0), _Path(path) {}

// A capture that is released without a call to Finish still gets its end line; without that line a
// replay would report it as truncated.
ZEMRecord::~ZEMRecord() { Finish(); }

ZEMRecord* ZEMRecord::StartCapture(const char* path, ZEMUnicodeString& oError) {
  const std::string p = path ? path : "";
  auto r = ZEMVar<ZEMRecord>::Adopt(new ZEMRecord(true, p));
  if (!r) {
    oError = "Not enough memory to start a session record";
    return nullptr;
  }
  r->_Out.open(p, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!r->_Out) {
    oError = ZEMUnicodeString("Cannot write the session record " + p);
    // Marks the record as finished so that the destructor, which runs on this return, does not try
    // to write an end line.
    r->_Done = true;
    return nullptr;
  }
  r->_Out << Header << '\n' << std::flush;
  if (!r->_Out) {
    oError = ZEMUnicodeString("Cannot write the session record " + p);
    r->_Done = true;
    return nullptr;
  }
  return r.Detach();
}

ZEMRecord* ZEMRecord::StartReplay(const char* path, ZEMUnicodeString& oError) {
  const std::string p = path ? path : "";
  auto r = ZEMVar<ZEMRecord>::Adopt(new ZEMRecord(false, p));
  if (!r) {
    oError = "Not enough memory to replay a session record";
    return nullptr;
  }
  r->_In.open(p, std::ios::in | std::ios::binary);
  if (!r->_In) {
    oError = ZEMUnicodeString("Cannot read the session record " + p);
    return nullptr;
  }
  std::string first;
  std::getline(r->_In, first);
  // The file is opened in binary mode, so a record saved with CRLF line ends keeps the '\r', which
  // would make the header comparison fail.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first != Header) {
    oError = Message(p, 1, "this is not a session record (its first line must be \"" +
                               std::string(Header) + "\")");
    return nullptr;
  }
  r->_Line = 1;
  return r.Detach();
}

HRESULT ZEMRecord::SetSoftwareRecordLevel(const char* name, int value) {
  if (!name || !*name) return E_INVALIDARG;
  // During a replay the levels come from the record's own lines, so the caller's value is ignored
  // rather than overriding them.
  if (!_Capture) return S_FALSE;
  Entry e{"level", {Arg::MakeText(name), Arg::MakeNumber(value)}, 0};
  HRESULT rc = Write(e);
  // Remembered only once the line is in the file, so GetSoftwareRecordLevel does not report a
  // level that the record lacks.
  if (SUCCEEDED(rc)) _Levels[name] = value;
  return rc;
}

// Leaves ioValue untouched when the level is unknown, so a caller can preset a default. In a
// replay, only levels on lines that ReadNext has already passed are known.
HRESULT ZEMRecord::GetSoftwareRecordLevel(const char* name, int& ioValue) const {
  auto it = _Levels.find(name ? name : "");
  if (it == _Levels.end()) return E_FAIL;
  ioValue = it->second;
  return S_OK;
}

// Tests the verb, then the number of arguments, then the kind and content of each one. The order
// matters: each later test, CheckValues included, indexes arguments relying on the earlier ones.
bool ZEMRecord::Check(const Entry& entry, std::string& oWhy) {
  const Verb* verb = FindVerb(entry.verb);
  if (!verb) {
    oWhy = "unknown action \"" + entry.verb + "\"";
    return false;
  }
  const std::string kinds = verb->args;
  const bool repeat = !kinds.empty() && kinds.back() == '+';
  // For "P+" this leaves "P" with repeat set, so "pick" takes one path or more; for "TN" nothing
  // is cut and exactly two arguments are needed.
  const std::string fixed = repeat ? kinds.substr(0, kinds.size() - 1) : kinds;
  const std::size_t n = entry.args.size();
  if (repeat ? n < fixed.size() : n != fixed.size()) {
    oWhy = "\"" + entry.verb + "\" takes " + std::to_string(fixed.size()) +
           (repeat ? " argument(s) or more" : " argument(s)") + ", not " + std::to_string(n);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Arguments past the end of the list repeat its last kind: three paths for "pick" all use
    // index 0. With an empty list, as for "end", the count test above has left no arguments, so
    // size() - 1 is not evaluated.
    const char want = fixed[std::min(i, fixed.size() - 1)];
    const Arg::Kind kind = want == 'T' ? Arg::Text : want == 'N' ? Arg::Number : Arg::Path;
    if (entry.args[i].kind != kind) {
      oWhy = "argument " + std::to_string(i + 1) + " of \"" + entry.verb + "\" must be " +
             (kind == Arg::Text ? "a quoted text" : kind == Arg::Number ? "a number" : "a label path");
      return false;
    }
    const Arg& a = entry.args[i];
    if (kind == Arg::Path && a.path.empty()) {
      oWhy = "a label path is empty";
      return false;
    }
    // Numbers from a file have passed this range test in the Lexer, but an entry handed to Write
    // has not, and its field is a long long.
    if (kind == Arg::Number && (a.number < kLowest || a.number > kHighest)) {
      oWhy = "the number " + std::to_string(a.number) + " is out of range: a number is from " +
             std::to_string(kLowest) + " to " + std::to_string(kHighest);
      return false;
    }
    // A text that does not survive the trip through UTF-8 (a lone surrogate) would not read
    // back the same.
    const auto survives = [](const ZEMUnicodeString& t) { return ZEMUnicodeString(t.ToUtf8()) == t; };
    if ((kind == Arg::Text && !survives(a.text)) ||
        (kind == Arg::Path && !std::all_of(a.path.begin(), a.path.end(), survives))) {
      oWhy = "argument " + std::to_string(i + 1) + " of \"" + entry.verb + "\" is not valid Unicode";
      return false;
    }
  }
  return CheckValues(entry, oWhy);
}

// Call only from Check, after the count and kinds are known to be right: the arguments are indexed
// here without any test.
bool ZEMRecord::CheckValues(const Entry& entry, std::string& oWhy) {
  struct Range {
    const char* verb;
    std::size_t arg;
    const char* what;
    long long low, high;
  };
  static const Range kRanges[] = {
      {"check", 1, "the state of \"check\"", 0, 1},
      {"date", 0, "the year of \"date\"", 1, 9999},
      {"date", 1, "the month of \"date\"", 1, 12},
      {"date", 2, "the day of \"date\"", 1, 31},
  };
  for (const Range& r : kRanges) {
    if (entry.verb != r.verb) continue;
    const long long n = entry.args[r.arg].number;
    if (n < r.low || n > r.high) {
      oWhy = std::string(r.what) + " is from " + std::to_string(r.low) + " to " + std::to_string(r.high) + ", not " +
             std::to_string(n);
      return false;
    }
  }
  return true;
}

// Does no checking and adds no line end; Write does both. A text "Tree" and the number 3 under
// "select" give: select "Tree" 3
std::string ZEMRecord::Format(const Entry& entry) {
  std::string out = entry.verb;
  for (const Arg& a : entry.args) {
    out += ' ';
    if (a.kind == Arg::Text) {
      Quote(out, a.text);
    } else if (a.kind == Arg::Number) {
      out += FormatNumber(a.number, a.hex);
    } else {
      out += '[';
      for (std::size_t i = 0; i < a.path.size(); ++i) {
        if (i) out += ' ';
        Quote(out, a.path[i]);
      }
      out += ']';
    }
  }
  return out;
}

// The first character of each item decides its kind. Anything other than a quote or '[' is read as
// a number, so an unquoted word is refused with "a number was expected".
bool ZEMRecord::Parse(const std::string& line, Entry& oEntry, std::string& oWhy) {
  Lexer lex(line);
  Entry e;
  if (!lex.Word(e.verb, oWhy)) return false;
  while (!lex.AtEnd()) {
    if (!lex.Separator(oWhy, "items of a line")) return false;
    Arg a;
    const char c = lex.Peek();
    bool ok;
    if (c == '"') {
      a.kind = Arg::Text;
      ok = lex.Quoted(a.text, oWhy);
    } else if (c == '[') {
      a.kind = Arg::Path;
      ok = lex.Path(a.path, oWhy);
    } else {
      a.kind = Arg::Number;
      ok = lex.Number(a.number, a.hex, oWhy);
    }
    if (!ok) return false;
    e.args.push_back(std::move(a));
  }
  if (!Check(e, oWhy)) return false;
  // The caller sets the line number before the call; it is carried over here because the
  // assignment replaces the whole entry. On failure oEntry stays as it was.
  e.line = oEntry.line;
  oEntry = std::move(e);
  return true;
}

HRESULT ZEMRecord::Write(const Entry& entry) {
  if (!_Capture || _Done) return E_UNEXPECTED;
  std::string why;
  // Only Finish writes the end line: a replay stops at the first one, so entries after it would be
  // lost.
  if (entry.verb == "end" || !Check(entry, why)) return E_INVALIDARG;
  // Flushed line by line, so the steps before a crash of the host are already out of the stream's
  // buffer.
  _Out << Format(entry) << '\n' << std::flush;
  return _Out ? S_OK : E_FAIL;
}

HRESULT ZEMRecord::Finish() {
  if (!_Capture || _Done) return S_FALSE;
  // Set before writing, so a second call, such as the destructor's after an explicit Finish,
  // returns S_FALSE and adds no second end line.
  _Done = true;
  _Out << "end\n" << std::flush;
  const bool ok = static_cast<bool>(_Out);
  _Out.close();
  return ok ? S_OK : E_FAIL;
}

ZEMRecord::Step ZEMRecord::ReadNext(Entry& oEntry) {
  if (_Capture) return Failed;
  // Calls after the last step repeat its result. Line numbers start at 1, so an _ErrorLine of 0
  // means that the record ended properly.
  if (_Done) return _ErrorLine ? Failed : Ended;
  std::string text;
  while (std::getline(_In, text)) {
    ++_Line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t first = text.find_first_not_of(" \t");
    // Blank lines and comments may be indented, but an action may not: Parse gets the line
    // untrimmed and refuses a leading blank.
    if (first == std::string::npos || text[first] == '#') continue;
    Entry e;
    e.line = _Line;
    std::string why;
    if (!Parse(text, e, why)) {
      Fail(_Line, ZEMUnicodeString(why));
      return Failed;
    }
    if (e.verb == "end") {
      _Done = true;
      return Ended;
    }
    if (e.verb == "level") {
      // Levels are absorbed here and not returned as entries. Check has confirmed a text and a
      // number within the int range, so neither the indexing nor the cast can go wrong.
      _Levels[e.args[0].text.ToUtf8()] = static_cast<int>(e.args[1].number);
      continue;
    }
    oEntry = std::move(e);
    return GotEntry;
  }
  Fail(_Line + 1, "the record ends without its end line: it is truncated");
  return Failed;
}

void ZEMRecord::Fail(int line, const ZEMUnicodeString& why) {
  // The first error is kept; a later one does not replace its line or message.
  if (_Done && _ErrorLine) return;
  _Done = true;
  _ErrorLine = line;
  _Error = Message(_Path, line, why.ToUtf8());
}

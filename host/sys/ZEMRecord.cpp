#include "host/sys/ZEMRecord.h"

#include <cctype>
#include <cstring>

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

// Reads the lexical items of a line, in order.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : _s(s) {}
  void SkipBlanks() {
    while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t')) ++_i;
  }
  bool AtEnd() {
    SkipBlanks();
    return _i >= _s.size();
  }
  char Peek() { return AtEnd() ? '\0' : _s[_i]; }
  bool Word(std::string& out) {
    SkipBlanks();
    std::size_t start = _i;
    while (_i < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_')) ++_i;
    out = _s.substr(start, _i - start);
    return !out.empty();
  }
  bool Quoted(ZEMUnicodeString& out, std::string& why) {
    SkipBlanks();
    if (_i >= _s.size() || _s[_i] != '"') return Fail(why, "a quoted text was expected");
    std::string text;
    for (++_i; _i < _s.size(); ++_i) {
      char c = _s[_i];
      if (c == '"') {
        ++_i;
        out = ZEMUnicodeString(text);
        return true;
      }
      if (c == '\\') {
        if (++_i >= _s.size()) break;
        const int decoded = ZEMDecodeSimpleEscape(_s[_i]);
        if (decoded < 0) return Fail(why, "unknown escape in a quoted text");
        text += static_cast<char>(decoded);
      } else {
        text += c;
      }
    }
    return Fail(why, "a quoted text is not closed");
  }
  bool Number(long long& out, std::string& why) {
    SkipBlanks();
    std::size_t start = _i;
    if (_i < _s.size() && _s[_i] == '-') ++_i;
    int base = 10;
    if (_i + 1 < _s.size() && _s[_i] == '0' && (_s[_i + 1] == 'x' || _s[_i + 1] == 'X')) {
      base = 16;
      _i += 2;
    }
    std::size_t digits = _i;
    while (_i < _s.size() && std::isxdigit(static_cast<unsigned char>(_s[_i])) &&
           (base == 16 || std::isdigit(static_cast<unsigned char>(_s[_i]))))
      ++_i;
    if (_i == digits || _i - digits > 15) return Fail(why, "a number was expected");
    if (_i < _s.size() && _s[_i] != ' ' && _s[_i] != '\t') return Fail(why, "a number was expected");
    out = std::stoll(_s.substr(digits, _i - digits), nullptr, base);
    if (_s[start] == '-') out = -out;
    return true;
  }
  bool Path(std::vector<ZEMUnicodeString>& out, std::string& why) {
    SkipBlanks();
    if (_i >= _s.size() || _s[_i] != '[') return Fail(why, "a label path [\"...\" ...] was expected");
    ++_i;
    out.clear();
    while (Peek() == '"') {
      ZEMUnicodeString label;
      if (!Quoted(label, why)) return false;
      out.push_back(label);
    }
    if (Peek() != ']') return Fail(why, "a label path is not closed with ']'");
    ++_i;
    if (out.empty()) return Fail(why, "a label path is empty");
    return true;
  }

 private:
  static bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
  }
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

ZEMRecord::Arg ZEMRecord::Arg::MakeNumber(long long n) {
  Arg a;
  a.kind = Number;
  a.number = n;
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
  if (!_Capture) return S_FALSE;
  Entry e{"level", {Arg::MakeText(name), Arg::MakeNumber(value)}, 0};
  HRESULT rc = Write(e);
  if (SUCCEEDED(rc)) _Levels[name] = value;
  return rc;
}

HRESULT ZEMRecord::GetSoftwareRecordLevel(const char* name, int& ioValue) const {
  auto it = _Levels.find(name ? name : "");
  if (it == _Levels.end()) return E_FAIL;
  ioValue = it->second;
  return S_OK;
}

bool ZEMRecord::Check(const Entry& entry, std::string& oWhy) {
  const Verb* verb = FindVerb(entry.verb);
  if (!verb) {
    oWhy = "unknown action \"" + entry.verb + "\"";
    return false;
  }
  const std::string kinds = verb->args;
  const bool repeat = !kinds.empty() && kinds.back() == '+';
  const std::string fixed = repeat ? kinds.substr(0, kinds.size() - 1) : kinds;
  const std::size_t n = entry.args.size();
  if (repeat ? n < fixed.size() : n != fixed.size()) {
    oWhy = "\"" + entry.verb + "\" takes " + std::to_string(fixed.size()) +
           (repeat ? " argument(s) or more" : " argument(s)") + ", not " + std::to_string(n);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const char want = fixed[std::min(i, fixed.size() - 1)];
    const Arg::Kind kind = want == 'T' ? Arg::Text : want == 'N' ? Arg::Number : Arg::Path;
    if (entry.args[i].kind != kind) {
      oWhy = "argument " + std::to_string(i + 1) + " of \"" + entry.verb + "\" must be " +
             (kind == Arg::Text ? "a quoted text" : kind == Arg::Number ? "a number" : "a label path");
      return false;
    }
    if (kind == Arg::Path && entry.args[i].path.empty()) {
      oWhy = "a label path is empty";
      return false;
    }
  }
  return true;
}

std::string ZEMRecord::Format(const Entry& entry) {
  std::string out = entry.verb;
  for (const Arg& a : entry.args) {
    out += ' ';
    if (a.kind == Arg::Text) {
      Quote(out, a.text);
    } else if (a.kind == Arg::Number) {
      out += std::to_string(a.number);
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

bool ZEMRecord::Parse(const std::string& line, Entry& oEntry, std::string& oWhy) {
  Lexer lex(line);
  Entry e;
  if (!lex.Word(e.verb)) {
    oWhy = "a line must start with an action word";
    return false;
  }
  while (!lex.AtEnd()) {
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
      ok = lex.Number(a.number, oWhy);
    }
    if (!ok) return false;
    e.args.push_back(std::move(a));
  }
  if (!Check(e, oWhy)) return false;
  e.line = oEntry.line;
  oEntry = std::move(e);
  return true;
}

HRESULT ZEMRecord::Write(const Entry& entry) {
  if (!_Capture || _Done) return E_UNEXPECTED;
  std::string why;
  if (entry.verb == "end" || !Check(entry, why)) return E_INVALIDARG;
  _Out << Format(entry) << '\n' << std::flush;
  return _Out ? S_OK : E_FAIL;
}

HRESULT ZEMRecord::Finish() {
  if (!_Capture || _Done) return S_FALSE;
  _Done = true;
  _Out << "end\n" << std::flush;
  const bool ok = static_cast<bool>(_Out);
  _Out.close();
  return ok ? S_OK : E_FAIL;
}

ZEMRecord::Step ZEMRecord::ReadNext(Entry& oEntry) {
  if (_Capture) return Failed;
  if (_Done) return _ErrorLine ? Failed : Ended;
  std::string text;
  while (std::getline(_In, text)) {
    ++_Line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t first = text.find_first_not_of(" \t");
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
  if (_Done && _ErrorLine) return;
  _Done = true;
  _ErrorLine = line;
  _Error = Message(_Path, line, why.ToUtf8());
}

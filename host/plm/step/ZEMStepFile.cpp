/*
 * Works in two stages over one text. ScanText walks the sections with a lexer, checks the syntax
 * and leaves a Record for each data instance; Read later puts a second lexer at a record's offset
 * and builds the values. The helpers are split the same way: Expect, ExpectKeyword and SkipList
 * throw a ScanError, which ScanText turns into a message, while ReadList and ReadValue just return
 * false. The records must be sorted before ResolveReferences runs, because it looks instances up
 * through Find. Type names are kept as views, so the text and _KeptNames must outlive the tables.
 */
#include "host/plm/step/ZEMStepFile.h"

#include <algorithm>

#include "host/plm/step/ZEMStepLexer.h"
#include "host/sys/ZEMProgress.h"

namespace {

// Shared by SkipList and ReadList, which both count an instance's own parameter list as level 1
// and refuse level 101. The two counts must stay equal, or the scan would accept instances that
// Read then fails on. It also bounds the recursion of ReadList, ReadValue and Resolve.
constexpr int kMaxNesting = 100;
// Sets both the length of the progress bar and the distance between two steps, so changing it
// keeps the two in line. It also sets how often a cancel request is looked at.
constexpr std::size_t kProgressBytes = 1 << 20;

using Lexer = ZEMStepLexer;
using Token = ZEMStepLexer::Token;

// Thrown by the scanning helpers and caught at the end of ScanText. It carries an offset, not a
// line, because finding the line means counting through the text, which is then done just once, in
// Message.
struct ScanError {
  std::size_t Offset;
  std::string Problem;
};

// Supplies the "found ..." half of the syntax messages. With no default case, a compiler can warn
// when a token kind is added without a text; the return after the switch covers a value that no
// case matches.
const char* Describe(Lexer::TokenKind kind) {
  switch (kind) {
    case Lexer::Tok_End:
      return "the end of the file";
    case Lexer::Tok_Keyword:
      return "a name";
    case Lexer::Tok_Reference:
      return "an entity reference";
    case Lexer::Tok_Integer:
      return "an integer";
    case Lexer::Tok_Real:
      return "a real number";
    case Lexer::Tok_String:
      return "a string";
    case Lexer::Tok_Enum:
      return "an enumeration value";
    case Lexer::Tok_Binary:
      return "a binary value";
    case Lexer::Tok_Omitted:
      return "'$'";
    case Lexer::Tok_Derived:
      return "'*'";
    case Lexer::Tok_Open:
      return "'('";
    case Lexer::Tok_Close:
      return "')'";
    case Lexer::Tok_Comma:
      return "','";
    case Lexer::Tok_Semicolon:
      return "';'";
    case Lexer::Tok_Equals:
      return "'='";
    case Lexer::Tok_Error:
      return "a bad token";
    case Lexer::Tok_Resource:
      return "a resource '<...>'";
    case Lexer::Tok_Value:
      return "a value instance name";
    case Lexer::Tok_Constant:
      return "a constant's name";
    case Lexer::Tok_OpenBrace:
      return "'{'";
    case Lexer::Tok_CloseBrace:
      return "'}'";
    case Lexer::Tok_Colon:
      return "':'";
  }
  return "a token";
}

[[noreturn]] void Throw(const Token& t, const std::string& problem) {
  throw ScanError{t.Offset, problem};
}

// Reads one token and insists on its kind. The lexer's own problem is reported first, since a bad
// token says more than a mismatch, then the end of the text, then the mismatch. With `what` as
// "';'" and a comma in the text, the message is "';' expected, found ','".
Token Expect(Lexer& lexer, Lexer::TokenKind kind, const char* what) {
  Token t = lexer.Next();
  if (t.Kind == Lexer::Tok_Error) Throw(t, lexer.GetProblem());
  if (t.Kind != kind) {
    if (t.Kind == Lexer::Tok_End)
      Throw(t, std::string("the file ends where ") + what + " was expected (truncated file?)");
    Throw(t, std::string(what) + " expected, found " + Describe(t.Kind));
  }
  return t;
}

// The comparison is exact, case included: "Header" is a name to the lexer but does not pass for
// "HEADER".
void ExpectKeyword(Lexer& lexer, std::string_view keyword) {
  std::string what = "'" + std::string(keyword) + "'";
  Token t = Expect(lexer, Lexer::Tok_Keyword, what.c_str());
  if (t.Text != keyword) Throw(t, what + " expected, found '" + std::string(t.Text) + "'");
}

// Checks a parameter list whose '(' was just read, through its ')'. Strings found at the top
// level and one level down go to `strings` when given (for the header's schema names).
void SkipList(Lexer& lexer, std::vector<std::string>* strings = nullptr) {
  int depth = 1;
  // The two flags say what may come next. A '(' sets both, so "()" passes; a ',' sets expectValue
  // and clears allowClose, so "(1,)" fails at its ')'. After a value expectValue is false and just
  // ',' or ')' is accepted. allowClose matters only while a value is expected, which is why
  // nothing resets it after a value.
  bool expectValue = true, allowClose = true;
  for (;;) {
    Token t = lexer.Next();
    if (t.Kind == Lexer::Tok_Error) Throw(t, lexer.GetProblem());
    if (t.Kind == Lexer::Tok_End)
      Throw(t, "the file ends inside an entity's parameters (truncated file?)");
    if (expectValue) {
      switch (t.Kind) {
        case Lexer::Tok_Close:
          if (!allowClose) Throw(t, "a value expected after ','");
          if (--depth == 0) return;
          // The inner list that just closed is itself a value of the list around it, so a ',' or
          // ')' has to follow.
          expectValue = false;
          break;
        case Lexer::Tok_Open:
          if (++depth > kMaxNesting) Throw(t, "lists nested too deeply");
          allowClose = true;
          break;
        // A typed value such as NAME(1.5). Its '(' is read here and counts as a level, and its
        // contents then go through the same loop as a nested list's.
        case Lexer::Tok_Keyword: {
          Token open = lexer.Next();
          if (open.Kind != Lexer::Tok_Open)
            Throw(open, "'(' expected after the type name '" + std::string(t.Text) + "'");
          if (++depth > kMaxNesting) Throw(t, "lists nested too deeply");
          allowClose = true;
          break;
        }
        case Lexer::Tok_String:
          // In FILE_SCHEMA(('A','B')) the names stand at depth 2: the outer '(' is level 1 and the
          // list is level 2. The text is stored as written between the quotes, with its escapes
          // not decoded.
          if (strings && depth <= 2) strings->emplace_back(t.Text);
          expectValue = false;
          break;
        case Lexer::Tok_Reference:
        case Lexer::Tok_Value:
        case Lexer::Tok_Constant:
        case Lexer::Tok_Integer:
        case Lexer::Tok_Real:
        case Lexer::Tok_Enum:
        case Lexer::Tok_Binary:
        case Lexer::Tok_Omitted:
        case Lexer::Tok_Derived:
          expectValue = false;
          break;
        default:
          Throw(t, std::string("a value expected, found ") + Describe(t.Kind));
      }
    } else {
      switch (t.Kind) {
        case Lexer::Tok_Comma:
          expectValue = true;
          allowClose = false;
          break;
        case Lexer::Tok_Close:
          if (--depth == 0) return;
          break;
        case Lexer::Tok_Semicolon:
          Throw(t, "')' missing before ';'");
        default:
          Throw(t, std::string("',' or ')' expected, found ") + Describe(t.Kind));
      }
    }
  }
}

// Declared ahead because ReadList and ReadValue call each other.
bool ReadValue(Lexer& lexer, const Token& first, ZEMStepValue& oValue, int depth);

// Reads values through the ')' that closes the list whose '(' was just read.
bool ReadList(Lexer& lexer, std::vector<ZEMStepValue>& oItems, int depth) {
  // Failures here give no message: the scan has already checked the syntax with SkipList, so the
  // callers need only a yes or no.
  if (depth > kMaxNesting) return false;
  Token t = lexer.Next();
  if (t.Kind == Lexer::Tok_Close) return true;
  for (;;) {
    // Items are appended, so a caller that reuses a vector has to clear it first. The reference
    // from back() stays valid during the call, since nested values go into that item's own Items
    // and not into oItems.
    oItems.emplace_back();
    if (!ReadValue(lexer, t, oItems.back(), depth)) return false;
    t = lexer.Next();
    if (t.Kind == Lexer::Tok_Close) return true;
    if (t.Kind != Lexer::Tok_Comma) return false;
    t = lexer.Next();
  }
}

// Takes the first token from the caller, because ReadList has to read it to tell an empty list
// from a value. Single tokens end here; a list or a typed value goes on reading through its ')'.
// Text is set before the kind is known, so a Typed value carries its type name there.
bool ReadValue(Lexer& lexer, const Token& t, ZEMStepValue& oValue, int depth) {
  oValue.Text = t.Text;
  switch (t.Kind) {
    case Lexer::Tok_Omitted:
      oValue.Type = ZEMStepValue::Omitted;
      return true;
    case Lexer::Tok_Derived:
      oValue.Type = ZEMStepValue::Derived;
      return true;
    case Lexer::Tok_Integer:
      oValue.Type = ZEMStepValue::Integer;
      return true;
    case Lexer::Tok_Real:
      oValue.Type = ZEMStepValue::Real;
      return true;
    case Lexer::Tok_String:
      oValue.Type = ZEMStepValue::String;
      return true;
    case Lexer::Tok_Enum:
      oValue.Type = ZEMStepValue::Enum;
      return true;
    case Lexer::Tok_Binary:
      oValue.Type = ZEMStepValue::Binary;
      return true;
    case Lexer::Tok_Reference:
      oValue.Type = ZEMStepValue::Reference;
      oValue.Ref = t.Number;
      return true;
    // Both kinds become Named, and Text tells them apart from one another by content alone: '@5'
    // gives "5" and '#PI' gives "PI", without the leading sign.
    case Lexer::Tok_Value:
    case Lexer::Tok_Constant:
      oValue.Type = ZEMStepValue::Named;
      return true;
    case Lexer::Tok_Open:
      oValue.Type = ZEMStepValue::List;
      return ReadList(lexer, oValue.Items, depth + 1);
    case Lexer::Tok_Keyword:
      oValue.Type = ZEMStepValue::Typed;
      // ReadList expects the '(' to be consumed already, so it is taken here; a plain list's '('
      // was the token passed in.
      if (lexer.Next().Kind != Lexer::Tok_Open) return false;
      return ReadList(lexer, oValue.Items, depth + 1);
    default:
      return false;
  }
}

}  // namespace

ZEMStepFile::ZEMStepFile() = default;
ZEMStepFile::~ZEMStepFile() = default;

// Maps the file, points _Text at the mapping and scans it. The QFile stays in _pFile because the
// mapping ends with it, and with it every view into _Text.
bool ZEMStepFile::Open(const QString& path, ZEMUnicodeString& oError) {
  _pFile = std::make_unique<QFile>(path);
  _Name = path;
  if (!_pFile->open(QIODevice::ReadOnly)) {
    oError = ZEMUnicodeString(path + ": cannot open: " + _pFile->errorString());
    return false;
  }
  qint64 size = _pFile->size();
  const char* data = "";
  if (size > 0) {
    uchar* mapped = _pFile->map(0, size);
    if (!mapped) {
      oError = ZEMUnicodeString(path + ": cannot map the file: " + _pFile->errorString());
      return false;
    }
    data = reinterpret_cast<const char*>(mapped);
  }
  _Text = std::string_view(data, static_cast<std::size_t>(size));
  return ScanText(oError);
}

// Lets go of a file mapped by an earlier Open, since the new text belongs to the caller. ScanText
// rebuilds the tables, so one object can scan several texts in turn.
bool ZEMStepFile::Scan(std::string_view text, const QString& name, ZEMUnicodeString& oError) {
  _pFile.reset();
  _Text = text;
  _Name = name;
  return ScanText(oError);
}

std::uint32_t ZEMStepFile::Intern(std::string_view name) {
  // A file has a few hundred types at most, and its instances repeat them: a small cache
  // keyed by the name's length and letters spares hashing the whole name each time.
  std::size_t n = name.size();
  // Mixes the length with the first, middle and last letters. For "LINE" that is 4*31 + 76*7 +
  // 78*3 + 69 = 959, and 959 & 255 is slot 191. The mask needs kTypeCache to be a power of two,
  // and the indexing needs a name that is not empty, which holds for the lexer's keywords.
  std::size_t key =
      (n * 31 + static_cast<unsigned char>(name[0]) * 7 +
       static_cast<unsigned char>(name[n / 2]) * 3 + static_cast<unsigned char>(name[n - 1])) &
      (kTypeCache - 1);
  CachedType& cached = _TypeCache[key];
  // The whole name is compared, so two names sharing a slot cannot be confused. A collision costs
  // a lookup in InternSlow, and the newer name takes the slot.
  if (cached.Name == name) return cached.Index;
  // A type may be in the table already because KeepParts named it; the line below then marks it as
  // a simple type at its first simple instance.
  std::uint32_t index = InternSlow(name);
  _SimpleType[index] = true;  // the cache holds the types of simple instances only
  cached = {name, index};
  return index;
}

// Finds or adds a name without marking it as simple. _TypeNames, _SimpleType and _KeptType grow
// together here, so one index is valid in all three.
std::uint32_t ZEMStepFile::InternSlow(std::string_view name) {
  auto it = _Types.find(name);
  if (it != _Types.end()) return it->second;
  auto index = static_cast<std::uint32_t>(_TypeNames.size());
  _TypeNames.push_back(name);
  _SimpleType.push_back(false);
  _KeptType.push_back(false);
  _Types.emplace(name, index);
  return index;
}

// Resets the tables, scans header and sections, sorts the records by number, refuses duplicates
// and last resolves the reference section. After a false result the tables hold whatever was
// gathered up to the problem, so they must not be used as the file's contents.
bool ZEMStepFile::ScanText(ZEMUnicodeString& oError) {
  _Records.clear();
  _TypeNames.assign(1, std::string_view());  // index 0: complex instances
  _SimpleType.assign(1, false);
  _KeptType.assign(1, false);
  _ComplexParts.clear();
  _Anchors.clear();
  _References.clear();
  _Aliases.clear();
  _Types.clear();
  _KeptKeys.reset();
  for (const std::string& name : _KeptNames)
    if (!name.empty()) {
      // InternSlow, not Intern: Intern would mark the name as a simple type, and FindType would
      // then find it with no simple instance present. This must come after the tables are cleared
      // and before the first instance. Empty names are left out because KeptKey reads the first
      // and last letters.
      _KeptType[InternSlow(name)] = true;
      _KeptKeys.set(KeptKey(name));
    }
  _Schemas.clear();
  // The cached names are views into the text of an earlier scan and must not be compared once that
  // text may be gone.
  _TypeCache.fill({});
  // Instances take 40 bytes of text or more; the room reserved and not used is never touched.
  _Records.reserve(_Text.size() / 40 + 16);
  ZEMProgress progress(ZEMUnicodeString("Reading the entities"),
                       static_cast<std::int64_t>(_Text.size() / kProgressBytes));
  Lexer lexer(_Text);
  try {
    ExpectKeyword(lexer, "ISO-10303-21");
    Expect(lexer, Lexer::Tok_Semicolon, "';'");
    ExpectKeyword(lexer, "HEADER");
    Expect(lexer, Lexer::Tok_Semicolon, "';'");
    for (;;) {
      // The header is a run of NAME(...); entries up to ENDSEC. Which entries occur and in what
      // order is not checked; of their contents, just the strings of FILE_SCHEMA are kept.
      Token t = Expect(lexer, Lexer::Tok_Keyword, "a header entity or 'ENDSEC'");
      if (t.Text == "ENDSEC") break;
      Expect(lexer, Lexer::Tok_Open, "'('");
      SkipList(lexer, t.Text == "FILE_SCHEMA" ? &_Schemas : nullptr);
      Expect(lexer, Lexer::Tok_Semicolon, "';'");
    }
    Expect(lexer, Lexer::Tok_Semicolon, "';'");
    std::size_t nextStep = kProgressBytes;
    // One DATA section is required and several are accepted. Their instances share one table, so a
    // number may not be used again in a later section.
    bool sawData = false;
    // Sections are taken in whatever order they come. Each branch reads through its own "ENDSEC;",
    // so that the next token is again the name of a section.
    for (;;) {
      Token section = Expect(lexer, Lexer::Tok_Keyword, "'DATA' or 'END-ISO-10303-21'");
      if (section.Text == "END-ISO-10303-21") {
        // Signature sections may follow; nothing after the end is read.
        Expect(lexer, Lexer::Tok_Semicolon, "';'");
        break;
      }
      if (section.Text == "ANCHOR") {
        ScanAnchors(lexer);
        continue;
      }
      if (section.Text == "REFERENCE") {
        ScanReferences(lexer);
        continue;
      }
      if (section.Text == "SIGNATURE") {
        // Base64 text, which is no tokens ("/*" may occur in it), up to its ENDSEC.
        Expect(lexer, Lexer::Tok_Semicolon, "';'");
        // The search starts after the ';' that opened the section. The 7 added below is the length
        // of "ENDSEC;", which puts the lexer just behind the section.
        std::size_t end = _Text.find("ENDSEC;", lexer.GetOffset());
        if (end == std::string_view::npos)
          throw ScanError{_Text.size(),
                          "the file ends inside a signature section (truncated file?)"};
        lexer.SetOffset(end + 7);
        continue;
      }
      if (section.Text != "DATA")
        Throw(section,
              "'DATA' or 'END-ISO-10303-21' expected, found '" + std::string(section.Text) + "'");
      sawData = true;
      Token t = lexer.Next();
      // DATA may carry a parameter list, as in DATA('a',('b'));. It is checked and then dropped.
      if (t.Kind == Lexer::Tok_Open) {
        SkipList(lexer);
        t = lexer.Next();
      }
      if (t.Kind != Lexer::Tok_Semicolon) Throw(t, "';' expected after 'DATA'");
      for (;;) {
        t = lexer.Next();
        if (t.Kind == Lexer::Tok_Keyword && t.Text == "ENDSEC") {
          Expect(lexer, Lexer::Tok_Semicolon, "';'");
          break;
        }
        if (t.Kind == Lexer::Tok_Error) Throw(t, lexer.GetProblem());
        if (t.Kind == Lexer::Tok_End)
          Throw(t, "the file ends inside the data section (truncated file?)");
        if (t.Kind != Lexer::Tok_Reference)
          Throw(t, std::string("an entity number '#N' or 'ENDSEC' expected, found ") +
                       Describe(t.Kind));
        Record record{t.Number, 0, 0};
        Expect(lexer, Lexer::Tok_Equals, "'='");
        Token body = lexer.Next();
        // Checked before the assignment because Offset is a 40-bit field, which would silently
        // lose the upper bits. The offset is that of the first token after '=', where Read starts
        // its lexer.
        if (body.Offset > MaxOffset) Throw(body, "the file is too large (more than 1 TB)");
        record.Offset = body.Offset;
        if (body.Kind == Lexer::Tok_Keyword) {
          // Type has 24 bits, so indices must stay below MaxTypes. The size is tested first, which
          // spares the lookup until the table is full; from then on known names are still accepted
          // and new ones refused.
          if (_TypeNames.size() >= MaxTypes && _Types.find(body.Text) == _Types.end())
            Throw(body, "more than 16 million entity types");
          record.Type = Intern(body.Text);
          Expect(lexer, Lexer::Tok_Open, "'('");
          SkipList(lexer);
        } else if (body.Kind == Lexer::Tok_Open) {
          record.Type = ComplexType;
          // Counts the parts so that an empty "()" is refused: with no part read, the ')' falls
          // through to the "type name expected" error. Read relies on at least one part in the
          // same way.
          int parts = 0;
          for (;;) {
            Token part = lexer.Next();
            if (part.Kind == Lexer::Tok_Close && parts > 0) break;
            if (part.Kind == Lexer::Tok_Error) Throw(part, lexer.GetProblem());
            if (part.Kind == Lexer::Tok_End)
              Throw(part, "the file ends inside a complex entity (truncated file?)");
            if (part.Kind != Lexer::Tok_Keyword)
              Throw(part, std::string("a type name expected in a complex entity, found ") +
                              Describe(part.Kind));
            // The parts' types let the mapping find a definition or a usage written in the
            // complex form, as it finds the simple ones.
            if (MayBeKept(part.Text)) {
              auto kept = _Types.find(part.Text);  // the kept types are in the table already
              if (kept != _Types.end() && _KeptType[kept->second])
                _ComplexParts.push_back({record.Id, kept->second});
            }
            Expect(lexer, Lexer::Tok_Open, "'('");
            SkipList(lexer);
            ++parts;
          }
        } else if (body.Kind == Lexer::Tok_Error) {
          Throw(body, lexer.GetProblem());
        } else {
          Throw(body,
                std::string("a type name or '(' expected after '=', found ") + Describe(body.Kind));
        }
        Expect(lexer, Lexer::Tok_Semicolon, "';'");
        // Added only after the closing ';', so that the table holds no half-read instance.
        _Records.push_back(record);
        // Tested between instances, one step at a time. After an instance longer than
        // kProgressBytes the next ones each make a step until nextStep has caught up.
        if (lexer.GetOffset() >= nextStep) {
          progress.Step();
          nextStep += kProgressBytes;
          // The user's Cancel stops the scan here; the caller sees the request.
          if (ZEMProgress::IsCancelRequested()) throw ScanError{lexer.GetOffset(), "canceled"};
        }
      }
    }
    if (!sawData) throw ScanError{lexer.GetOffset(), "no DATA section"};
  } catch (const ScanError& e) {
    oError = Message(e.Offset, e.Problem);
    return false;
  }
  auto byId = [](const Record& a, const Record& b) { return a.Id < b.Id; };
  // Find does a binary search and the duplicate check compares neighbours, so both need this
  // order. A file already numbered in rising order costs one pass and no sort.
  if (!std::is_sorted(_Records.begin(), _Records.end(), byId))
    std::stable_sort(_Records.begin(), _Records.end(), byId);
  for (std::size_t i = 1; i < _Records.size(); ++i)
    if (_Records[i].Id == _Records[i - 1].Id) {
      const Record& later =
          _Records[i].Offset > _Records[i - 1].Offset ? _Records[i] : _Records[i - 1];
      oError = Message(later.Offset, "#" + std::to_string(later.Id) + " is defined twice");
      return false;
    }
  // Runs last because anchors and references may name instances of any DATA section, and Find
  // needs the sorted table. It is outside the try block, so it reports through oError and does not
  // throw.
  return ResolveReferences(oError);
}

// Reads NAME = ITEM TAGS; entries up to ENDSEC. Only an anchor whose item is a plain '#N' is
// remembered; other items are just checked for bad tokens and nesting.
void ZEMStepFile::ScanAnchors(ZEMStepLexer& lexer) {
  Expect(lexer, Lexer::Tok_Semicolon, "';'");
  for (;;) {
    Token name = lexer.Next();
    if (name.Kind == Lexer::Tok_Keyword && name.Text == "ENDSEC") {
      Expect(lexer, Lexer::Tok_Semicolon, "';'");
      return;
    }
    if (name.Kind == Lexer::Tok_Error) Throw(name, lexer.GetProblem());
    if (name.Kind == Lexer::Tok_End)
      Throw(name, "the file ends inside the anchor section (truncated file?)");
    if (name.Kind != Lexer::Tok_Resource)
      Throw(name, std::string("an anchor name '<...>' or 'ENDSEC' expected, found ") +
                      Describe(name.Kind));
    Expect(lexer, Lexer::Tok_Equals, "'='");
    // The item: a value, a name, a resource or a list of them, then tags {name:item}.
    Token item = lexer.Next();
    // The number is stored without checking that the instance exists, since the data has usually
    // not been read yet. ResolveReferences checks it when a reference uses the anchor. If a name
    // occurs again, the later entry replaces the earlier.
    if (item.Kind == Lexer::Tok_Reference) _Anchors[std::string(name.Text)] = item.Number;
    int depth = 0;
    // Starts with the item already read, so that an opening '(' is counted. The entry ends at a
    // ';' at depth 0; a ';' inside a list is an error.
    for (Token t = item;; t = lexer.Next()) {
      if (t.Kind == Lexer::Tok_Error) Throw(t, lexer.GetProblem());
      if (t.Kind == Lexer::Tok_End)
        Throw(t, "the file ends inside the anchor section (truncated file?)");
      if (t.Kind == Lexer::Tok_Open || t.Kind == Lexer::Tok_OpenBrace) {
        if (++depth > kMaxNesting) Throw(t, "lists nested too deeply");
      } else if (t.Kind == Lexer::Tok_Close || t.Kind == Lexer::Tok_CloseBrace) {
        if (--depth < 0) Throw(t, std::string("unbalanced ") + Describe(t.Kind));
      } else if (t.Kind == Lexer::Tok_Semicolon) {
        if (depth != 0) Throw(t, "')' missing before ';'");
        break;
      }
    }
  }
}

// Reads '#N=<...>;' and '@N=<...>;' entries up to ENDSEC. The '@' ones are checked and not stored.
void ZEMStepFile::ScanReferences(ZEMStepLexer& lexer) {
  Expect(lexer, Lexer::Tok_Semicolon, "';'");
  for (;;) {
    Token name = lexer.Next();
    if (name.Kind == Lexer::Tok_Keyword && name.Text == "ENDSEC") {
      Expect(lexer, Lexer::Tok_Semicolon, "';'");
      return;
    }
    if (name.Kind == Lexer::Tok_Error) Throw(name, lexer.GetProblem());
    if (name.Kind == Lexer::Tok_End)
      Throw(name, "the file ends inside the reference section (truncated file?)");
    if (name.Kind != Lexer::Tok_Reference && name.Kind != Lexer::Tok_Value)
      Throw(name,
            std::string("'#N' or '@N' or 'ENDSEC' expected in the reference section, found ") +
                Describe(name.Kind));
    Expect(lexer, Lexer::Tok_Equals, "'='");
    Token uri = Expect(lexer, Lexer::Tok_Resource, "a resource '<...>'");
    Expect(lexer, Lexer::Tok_Semicolon, "';'");
    if (name.Kind == Lexer::Tok_Reference) {
      // emplace leaves an existing entry alone and says so, which is how a second entry for one
      // number is noticed. The offset is kept for ResolveReferences, which may have to report the
      // entry later.
      if (!_References.emplace(name.Number, External{std::string(uri.Text), name.Offset}).second)
        Throw(name, "#" + std::to_string(name.Number) + " is referred to twice");
    }
  }
}

// Checks the reference section against the records. With <bolt>=#42; as anchor and #10=<#bolt>; as
// reference, _Aliases gets 10 -> 42; a URI not starting with '#' stays external. The map has no
// fixed order, so with several problems any one of them may be the one reported.
bool ZEMStepFile::ResolveReferences(ZEMUnicodeString& oError) {
  _Aliases.clear();
  for (auto& [id, external] : _References) {
    if (Find(id)) {
      oError = Message(external.Offset, "#" + std::to_string(id) +
                                            " is both defined here and referred to elsewhere");
      return false;
    }
    // "<#name>" names an anchor of this file: the reference stands for the anchored instance.
    if (!external.Uri.empty() && external.Uri[0] == '#') {
      auto anchor = _Anchors.find(external.Uri.substr(1));
      if (anchor == _Anchors.end()) {
        oError = Message(external.Offset, "#" + std::to_string(id) + ": no anchor <" +
                                              external.Uri.substr(1) + "> in this file");
        return false;
      }
      // The target must be a record, and no record's number is in _References. So an alias cannot
      // lead to another alias, and one lookup in Resolve is enough.
      if (!Find(anchor->second)) {
        oError = Message(external.Offset,
                         "#" + std::to_string(id) + ": the anchor <" + anchor->first + "> names #" +
                             std::to_string(anchor->second) + ", which is not defined");
        return false;
      }
      _Aliases[id] = anchor->second;
    }
  }
  return true;
}

// Empty also for a number that the reference section does not hold.
std::string ZEMStepFile::GetExternal(std::uint64_t id) const {
  auto it = _References.find(id);
  return it == _References.end() || _Aliases.count(id) ? std::string() : it->second.Uri;
}

// A name that is in the table only because KeepParts asked for it has no _SimpleType mark and
// gives -1 here, while FindName gives its index.
int ZEMStepFile::FindType(std::string_view name) const {
  auto it = _Types.find(name);
  return it == _Types.end() || !_SimpleType[it->second] ? -1 : static_cast<int>(it->second);
}

int ZEMStepFile::FindName(std::string_view name) const {
  auto it = _Types.find(name);
  return it == _Types.end() ? -1 : static_cast<int>(it->second);
}

// Binary search, valid only once ScanText has sorted the records. The pointer goes into _Records
// and is lost at the next scan.
const ZEMStepFile::Record* ZEMStepFile::Find(std::uint64_t id) const {
  auto it = std::lower_bound(_Records.begin(), _Records.end(), id,
                             [](const Record& r, std::uint64_t value) { return r.Id < value; });
  return it != _Records.end() && it->Id == id ? &*it : nullptr;
}

// Parses one instance again from its offset with a lexer of its own, so reads do not depend on
// each other's position. The record must come from this file's current scan. On false, oEntity may
// hold the parts read so far.
bool ZEMStepFile::Read(const Record& record, ZEMStepEntity& oEntity) const {
  oEntity.Id = record.Id;
  oEntity.Offset = record.Offset;
  oEntity.Parts.clear();
  oEntity.Complex = record.Type == ComplexType;
  Lexer lexer(_Text, record.Offset);
  auto readPart = [&](const Token& name) {
    oEntity.Parts.emplace_back();
    oEntity.Parts.back().Type = name.Text;
    // Level 1 is what SkipList starts from too, so both reach kMaxNesting at the same list.
    return lexer.Next().Kind == Lexer::Tok_Open && ReadList(lexer, oEntity.Parts.back().Params, 1);
  };
  Token t = lexer.Next();
  bool read = false;
  if (!oEntity.Complex) {
    read = t.Kind == Lexer::Tok_Keyword && readPart(t);
  } else {
    // The '(' around the parts was consumed by the Next above; the loop reads NAME(...) parts up
    // to the matching ')'.
    for (;;) {
      t = lexer.Next();
      if (t.Kind == Lexer::Tok_Close) {
        read = !oEntity.Parts.empty();
        break;
      }
      if (t.Kind != Lexer::Tok_Keyword || !readPart(t)) break;
    }
  }
  // References to an anchor of this file read as the anchored instance.
  if (read && !_Aliases.empty())
    for (ZEMStepEntity::Part& part : oEntity.Parts) Resolve(part.Params);
  return read;
}

bool ZEMStepFile::Read(std::uint64_t id, ZEMStepEntity& oEntity) const {
  const Record* record = Find(id);
  return record && Read(*record, oEntity);
}

// Goes through nested lists and typed values as well. Only Ref changes; Text keeps what ReadValue
// put there, the number as written.
void ZEMStepFile::Resolve(std::vector<ZEMStepValue>& values) const {
  for (ZEMStepValue& v : values) {
    if (v.Type == ZEMStepValue::Reference) {
      if (auto it = _Aliases.find(v.Ref); it != _Aliases.end()) v.Ref = it->second;
    } else if (!v.Items.empty()) {
      Resolve(v.Items);
    }
  }
}

// Counts from the start of the text on each call, so it suits messages and not a loop over
// instances.
std::size_t ZEMStepFile::LineOf(std::size_t offset) const {
  return ZEMStepLexer::LineAt(_Text, offset);
}

// Gives, for example, "a.stp:12: #5 is defined twice".
ZEMUnicodeString ZEMStepFile::Message(std::size_t offset, const std::string& problem) const {
  return ZEMUnicodeString(_Name + ":" + QString::number(LineOf(offset)) + ": " +
                          QString::fromStdString(problem));
}

/*
 * Cuts STEP text into tokens and, apart from that, decodes the escapes in its strings. Next skips
 * blanks and comments, recognises one token from its first character and moves _Pos behind it,
 * passing the characters it has no case for to NextRare. A token's text is the raw slice of the
 * input, so a string keeps its doubled quotes and escapes until DecodeString is called on it.
 * Errors come back as a token from Fail, which also stores the problem's text. DecodeString and
 * LineAt work on their arguments alone.
 */
#include "host/plm/step/ZEMStepLexer.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes letters of both cases, despite the name. Lower-case names are therefore tokens too, and it
// is for the parser to refuse them.
inline bool IsUpper(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The '-' makes "ISO-10303-21" and "END-ISO-10303-21" single tokens.
inline bool IsKeywordChar(char c) { return IsUpper(c) || IsDigit(c) || c == '_' || c == '-'; }
inline bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that IsHex accepted. Lower-case letters lie above upper-case ones in ASCII,
// so testing against 'a' is enough to separate them.
inline int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Writes one code point as UTF-8 and checks nothing: callers must keep surrogates and values above
// 0x10FFFF out. U+00E4 becomes 0xC0|3 and 0x80|0x24, the bytes C3 A4.
void AppendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at `p`, or 0.
std::size_t Utf8Length(const unsigned char* p, std::size_t left) {
  unsigned char c = p[0];
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || n > left) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  std::uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  // Refuses values that a shorter sequence could hold, surrogates, and anything above U+10FFFF.
  // Two-byte sequences need no such test, as the lowest lead byte, 0xC2, already gives 0x80.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

// Reads exactly `digits` digits, most significant first, and fails if the text ends sooner. Eight
// digits just fill the 32 bits of oValue, so `digits` must not exceed 8.
bool ReadHex(std::string_view raw, std::size_t at, std::size_t digits, std::uint32_t& oValue) {
  if (at + digits > raw.size()) return false;
  oValue = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    if (!IsHex(raw[at + i])) return false;
    oValue = (oValue << 4) | static_cast<std::uint32_t>(HexValue(raw[at + i]));
  }
  return true;
}

}  // namespace

// Puts the position back to the start of the bad token, so calling Next again gives the same error
// and does not run on. The pointer is stored and not the text, so `problem` has to be a literal or
// live as long.
ZEMStepLexer::Token ZEMStepLexer::Fail(std::size_t at, const char* problem) {
  _pProblem = problem;
  Token t;
  t.Kind = Tok_Error;
  t.Offset = at;
  _Pos = at;
  return t;
}

ZEMStepLexer::Token ZEMStepLexer::Next() {
  const char* data = _Text.data();
  const std::size_t size = _Text.size();
  std::size_t p = _Pos;
  // White space and comments.
  for (;;) {
    while (p < size && static_cast<unsigned char>(data[p]) <= ' ') ++p;
    if (p + 1 < size && data[p] == '/' && data[p + 1] == '*') {
      const void* end = nullptr;
      std::size_t from = p + 2;
      while (from < size) {
        end = std::memchr(data + from, '*', size - from);
        if (!end) break;
        std::size_t star = static_cast<const char*>(end) - data;
        if (star + 1 < size && data[star + 1] == '/') {
          from = star + 2;
          break;
        }
        from = star + 1;
        // Forgets a star that closes nothing. If the text runs out after it, the null pointer
        // marks the comment as not closed.
        end = nullptr;
      }
      if (!end) return Fail(p, "comment not closed");
      p = from;
      continue;
    }
    break;
  }
  Token t;
  t.Offset = p;
  // The end does not move the position, so further calls keep returning Tok_End. It also ensures
  // that the code below, NextRare included, has a character to look at.
  if (p >= size) {
    _Pos = p;
    t.Kind = Tok_End;
    return t;
  }
  char c = data[p];
  switch (c) {
    case '(':
      t.Kind = Tok_Open;
      _Pos = p + 1;
      return t;
    case ')':
      t.Kind = Tok_Close;
      _Pos = p + 1;
      return t;
    case ',':
      t.Kind = Tok_Comma;
      _Pos = p + 1;
      return t;
    case ';':
      t.Kind = Tok_Semicolon;
      _Pos = p + 1;
      return t;
    case '=':
      t.Kind = Tok_Equals;
      _Pos = p + 1;
      return t;
    case '$':
      t.Kind = Tok_Omitted;
      _Pos = p + 1;
      return t;
    case '*':
      t.Kind = Tok_Derived;
      _Pos = p + 1;
      return t;
    case '#': {
      std::size_t q = p + 1;
      std::uint64_t n = 0;
      while (q < size && IsDigit(data[q])) {
        // Stops before n * 10 + 9 could overflow 64 bits. The limit is 1844674407370955160, so the
        // largest number accepted is 18446744073709551609.
        if (n > (UINT64_MAX - 9) / 10) return Fail(p, "entity number too large");
        n = n * 10 + static_cast<std::uint64_t>(data[q] - '0');
        ++q;
      }
      if (q == p + 1) {
        // A constant's name, which is rare: looked for only where no number follows.
        if (q < size && data[q] >= 'A' && data[q] <= 'Z') {
          while (q < size && (IsUpper(data[q]) || IsDigit(data[q]) || data[q] == '_')) ++q;
          t.Kind = Tok_Constant;
          t.Text = _Text.substr(p + 1, q - p - 1);
          _Pos = q;
          return t;
        }
        return Fail(p, "'#' not followed by an entity number");
      }
      t.Kind = Tok_Reference;
      t.Number = n;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q;
      return t;
    }
    case '\'': {
      std::size_t q = p + 1;
      for (;;) {
        const void* quote = q < size ? std::memchr(data + q, '\'', size - q) : nullptr;
        if (!quote) return Fail(p, "string not closed");
        q = static_cast<const char*>(quote) - data;
        // Two quotes in a row stand for one quote inside the string, so the search goes on behind
        // them. 'it''s' is one token with the text it''s.
        if (q + 1 < size && data[q + 1] == '\'') {
          q += 2;
          continue;
        }
        break;
      }
      t.Kind = Tok_String;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q + 1;
      return t;
    }
    case '"': {
      std::size_t q = p + 1;
      while (q < size && IsHex(data[q])) ++q;
      // The loop stops at the first character that is not a hexadecimal digit, so blanks or line
      // breaks inside the quotes end up here too.
      if (q >= size || data[q] != '"') return Fail(p, "binary value not closed or not hexadecimal");
      if (q == p + 1 || data[p + 1] < '0' || data[p + 1] > '3')
        return Fail(p, "binary value must start with a digit 0 to 3");
      t.Kind = Tok_Binary;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q + 1;
      return t;
    }
    case '.': {
      std::size_t q = p + 1;
      while (q < size && (IsUpper(data[q]) || IsDigit(data[q]) || data[q] == '_')) ++q;
      // Wants a letter after the first '.' and a '.' right after the name, as in .T. with the text
      // T. A number written as .5 is refused here, since a leading '.' always means an enumeration
      // value.
      if (q == p + 1 || q >= size || data[q] != '.' || !IsUpper(data[p + 1]))
        return Fail(p, "enumeration value not closed by '.'");
      t.Kind = Tok_Enum;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q + 1;
      return t;
    }
    default:
      break;
  }
  if (IsUpper(c) || c == '!') {
    std::size_t q = p + 1;
    while (q < size && IsKeywordChar(data[q])) ++q;
    if (c == '!' && q == p + 1) return Fail(p, "'!' not followed by a name");
    t.Kind = Tok_Keyword;
    // The text keeps a leading '!', so !NAME and NAME are different type names.
    t.Text = _Text.substr(p, q - p);
    _Pos = q;
    return t;
  }
  if (IsDigit(c) || c == '+' || c == '-') {
    std::size_t q = p;
    if (c == '+' || c == '-') ++q;
    std::size_t digits = q;
    while (q < size && IsDigit(data[q])) ++q;
    if (q == digits) return Fail(p, "sign not followed by a number");
    t.Kind = Tok_Integer;
    // The point alone makes a number real, and digits after it are optional: "1." and "1.E5" are
    // reals. An exponent is looked for only behind a point, so "1E5" fails the test below.
    if (q < size && data[q] == '.') {
      t.Kind = Tok_Real;
      ++q;
      while (q < size && IsDigit(data[q])) ++q;
      if (q < size && (data[q] == 'E' || data[q] == 'e')) {
        ++q;
        if (q < size && (data[q] == '+' || data[q] == '-')) ++q;
        std::size_t exp = q;
        while (q < size && IsDigit(data[q])) ++q;
        if (q == exp) return Fail(p, "exponent without digits");
      }
    }
    // Without this, "12AB" would fall apart into an integer and a name, and the error would show
    // up later and less clearly.
    if (q < size && (IsUpper(data[q]) || data[q] == '.' || data[q] == '_'))
      return Fail(p, "malformed number");
    t.Text = _Text.substr(p, q - p);
    _Pos = q;
    return t;
  }
  return NextRare(p);
}

// The tokens of the anchor and reference sections, apart from the loop above so that the
// data sections' tokens keep their short path.
ZEMStepLexer::Token ZEMStepLexer::NextRare(std::size_t p) {
  const char* data = _Text.data();
  const std::size_t size = _Text.size();
  Token t;
  t.Offset = p;
  // Next calls this only with p inside the text, so data[p] can be read without a test.
  switch (data[p]) {
    case '{':
      t.Kind = Tok_OpenBrace;
      _Pos = p + 1;
      return t;
    case '}':
      t.Kind = Tok_CloseBrace;
      _Pos = p + 1;
      return t;
    case ':':
      t.Kind = Tok_Colon;
      _Pos = p + 1;
      return t;
    case '<': {
      // A URI holds no spaces, quotes or angle brackets.
      std::size_t q = p + 1;
      while (q < size && data[q] != '>' && static_cast<unsigned char>(data[q]) > ' ' &&
             data[q] != '<' && data[q] != '"' && data[q] != '\'')
        ++q;
      // An empty "<>" passes and gives an empty text, so users of a resource must allow for that.
      if (q >= size || data[q] != '>') return Fail(p, "resource not closed by '>'");
      t.Kind = Tok_Resource;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q + 1;
      return t;
    }
    case '@': {
      std::size_t q = p + 1;
      std::uint64_t n = 0;
      while (q < size && IsDigit(data[q])) {
        // The same overflow limit as for entity numbers in Next.
        if (n > (UINT64_MAX - 9) / 10) return Fail(p, "value instance number too large");
        n = n * 10 + static_cast<std::uint64_t>(data[q] - '0');
        ++q;
      }
      if (q == p + 1) return Fail(p, "'@' not followed by a value instance number");
      t.Kind = Tok_Value;
      t.Number = n;
      t.Text = _Text.substr(p + 1, q - p - 1);
      _Pos = q;
      return t;
    }
    default:
      break;
  }
  return Fail(p, "unexpected character");
}

std::size_t ZEMStepLexer::LineAt(std::string_view text, std::size_t offset) {
  // An offset behind the end counts as the end, so an error at the end of the text still gets a
  // line. Lines start at 1 and only '\n' counts, which makes "\r\n" one break.
  offset = std::min(offset, text.size());
  return 1 + static_cast<std::size_t>(std::count(
                 text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Takes a string token's raw text and builds UTF-8 in one pass, each branch moving i past what it
// used. On false, oUtf8 holds the part decoded before the problem, and the reason goes to oProblem
// if one was given.
bool ZEMStepLexer::DecodeString(std::string_view raw, std::string& oUtf8, std::string* oProblem) {
  oUtf8.clear();
  oUtf8.reserve(raw.size());
  auto fail = [&](const char* what) {
    if (oProblem) *oProblem = what;
    return false;
  };
  const std::size_t n = raw.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '\'') {
      // The lexer only lets a quote through doubled.
      oUtf8 += '\'';
      i += (i + 1 < n && raw[i + 1] == '\'') ? 2 : 1;
      continue;
    }
    // A string may run over several lines of the file; the breaks are not part of its value.
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t len = Utf8Length(reinterpret_cast<const unsigned char*>(raw.data() + i), n - i);
      if (len) {
        oUtf8.append(raw.data() + i, len);
        i += len;
      } else {
        // A byte that starts no valid UTF-8 sequence is taken as Latin-1: E4 followed by an ASCII
        // letter gives U+00E4. Just this one byte is used up, and decoding goes on with the next.
        AppendCodePoint(oUtf8, c);
        ++i;
      }
      continue;
    }
    if (c != '\\') {
      oUtf8 += static_cast<char>(c);
      ++i;
      continue;
    }
    // An escape.
    if (i + 1 < n && raw[i + 1] == '\\') {
      oUtf8 += '\\';
      i += 2;
      continue;
    }
    // The doubled backslash above needs two characters and may end the string. The escapes from
    // here on need at least three, so this test lets them read raw[i + 2] freely.
    if (i + 2 >= n) return fail("incomplete escape at the end of a string");
    char kind = raw[i + 1];
    if (kind == 'S' && raw[i + 2] == '\\') {
      if (i + 3 >= n) return fail("\\S\\ not followed by a character");
      unsigned char base = static_cast<unsigned char>(raw[i + 3]);
      if (base < 0x20 || base > 0x7E)
        return fail("\\S\\ followed by a character that is not printable");
      // Sets the upper half of Latin-1 from a printable character: \S\D is 0x44 + 0x80 = 0xC4,
      // U+00C4.
      AppendCodePoint(oUtf8, base + 128u);
      i += 4;
      continue;
    }
    if (kind == 'P' && i + 3 < n && raw[i + 3] == '\\' && raw[i + 2] >= 'A' && raw[i + 2] <= 'I') {
      i += 4;  // code page choice; every page is read as Latin-1
      continue;
    }
    if (kind == 'N' && raw[i + 2] == '\\') {
      i += 3;
      continue;
    }
    if (kind == 'X' && raw[i + 2] == '\\') {
      std::uint32_t v = 0;
      // Two digits give one Latin-1 character: \X\E4 is U+00E4. ReadHex also catches a string that
      // ends too early.
      if (!ReadHex(raw, i + 3, 2, v)) return fail("\\X\\ not followed by two hexadecimal digits");
      AppendCodePoint(oUtf8, v);
      i += 5;
      continue;
    }
    if (kind == 'X' && (raw[i + 2] == '2' || raw[i + 2] == '4') && i + 3 < n &&
        raw[i + 3] == '\\') {
      const std::size_t width = raw[i + 2] == '2' ? 4 : 8;
      std::size_t j = i + 4;
      std::uint32_t pendingHigh = 0;
      for (;;) {
        if (j + 4 <= n && raw.compare(j, 4, "\\X0\\") == 0) {
          j += 4;
          break;
        }
        std::uint32_t v = 0;
        if (!ReadHex(raw, j, width, v))
          return fail(width == 4
                          ? "\\X2\\ needs groups of four hexadecimal digits ended by \\X0\\"
                          : "\\X4\\ needs groups of eight hexadecimal digits ended by \\X0\\");
        j += width;
        if (width == 4) {
          // A high surrogate writes nothing yet; it waits in pendingHigh for the low one, which
          // must be the very next group.
          if (v >= 0xD800 && v < 0xDC00) {
            if (pendingHigh) return fail("\\X2\\ holds a lone surrogate");
            pendingHigh = v;
            continue;
          }
          if (v >= 0xDC00 && v < 0xE000) {
            if (!pendingHigh) return fail("\\X2\\ holds a lone surrogate");
            // Joins the pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            v = 0x10000 + ((pendingHigh - 0xD800) << 10) + (v - 0xDC00);
            pendingHigh = 0;
          } else if (pendingHigh) {
            return fail("\\X2\\ holds a lone surrogate");
          }
        } else if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
          return fail("\\X4\\ holds a value that is not a character");
        }
        AppendCodePoint(oUtf8, v);
      }
      // The escape ended while a high surrogate was still waiting for its other half.
      if (pendingHigh) return fail("\\X2\\ holds a lone surrogate");
      i = j;
      continue;
    }
    return fail("unknown escape after '\\'");
  }
  return true;
}

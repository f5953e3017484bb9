#pragma once
// Tokens of a STEP exchange file (the clear-text encoding of the product data): keywords,
// entity references, numbers, strings, enumerations, binaries and punctuation, and the
// resources, value names and constant names of the anchor and reference sections. Comments and
// white space between tokens are skipped; line breaks carry no meaning, so a value may run
// across lines. The lexer works on a view of the whole file and never copies it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ZEMStepLexer {
 public:
  enum TokenKind {
    Tok_End,        // end of the text
    Tok_Keyword,    // an entity or type name; also HEADER, DATA, ENDSEC, ISO-10303-21 ...
    Tok_Reference,  // #123: Number holds 123
    Tok_Integer,
    Tok_Real,
    Tok_String,   // Text: the raw contents between the quotes, escapes not decoded
    Tok_Enum,     // .NAME.: Text holds NAME
    Tok_Binary,   // "0FF": Text holds the digits
    Tok_Omitted,  // $
    Tok_Derived,  // *
    Tok_Open,
    Tok_Close,
    Tok_Comma,
    Tok_Semicolon,
    Tok_Equals,
    Tok_Error,     // a bad token: GetProblem says why, Offset where
    Tok_Resource,  // <uri>: Text holds the URI (anchors and references to other files)
    Tok_Value,     // @123, a value instance's name: Number holds 123
    Tok_Constant,  // #NAME, a constant's name: Text holds NAME
    Tok_OpenBrace,
    Tok_CloseBrace,
    Tok_Colon
  };
  struct Token {
    TokenKind Kind = Tok_End;
    std::string_view Text;
    std::uint64_t Number = 0;
    std::size_t Offset = 0;  // of the token's first character in the whole text
  };

  explicit ZEMStepLexer(std::string_view text, std::size_t offset = 0)
      : _Text(text), _Pos(offset) {}

  Token Next();
  std::size_t GetOffset() const { return _Pos; }
  void SetOffset(std::size_t offset) { _Pos = offset; }
  const char* GetProblem() const { return _pProblem; }

  // 1-based line of an offset of `text`.
  static std::size_t LineAt(std::string_view text, std::size_t offset);
  // Decodes a string's raw contents to UTF-8: '' is a quote, \\ a backslash, \S\c the
  // character c + 128 of the current ISO 8859 page (Latin-1 unless \PA\..\PI\ chose another,
  // which is read as Latin-1 too), \X\hh one Latin-1 character, \X2\hhhh...\X0\ UTF-16 units,
  // \X4\hhhhhhhh...\X0\ code points, \N\ nothing. Line breaks inside a string are dropped.
  // Bytes above 127 are kept when they form UTF-8 and read as Latin-1 otherwise. Returns
  // false with a problem for a malformed escape.
  static bool DecodeString(std::string_view raw, std::string& oUtf8,
                           std::string* oProblem = nullptr);

 private:
  Token Fail(std::size_t at, const char* problem);
  Token NextRare(std::size_t at);

  std::string_view _Text;
  std::size_t _Pos;
  const char* _pProblem = "";
};

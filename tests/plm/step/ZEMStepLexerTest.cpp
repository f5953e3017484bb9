// The lexer of STEP exchange files: tokens, string encodings, comments, values across lines
// and bad tokens, each as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/plm/step/ZEMStepLexer.h"

namespace {

using L = ZEMStepLexer;

// The tokens of a text as "KIND:TEXT" words, ending with the end or the first error.
std::string Tokens(const std::string& text) {
  // Indexed by Token.Kind, so the order must follow the lexer's kinds: slot 0 is the end and slot
  // 15 an error. A kind added in the middle of the enumeration shifts the words after it and needs
  // its own word in the same place here.
  static const char* names[] = {"end", "kw",  "ref",   "int", "real", "str", "enum", "bin",
                                "$",   "*",   "(",     ")",   ",",    ";",   "=",    "error",
                                "uri", "val", "const", "{",   "}",    ":"};
  L lexer(text);
  std::string out;
  for (;;) {
    L::Token t = lexer.Next();
    if (!out.empty()) out += ' ';
    out += names[t.Kind];
    // The offset is where the bad token starts: in X('open the X is at 0, the bracket at 1 and the
    // quote at 2, hence "@2".
    if (t.Kind == L::Tok_Error)
      return out + ":" + lexer.GetProblem() + "@" + std::to_string(t.Offset);
    if (t.Kind == L::Tok_End) return out;
    // These two kinds bring their value in Number; other kinds show their Text, and a token with
    // empty text, such as the string '', shows its kind alone.
    if (t.Kind == L::Tok_Reference || t.Kind == L::Tok_Value)
      out += ":" + std::to_string(t.Number);
    else if (!t.Text.empty())
      out += ":" + std::string(t.Text);
  }
}

// Strings come out raw, without their outer quotes but with inner ones still doubled: 'it''s'
// gives str:it''s, and decoding is left to DecodeString. Numbers keep their sign and spelling, as
// in -1.E+000.
TEST(StepLexer, TokensOfEachKind) {
  struct Case {
    const char* Text;
    const char* Tokens;
  } cases[] = {
      {"#12=PRODUCT('a','b','',(#8));",
       "ref:12 = kw:PRODUCT ( str:a , str:b , str , ( ref:8 ) ) ; end"},
      {"ISO-10303-21; END-ISO-10303-21;", "kw:ISO-10303-21 ; kw:END-ISO-10303-21 ; end"},
      {"1 -2 +3 0.5 -1.E+000 2.5e-3 7.",
       "int:1 int:-2 int:+3 real:0.5 real:-1.E+000 real:2.5e-3 real:7. end"},
      {".T. .F. .MILLI. .U_2.", "enum:T enum:F enum:MILLI enum:U_2 end"},
      {"\"0FF\" \"3\"", "bin:0FF bin:3 end"},
      {"$ * ( ) , ; =", "$ * ( ) , ; = end"},
      {"'it''s' ''", "str:it''s str end"},
      {"'a;b(c)#1'", "str:a;b(c)#1 end"},
      {"!USER_DEFINED(1)", "kw:!USER_DEFINED ( int:1 ) end"},
      // comments, white space and values running across lines
      {"/* note */ #1 /* a\n longer * one */ =\n  X(\n1,\r\n 2\t);",
       "ref:1 = kw:X ( int:1 , int:2 ) ; end"},
      {"/**/A/***/B", "kw:A kw:B end"},
      {"'across\nlines'", "str:across\nlines end"},
      {"", "end"},
      {"   \n\t ", "end"},
      // anchors, references to other files, value instances and constants
      {"<wheel> = #10 {ratio:1.5};", "uri:wheel = ref:10 { kw:ratio : real:1.5 } ; end"},
      {"#40=<http://x.org/a.stp#shape>;", "ref:40 = uri:http://x.org/a.stp#shape ; end"},
      {"@7=<#b9903b>; #INCH #PI_2", "val:7 = uri:#b9903b ; const:INCH const:PI_2 end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.Text), c.Tokens) << c.Text;
}

// Tokens before the bad one still come out, so 1 ? 2 gives int:1 and then the error at offset 2.
// The helper stops there and the last number is not read.
TEST(StepLexer, BadTokensSayWhatAndWhere) {
  struct Case {
    const char* Text;
    const char* Tokens;
  } cases[] = {
      {"X('open", "kw:X ( error:string not closed@2"},
      {"A /* never closed", "kw:A error:comment not closed@2"},
      {"# 12", "error:'#' not followed by an entity number@0"},
      {"#99999999999999999999999", "error:entity number too large@0"},
      {".MILLI", "error:enumeration value not closed by '.'@0"},
      {"..", "error:enumeration value not closed by '.'@0"},
      {"\"0FG\"", "error:binary value not closed or not hexadecimal@0"},
      {"\"5F\"", "error:binary value must start with a digit 0 to 3@0"},
      {"1.5E", "error:exponent without digits@0"},
      {"12AB", "error:malformed number@0"},
      {"- 1", "error:sign not followed by a number@0"},
      {"1 ? 2", "int:1 error:unexpected character@2"},
      {"@ 2", "error:'@' not followed by a value instance number@0"},
      {"<a b>", "error:resource not closed by '>'@0"},
      {"<open", "error:resource not closed by '>'@0"},
      {"!", "error:'!' not followed by a name@0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.Text), c.Tokens) << c.Text;
}

TEST(StepLexer, StringEncodingsDecodeToUtf8) {
  struct Case {
    const char* Raw;
    const char* Utf8;
  } cases[] = {
      {"plain", "plain"},
      {"it''s", "it's"},
      {"back\\\\slash", "back\\slash"},
      {"\\X\\E9t\\X\\E9", "\xc3\xa9t\xc3\xa9"},
      {"\\X2\\00E9\\X0\\", "\xc3\xa9"},
      {"x\\X2\\8A2D8A08\\X0\\y", "x\xe8\xa8\xad\xe8\xa8\x88y"},
      {"\\X2\\D83DDE00\\X0\\", "\xf0\x9f\x98\x80"},
      {"\\X4\\0001F600\\X0\\", "\xf0\x9f\x98\x80"},
      {"\\X2\\\\X0\\", ""},
      {"\\S\\i", "\xc3\xa9"},
      {"\\PA\\\\S\\d", "\xc3\xa4"},
      {"\\N\\x", "x"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"caf\xe9", "caf\xc3\xa9"},
      {"line\r\nbreak", "linebreak"},
  };
  for (const Case& c : cases) {
    std::string out, problem;
    EXPECT_TRUE(L::DecodeString(c.Raw, out, &problem)) << c.Raw << ": " << problem;
    EXPECT_EQ(out, c.Utf8) << c.Raw;
  }
}

TEST(StepLexer, MalformedEscapesAreRefused) {
  struct Case {
    const char* Raw;
    const char* Problem;
  } cases[] = {
      {"\\X\\G1", "\\X\\ not followed by two hexadecimal digits"},
      {"\\X2\\00E", "\\X2\\ needs groups of four hexadecimal digits ended by \\X0\\"},
      {"\\X2\\00E9", "\\X2\\ needs groups of four hexadecimal digits ended by \\X0\\"},
      {"\\X4\\0001F6\\X0\\", "\\X4\\ needs groups of eight hexadecimal digits ended by \\X0\\"},
      {"\\X4\\00110000\\X0\\", "\\X4\\ holds a value that is not a character"},
      {"\\X2\\D83D\\X0\\", "\\X2\\ holds a lone surrogate"},
      {"\\X2\\DE00\\X0\\", "\\X2\\ holds a lone surrogate"},
      {"\\S\\\x01", "\\S\\ followed by a character that is not printable"},
      {"\\Q\\", "unknown escape after '\\'"},
      {"end\\", "incomplete escape at the end of a string"},
  };
  for (const Case& c : cases) {
    std::string out, problem;
    EXPECT_FALSE(L::DecodeString(c.Raw, out, &problem)) << c.Raw;
    EXPECT_EQ(problem, c.Problem) << c.Raw;
  }
}

TEST(StepLexer, LinesAreCountedFromOne) {
  std::string text = "a\nb\n\nc";
  EXPECT_EQ(L::LineAt(text, 0), 1u);
  EXPECT_EQ(L::LineAt(text, 2), 2u);
  EXPECT_EQ(L::LineAt(text, 5), 4u);
  EXPECT_EQ(L::LineAt(text, 1000), 4u);
}

}  // namespace

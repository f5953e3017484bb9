#pragma once
// Cuts a text into tokens, one call at a time. Every separator ends a token, so two
// separators in a row, or one at the start, give an empty token: "a;;b" gives "a", "",
// "b". Readers of separated lists stop at the first empty token, which is also what comes
// once the text is used up; a separator at the very end therefore adds nothing visible.
#include "host/base/ZEMUnicodeString.h"

class ZEMToken {
 public:
  explicit ZEMToken(const ZEMUnicodeString& text) : _Text(text) {}

  // The text up to the next `separator` (a text of one or more characters, matched as a
  // whole), and moves past it. An empty separator gives the rest of the text. Empty when
  // no token is left.
  ZEMUnicodeString GetNextToken(const ZEMUnicodeString& separator);
  // Non-zero while GetNextToken has a token to give (an empty one included).
  int HasMoreTokens() const { return _Position <= _Text.GetLengthInChar() ? 1 : 0; }

 private:
  ZEMUnicodeString _Text;
  int _Position = 0;  // start of the next token; past the end once the last one was given
};

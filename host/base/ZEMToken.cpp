/*
 * Moves one position through the held text, each call cutting a token at the next separator.
 */
#include "host/base/ZEMToken.h"

ZEMUnicodeString ZEMToken::GetNextToken(const ZEMUnicodeString& separator) {
  const int length = _Text.GetLengthInChar();
  if (_Position > length) return {};
  int end = separator.IsEmpty() ? -1 : _Text.SearchSubString(separator, _Position, 1);
  if (end < 0) {
    ZEMUnicodeString last = _Text.SubString(_Position, length - _Position);
    // One past the length means used up; at the length itself, as after "a;", one empty token is
    // still due.
    _Position = length + 1;
    return last;
  }
  ZEMUnicodeString token = _Text.SubString(_Position, end - _Position);
  _Position = end + separator.GetLengthInChar();
  return token;
}

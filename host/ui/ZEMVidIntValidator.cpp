#include "host/ui/ZEMVidIntValidator.h"

#include <string>

ZEM_IMPLEMENT_INTERFACE(ZEMVidIntValidator)

void ZEMVidIntValidator::SetRange(int minimum, int maximum) {
  _Min = minimum;
  _Max = maximum < minimum ? minimum : maximum;
}

ZEMVidIntValidator::State ZEMVidIntValidator::Validate(const ZEMUnicodeString& text) const {
  const std::string s = text.ToUtf8();
  if (s.empty()) return Intermediate;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    if (negative && _Min >= 0) return Invalid;
    i = 1;
    if (s.size() == 1) return Intermediate;
  }
  if (s.size() - i > 10) return Invalid;
  long long value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return Invalid;
    value = value * 10 + (s[i] - '0');
  }
  if (negative) value = -value;
  if (value >= _Min && value <= _Max) return Acceptable;
  // Out of range: typing more digits only moves a number away from zero, so it can still come
  // into range only when it lies between zero and the range.
  if (value >= 0) return (value > _Max && -value < _Min) ? Invalid : Intermediate;
  return value < _Min ? Invalid : Intermediate;
}

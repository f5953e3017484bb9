#pragma once
// Accepts whole decimal numbers within a range, as a line editor's input filter. A text that
// could still become acceptable by typing more (empty, a lone sign, a number between zero and
// the range) is intermediate; anything else is invalid.
#include <climits>

#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMBaseUnknown.h"

class ZEMVidIntValidator : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMVidIntValidator)
 public:
  enum State { Invalid = 0, Intermediate = 1, Acceptable = 2 };

  ZEMVidIntValidator(int minimum = INT_MIN, int maximum = INT_MAX) { SetRange(minimum, maximum); }
  // A maximum below the minimum is taken as equal to it.
  void SetRange(int minimum, int maximum);
  int GetMinimum() const { return _Min; }
  int GetMaximum() const { return _Max; }
  State Validate(const ZEMUnicodeString& text) const;

 protected:
  ~ZEMVidIntValidator() override = default;

 private:
  int _Min = INT_MIN;
  int _Max = INT_MAX;
};

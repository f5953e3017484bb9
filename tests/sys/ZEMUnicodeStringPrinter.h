#pragma once
// Readable texts in test failure messages.
#include <ostream>

#include "host/base/ZEMUnicodeString.h"

inline void PrintTo(const ZEMUnicodeString& text, std::ostream* os) {
  *os << '"' << text.ToUtf8() << '"';
}

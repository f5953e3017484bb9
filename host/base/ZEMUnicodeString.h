#pragma once
// The host's Unicode text, on QString (UTF-16). 8-bit texts given to it are UTF-8.
#include <QString>
#include <cstdint>

#include "host/base/ZEMString.h"

class ZEMUnicodeString {
 public:
  ZEMUnicodeString() = default;
  ZEMUnicodeString(const char* utf8) : _Text(QString::fromUtf8(utf8 ? utf8 : "")) {}
  ZEMUnicodeString(const ZEMString& utf8) : _Text(QString::fromStdString(utf8.Std())) {}
  ZEMUnicodeString(const QString& text) : _Text(text) {}
  explicit ZEMUnicodeString(const std::string& utf8) : _Text(QString::fromStdString(utf8)) {}

  // Built from UTF-8, or from 8-bit text that is not UTF-8 (read as Latin-1).
  static ZEMUnicodeString BuildFromChar(const char* text);

  int GetLengthInChar() const { return static_cast<int>(_Text.size()); }
  bool IsEmpty() const { return _Text.isEmpty(); }
  // The UTF-8 bytes; the pointer stays valid until the text changes or is destroyed.
  const char* ConvertToChar() const;
  std::string ToUtf8() const { return _Text.toStdString(); }
  const QString& Qt() const { return _Text; }

  // Full Unicode lower-casing of the text in place.
  ZEMUnicodeString& ToLower();
  // Whole-text match with '*' for any run (empty included) and '\' escaping the next
  // character. Linear in text length times pattern length. Non-zero when it matches.
  int WildMatch(const ZEMUnicodeString& pattern) const;
  // Position (0-based, in UTF-16 units) of the first `what` at or after `from`, or -1.
  // Mode 1 compares exactly; mode 0 ignores case.
  int SearchSubString(const ZEMUnicodeString& what, int from = 0, int mode = 1) const;
  // A consistent locale-aware order: negative, zero or positive.
  int SortCompare(const ZEMUnicodeString& other) const;

  // Reads a number with "%d" (int) or "%I64d" (64-bit). Non-zero on success; on failure
  // the output is left unchanged.
  int ConvertToNum(int* value, const char* format = "%d") const;
  int ConvertToNum(std::int64_t* value, const char* format = "%I64d") const;
  // Replaces the text with the number written with "%d" or "%I64d".
  ZEMUnicodeString& BuildFromNum(int value, const char* format = "%d");
  ZEMUnicodeString& BuildFromNum(std::int64_t value, const char* format = "%I64d");

  // Inserts at a 0-based position (clamped to the text).
  ZEMUnicodeString& Insert(int position, const ZEMUnicodeString& text);
  ZEMUnicodeString& Append(const ZEMUnicodeString& text) {
    _Text += text._Text;
    return *this;
  }
  ZEMUnicodeString& operator+=(const ZEMUnicodeString& text) { return Append(text); }
  friend ZEMUnicodeString operator+(ZEMUnicodeString a, const ZEMUnicodeString& b) {
    return a.Append(b);
  }
  ZEMUnicodeString SubString(int position, int length) const { return _Text.mid(position, length); }

  friend bool operator==(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return a._Text == b._Text; }
  friend bool operator!=(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return a._Text != b._Text; }
  friend bool operator<(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return a._Text < b._Text; }

 private:
  QString _Text;
  mutable QByteArray _Utf8;  // backs ConvertToChar
};

#pragma once
// The host's 8-bit text: bytes, compared bytewise. Type names, attribute identifiers and
// preference keys are ZEMStrings.
#include <cstddef>
#include <string>

class ZEMString {
 public:
  ZEMString() = default;
  ZEMString(const char* text) : _Text(text ? text : "") {}
  ZEMString(const std::string& text) : _Text(text) {}
  ZEMString(std::string&& text) : _Text(std::move(text)) {}

  const char* CastToCharPtr() const { return _Text.c_str(); }
  operator const char*() const { return _Text.c_str(); }
  int GetLengthInByte() const { return static_cast<int>(_Text.size()); }
  bool IsEmpty() const { return _Text.empty(); }
  ZEMString& Append(const ZEMString& text) {
    _Text += text._Text;
    return *this;
  }
  ZEMString& operator+=(const ZEMString& text) { return Append(text); }
  friend ZEMString operator+(ZEMString a, const ZEMString& b) { return a.Append(b); }
  friend bool operator==(const ZEMString& a, const ZEMString& b) { return a._Text == b._Text; }
  friend bool operator==(const ZEMString& a, const char* b) {
    const char* text = b ? b : "";
    // Most texts compared with a fixed one differ at their first character (a walk compares
    // the chosen type's name with "TreeNode" at every node): that is told without measuring
    // the fixed text.
    if (a._Text.empty()) return *text == '\0';
    return a._Text[0] == *text && a._Text == text;
  }
  friend auto operator<=>(const ZEMString& a, const ZEMString& b) { return a._Text <=> b._Text; }

  const std::string& Std() const { return _Text; }

 private:
  std::string _Text;
};

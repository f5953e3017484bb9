#pragma once
// The host's 8-bit text: bytes, compared bytewise. Type names, attribute identifiers and
// preference keys are ZEMStrings.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Names compared for every node of a walk (a type's, an attribute's) are short: up to 16
  // bytes are compared as two words that may overlap, without a call.
  friend bool operator==(const ZEMString& a, const ZEMString& b) {
    const std::size_t n = a._Text.size();
    if (n != b._Text.size()) return false;
    const char* x = a._Text.data();
    const char* y = b._Text.data();
    if (n >= 8 && n <= 16) return SameWord<std::uint64_t>(x, y, 0) && SameWord<std::uint64_t>(x, y, n - 8);
    if (n >= 4 && n < 8) return SameWord<std::uint32_t>(x, y, 0) && SameWord<std::uint32_t>(x, y, n - 4);
    if (n < 4) {
      for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
      return true;
    }
    return std::memcmp(x, y, n) == 0;
  }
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
  // The words of x and y at `at` are equal.
  template <typename Word>
  static bool SameWord(const char* x, const char* y, std::size_t at) {
    Word u, v;
    std::memcpy(&u, x + at, sizeof(u));
    std::memcpy(&v, y + at, sizeof(v));
    return u == v;
  }

  std::string _Text;
};

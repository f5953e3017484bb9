// Fuzzes ZEMUnicodeString::WildMatch. The input is "text\0pattern" (without a zero byte,
// its first half is the text and the rest the pattern), read as UTF-8. On inputs short
// enough, the answer is checked against a direct transcription of the matching rules;
// on every input, a text must match itself with each character escaped, and "*".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/base/ZEMUnicodeString.h"

namespace {

constexpr qsizetype kReferenceLimit = 64;

// The rules as written: '*' is any run, '\' makes the next character literal (a final '\'
// is itself), anything else is itself, and the whole text must be used. Memoised on
// (text position, pattern position), so it stays quick on the short inputs it is given.
class Reference {
 public:
  Reference(const QString& text, const QString& pattern)
      : _Text(text), _Pattern(pattern), _Memo((text.size() + 1) * (pattern.size() + 1), -1) {}
  bool Matches() { return Match(0, 0); }

 private:
  bool Match(qsizetype t, qsizetype p) {
    signed char& memo = _Memo[static_cast<std::size_t>(t * (_Pattern.size() + 1) + p)];
    if (memo < 0) memo = Compute(t, p) ? 1 : 0;
    return memo == 1;
  }
  bool Compute(qsizetype t, qsizetype p) {
    if (p == _Pattern.size()) return t == _Text.size();
    if (_Pattern[p] == u'*') return Match(t, p + 1) || (t < _Text.size() && Match(t + 1, p));
    QChar literal = _Pattern[p];
    qsizetype width = 1;
    if (literal == u'\\' && p + 1 < _Pattern.size()) {
      literal = _Pattern[p + 1];
      width = 2;
    }
    return t < _Text.size() && _Text[t] == literal && Match(t + 1, p + width);
  }

  const QString& _Text;
  const QString& _Pattern;
  std::vector<signed char> _Memo;
};

[[noreturn]] void Fail(const char* what, const QString& text, const QString& pattern) {
  std::fprintf(stderr, "WildMatch %s\n  text:    '%s'\n  pattern: '%s'\n", what,
               text.toUtf8().constData(), pattern.toUtf8().constData());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(bytes, 0, size);
  std::size_t split = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size / 2;
  std::size_t skip = zero ? 1 : 0;
  const QString text = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
  const QString pattern =
      QString::fromUtf8(bytes + split + skip, static_cast<qsizetype>(size - split - skip));

  const bool matches = ZEMUnicodeString(text).WildMatch(ZEMUnicodeString(pattern)) != 0;
  if (text.size() <= kReferenceLimit && pattern.size() <= kReferenceLimit &&
      matches != Reference(text, pattern).Matches())
    Fail(matches ? "matches where the rules say no" : "fails where the rules say yes", text, pattern);

  QString escaped;
  for (QChar c : text) {
    escaped += u'\\';
    escaped += c;
  }
  if (!ZEMUnicodeString(text).WildMatch(ZEMUnicodeString(escaped))) Fail("misses itself escaped", text, escaped);
  if (!ZEMUnicodeString(text).WildMatch(ZEMUnicodeString("*"))) Fail("misses '*'", text, "*");
  return 0;
}

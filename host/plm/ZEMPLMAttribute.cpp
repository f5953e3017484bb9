/*
 * Answers questions about one attribute from the definition moved in at construction, and checks
 * stored text against it. The getters and lookups only read that definition. The value check cuts
 * the text at semicolons and judges the non-empty parts, by enumeration key or else by kind, until
 * one fails. Two file-local parsers for integers and reals test the shape by hand first and leave
 * the range to std::from_chars.
 */
#include "host/plm/ZEMPLMAttribute.h"

#include <charconv>
#include <cmath>
#include <cstdint>

ZEM_IMPLEMENT_INTERFACE(ZEMPLMAttribute)

ZEMPLMAttribute::ZEMPLMAttribute(Definition definition)
    : _Definition(std::move(definition)), _UnicodeId(ZEMUnicodeString::Permanent(_Definition.Id)) {}

HRESULT ZEMPLMAttribute::GetId(ZEMString& oId) const {
  if (_Definition.Id.IsEmpty()) return E_FAIL;
  oId = _Definition.Id;
  return S_OK;
}

HRESULT ZEMPLMAttribute::GetId(ZEMString*& oId) const {
  // Cleared before the test, so a caller that deletes the result after a failure deletes null.
  oId = nullptr;
  if (_Definition.Id.IsEmpty()) return E_FAIL;
  oId = new ZEMString(_Definition.Id);
  return S_OK;
}

HRESULT ZEMPLMAttribute::GetAttributeType(AttrTypes& oKind) const {
  oKind = _Definition.Kind;
  return S_OK;
}

// S_FALSE is a success code too: compare the result with S_OK, not with SUCCEEDED.
HRESULT ZEMPLMAttribute::IsEnumeration() const { return _Definition.IsEnumeration ? S_OK : S_FALSE; }

HRESULT ZEMPLMAttribute::GetEnumerationInfo(ZEMRawCollint& oValues, ZEMListValZEMString& oKeys) const {
  if (!_Definition.IsEnumeration) return E_FAIL;
  int position = 0;
  for (const EnumValue& value : _Definition.EnumValues) {
    oValues.Append(++position);
    oKeys.Append(value.Key);
  }
  return S_OK;
}

// The pointer leads into the definition and lasts as long as the attribute. With duplicate keys
// the first one wins.
const ZEMUnicodeString* ZEMPLMAttribute::FindEnumDisplay(const ZEMString& key) const {
  for (const EnumValue& value : _Definition.EnumValues)
    if (value.Key == key) return &value.Display;
  return nullptr;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits, within 64 bits. No spaces: the text is stored, not typed.
bool IsInteger(std::string_view text) {
  std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // Refuses empty text and a lone sign, which also makes text[0] valid further down.
  if (at == text.size()) return false;
  for (std::size_t i = at; i < text.size(); ++i)
    if (!IsDigit(text[i])) return false;
  std::int64_t value = 0;
  // std::from_chars takes a leading minus but no plus, so a plus is stepped over.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  auto parsed = std::from_chars(first, text.data() + text.size(), value);
  // Overflow shows in ec: 9223372036854775807 passes, 9223372036854775808 does not.
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// [+-](digits[.digits]|.digits)[(e|E)[+-]digits], finite: no "inf", "nan" or hexadecimal.
bool IsReal(std::string_view text) {
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: ".5" passes, "." does not.
  if (!digits) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponent;
    if (!exponent) return false;
  }
  if (i != n) return false;
  double value = 0;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  auto parsed = std::from_chars(first, text.data() + n, value);
  // An exponent beyond the range of a double is no number the structure can mean.
  return parsed.ec == std::errc() && parsed.ptr == text.data() + n && std::isfinite(value);
}
}  // namespace

std::string ZEMPLMAttribute::CheckValue(std::string_view value) const {
  const Definition& d = _Definition;
  // Free text may hold semicolons of its own, so it is not split.
  if (d.Kind == AttrType_String && !d.IsEnumeration) return {};
  std::size_t start = 0;
  // The last part sets start to size + 1, which ends the loop: "3;;4" gives starts 0, 2, 3 and
  // then 5, past the size of 4.
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view part = value.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const char* problem = nullptr;
    // Tested before the kind: an enumeration of integers accepts its keys only, not other
    // integers.
    if (d.IsEnumeration) {
      bool known = false;
      for (const EnumValue& e : d.EnumValues) known = known || e.Key.Std() == part;
      if (!known) problem = "is not a key of the enumeration";
    } else if (d.Kind == AttrType_Integer || d.Kind == AttrType_Date) {
      if (!IsInteger(part))
        problem = d.Kind == AttrType_Date ? "is not a date (decimal seconds since 1970)" : "is not an integer";
    } else if (d.Kind == AttrType_Real) {
      if (!IsReal(part)) problem = "is not a real number";
    } else if (d.Kind == AttrType_Boolean) {
      if (part != "true" && part != "false") problem = "is not \"true\" or \"false\"";
    }
    if (problem)
      return "value \"" + std::string(part) + "\" of attribute \"" + d.Id.Std() + "\" " + problem;
  }
  return {};
}

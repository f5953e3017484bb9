#include "host/plm/csv/ZEMPLMCsvRecords.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// Spaces and tabs around an unquoted field are not part of it; a tab is, when it separates
// fields.
int IsSpaceOnly(unsigned char c) { return c == CSV_SPACE; }

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t Utf8Length(const unsigned char* text, std::size_t at, std::size_t size) {
  unsigned char c = text[at];
  std::size_t length;
  std::uint32_t code;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF)
    length = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, code = c & 0x07;
  else
    return 0;
  if (at + length > size) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((text[at + k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[at + k] & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Windows-1252 at 0x80-0x9F; the rest is Latin-1. Undefined bytes become U+FFFD.
constexpr std::array<std::uint16_t, 32> kWindows1252 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Where the next CR or LF is at or after `at`, or npos: find_first_of would test each byte
// against the set one by one.
std::size_t LineBreak(std::string_view text, std::size_t at) {
  const char* data = text.data();
  const std::size_t size = text.size();
  for (std::size_t i = at; i < size; ++i)
    if (data[i] == '\n' || data[i] == '\r') return i;
  return std::string_view::npos;
}

}  // namespace

std::string_view ZEMPLMCsvRecords::WithoutByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

char ZEMPLMCsvRecords::GuessSeparator(std::string_view text) {
  std::size_t counts[3] = {0, 0, 0};
  const char candidates[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (counts[0] + counts[1] + counts[2]) break;
      continue;
    }
    for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k];
  }
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (counts[k] > counts[best]) best = k;
  return candidates[best];
}

void ZEMPLMCsvRecords::OnField(void* text, std::size_t length, void* self) {
  static_cast<ZEMPLMCsvRecords*>(self)->AddField(static_cast<const char*>(text), length);
}

void ZEMPLMCsvRecords::OnRecord(int, void* self) {
  auto* records = static_cast<ZEMPLMCsvRecords*>(self);
  records->_FieldsInRecord = 0;
  records->_AfterRecordOffset = records->_LineEnd;
  records->_AfterRecordLine = records->_Line + 1;
}

void ZEMPLMCsvRecords::AddField(const char* text, std::size_t length) {
  if (_FieldsInRecord == 0) _RecordStart.push_back(_Fields.size());
  ++_FieldsInRecord;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The field ends on the line being fed; it starts as many line breaks earlier as it holds.
  int breaks = 0;
  bool ascii = true;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (c == '\n')
      ++breaks;
    else if (c == '\r' && (i + 1 == length || bytes[i + 1] != '\n'))
      ++breaks;
    ascii = ascii && c < 0x80;
  }
  int line = _Line - breaks;
  _LastFieldLine = _Line;
  std::size_t offset = _Arena.size();
  bool valid = ascii;
  if (!ascii) {
    valid = true;
    for (std::size_t i = 0; i < length && valid;) {
      std::size_t step = Utf8Length(bytes, i, length);
      valid = step != 0;
      i += step;
    }
  }
  if (valid) {
    _Arena.append(text, length);
  } else {
    if (_NotUtf8Count++ == 0) _NotUtf8 = {line, static_cast<int>(_FieldsInRecord), {}};
    for (std::size_t i = 0; i < length; ++i) {
      unsigned char c = bytes[i];
      AppendUtf8(_Arena, c >= 0x80 && c < 0xA0 ? kWindows1252[c - 0x80] : c);
    }
  }
  std::size_t stored = _Arena.size() - offset;
  if (stored > std::numeric_limits<std::uint32_t>::max()) _TooLong = true;
  _Fields.push_back({offset, static_cast<std::uint32_t>(stored), line});
}

bool ZEMPLMCsvRecords::Read(std::string_view text, char separator, bool strict, Problem& oProblem) {
  _Arena.clear();
  _Fields.clear();
  _RecordStart.clear();
  _Line = 0;
  _FieldsInRecord = 0;
  _LastFieldLine = 0;
  _AfterRecordOffset = 0;
  _AfterRecordLine = 1;
  _NotUtf8 = {};
  _NotUtf8Count = 0;
  _TooLong = false;
  _Arena.reserve(text.size());
  {
    // Room for as many records as lines and as many fields in each as the first line has,
    // so that the lists are not copied as they grow; an empty field takes a byte at least.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::size_t first = text.find('\n');
    std::string_view head = text.substr(0, first);
    std::size_t perLine = static_cast<std::size_t>(
                              std::count(head.begin(), head.end(), separator)) + 1;
    _RecordStart.reserve(lines);
    _Fields.reserve(std::min(lines * perLine, text.size() + lines));
  }

  csv_parser parser;
  if (csv_init(&parser, static_cast<unsigned char>(CSV_STRICT_FINI | (strict ? CSV_STRICT : 0))) !=
      0) {
    oProblem = {1, 1, "out of memory"};
    return false;
  }
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  // libcsv's own test, inline, is the space and the tab: a function is called for each byte.
  csv_set_space_func(&parser, separator == '\t' ? IsSpaceOnly : nullptr);
  bool ok = true;
  std::size_t at = 0;
  // Fed a line at a time, so that every callback knows the line it happens on.
  while (ok && at < text.size()) {
    std::size_t end = LineBreak(text, at);
    end = end == std::string_view::npos                                           ? text.size()
          : (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2
                                                                                  : end + 1;
    ++_Line;
    _LineEnd = end;
    if (csv_parse(&parser, text.data() + at, end - at, OnField, OnRecord, this) != end - at) {
      int error = csv_error(&parser);
      oProblem = {_Line, static_cast<int>(_FieldsInRecord) + 1,
                  error == CSV_EPARSE
                      ? "a quote inside a field that is not quoted, or text after a closing quote"
                      : csv_strerror(error)};
      ok = false;
    }
    at = end;
  }
  if (ok && csv_fini(&parser, OnField, OnRecord, this) != 0) {
    // The open field starts after the last field read, or on the first line with text
    // after the last complete record.
    int line = _LastFieldLine;
    if (_FieldsInRecord == 0) {
      line = _AfterRecordLine;
      std::size_t from = _AfterRecordOffset;
      while (from < text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        std::string_view content =
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        if (content.find_first_not_of(" \t") != std::string_view::npos) break;
        if (end == std::string_view::npos) break;
        from =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        ++line;
      }
    }
    oProblem = {line, static_cast<int>(_FieldsInRecord) + 1,
                "a quoted field is not closed before the end of the file"};
    ok = false;
  }
  csv_free(&parser);
  if (ok && _TooLong) {
    oProblem = {_Line, 1, "a field is longer than 4 GB"};
    ok = false;
  }
  return ok;
}

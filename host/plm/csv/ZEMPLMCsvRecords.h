#pragma once
// The record layer of a spreadsheet export, on libcsv: fields as RFC 4180 writes them (quotes
// doubled, separators and line breaks inside quotes), with the line each record and field
// starts on, so that a message can name the place. Lines end with LF, CR LF or a lone CR.
// Fields that are not valid UTF-8 are read as Windows-1252, as spreadsheets on that system
// write them, and the first such field is remembered for a warning.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ZEMPLMCsvRecords {
 public:
  struct Problem {
    int Line = 0;
    int Column = 0;  // the field's number in its record, from 1
    std::string Text;
  };

  // The separator of the first line that has one: the most frequent of ',', ';' and tab
  // outside quotes (',' when none).
  static char GuessSeparator(std::string_view text);
  // The text without a UTF-8 byte order mark.
  static std::string_view WithoutByteOrderMark(std::string_view text);

  // Reads every record. Strict reading refuses a quote inside an unquoted field and text after
  // a closing quote; lenient reading takes them as written. A quote left open at the end is
  // refused either way. False with the place in oProblem.
  bool Read(std::string_view text, char separator, bool strict, Problem& oProblem);

  std::size_t Count() const { return _RecordStart.size(); }
  std::size_t FieldCount(std::size_t record) const {
    return (record + 1 < _RecordStart.size() ? _RecordStart[record + 1] : _Fields.size()) - _RecordStart[record];
  }
  // Empty beyond the record's last field.
  std::string_view Field(std::size_t record, std::size_t column) const {
    if (column >= FieldCount(record)) return {};
    const FieldPos& f = _Fields[_RecordStart[record] + column];
    return std::string_view(_Arena.data() + f.Offset, f.Length);
  }
  // The line a field starts on (that of the record's last field beyond it).
  int FieldLine(std::size_t record, std::size_t column) const {
    std::size_t count = FieldCount(record);
    if (count == 0) return 0;
    return _Fields[_RecordStart[record] + (column < count ? column : count - 1)].Line;
  }
  int Line(std::size_t record) const { return FieldLine(record, 0); }

  // The first field read as Windows-1252 (Line 0 when none) and how many were.
  const Problem& FirstNotUtf8() const { return _NotUtf8; }
  std::int64_t NotUtf8Count() const { return _NotUtf8Count; }

 private:
  struct FieldPos {
    std::size_t Offset;
    std::uint32_t Length;
    int Line;
  };
  static void OnField(void* text, std::size_t length, void* self);
  static void OnRecord(int terminator, void* self);
  void AddField(const char* text, std::size_t length);

  std::string _Arena;
  std::vector<FieldPos> _Fields;
  std::vector<std::size_t> _RecordStart;  // index of each record's first field in _Fields
  int _Line = 0;                 // the line being fed
  std::size_t _FieldsInRecord = 0;
  int _LastFieldLine = 0;
  std::size_t _AfterRecordOffset = 0;  // where the line after the last complete record starts
  int _AfterRecordLine = 1;
  std::size_t _LineEnd = 0;
  Problem _NotUtf8;
  std::int64_t _NotUtf8Count = 0;
  bool _TooLong = false;
};

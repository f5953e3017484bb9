#pragma once
// A STEP exchange file read once: the text (mapped, or given), checked for syntax in one
// pass, and a table of its entity instances that keeps for each only its number, type and
// place in the text. An instance's parameters are read only when asked for, so that the
// memory used stays a fraction of the file and nothing is decoded that is not needed.
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/plm/step/ZEMStepEntity.h"

class ZEMStepFile {
 public:
  struct Record {
    std::uint64_t Id;
    std::uint64_t Offset;  // of the text after '='
    std::uint32_t Type;    // index in the type names; ComplexType for a complex instance
  };
  static constexpr std::uint32_t ComplexType = 0;

  ZEMStepFile();
  ~ZEMStepFile();
  ZEMStepFile(const ZEMStepFile&) = delete;
  ZEMStepFile& operator=(const ZEMStepFile&) = delete;

  // Maps the file and scans it. Problems read "FILE:LINE: PROBLEM".
  bool Open(const QString& path, ZEMUnicodeString& oError);
  // Scans a text that the caller keeps alive; `name` stands for the file in messages.
  bool Scan(std::string_view text, const QString& name, ZEMUnicodeString& oError);

  std::string_view GetText() const { return _Text; }
  const QString& GetName() const { return _Name; }
  const std::vector<Record>& GetRecords() const { return _Records; }
  // The file's schema names from the header (FILE_SCHEMA).
  const std::vector<std::string>& GetSchemas() const { return _Schemas; }
  // The index of a simple type's name, or -1 when no instance has that type.
  int FindType(std::string_view name) const;
  std::string_view GetTypeName(std::uint32_t type) const { return _TypeNames[type]; }
  // The instance of that number, or null.
  const Record* Find(std::uint64_t id) const;
  // Reads the parameters of an instance. The file was checked by the scan, so this fails
  // only on numbers too deeply nested.
  bool Read(const Record& record, ZEMStepEntity& oEntity) const;
  // Reads the instance of that number; false when there is none.
  bool Read(std::uint64_t id, ZEMStepEntity& oEntity) const;
  std::size_t LineOf(std::size_t offset) const;
  // "FILE:LINE: problem" for the instance at that offset.
  ZEMUnicodeString Message(std::size_t offset, const std::string& problem) const;

 private:
  bool ScanText(ZEMUnicodeString& oError);
  std::uint32_t Intern(std::string_view name);

  std::unique_ptr<QFile> _pFile;  // owned: the mapped file, kept open while mapped
  std::string_view _Text;
  QString _Name;
  std::vector<Record> _Records;  // by number
  std::vector<std::string_view> _TypeNames;
  std::unordered_map<std::string_view, std::uint32_t> _Types;
  std::vector<std::string> _Schemas;
};

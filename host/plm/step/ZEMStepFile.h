#pragma once
// A STEP exchange file read once: the text (mapped, or given), checked for syntax in one
// pass, and a table of its entity instances that keeps for each only its number, type and
// place in the text. An instance's parameters are read only when asked for, so that the
// memory used stays a fraction of the file and nothing is decoded that is not needed.
#include <QFile>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/plm/step/ZEMStepEntity.h"

class ZEMStepLexer;

class ZEMStepFile {
 public:
  // 16 bytes an instance: a file of small instances (points, directions) holds a few million.
  struct Record {
    std::uint64_t Id;
    std::uint64_t Offset : 40;  // of the text after '='
    std::uint64_t Type : 24;    // index in the type names; ComplexType for a complex instance
  };
  // One part of a complex instance: the instance's number and the part's type.
  struct ComplexPart {
    std::uint64_t Id;
    std::uint32_t Type;
  };
  static constexpr std::uint32_t ComplexType = 0;
  static constexpr std::uint64_t MaxOffset = (std::uint64_t(1) << 40) - 1;
  static constexpr std::uint32_t MaxTypes = 1u << 24;

  ZEMStepFile();
  ~ZEMStepFile();
  ZEMStepFile(const ZEMStepFile&) = delete;
  ZEMStepFile& operator=(const ZEMStepFile&) = delete;

  // The types whose parts of complex instances the scan lists (GetComplexParts); set before
  // Open or Scan. Files hold hundreds of thousands of complex units and contexts, which
  // no one asks for.
  void KeepParts(std::vector<std::string> types) { _KeptNames = std::move(types); }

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
  // The index of a type's name, whether simple instances or parts of complex ones have it;
  // -1 when none has.
  int FindName(std::string_view name) const;
  // The parts of the complex instances of the kept types, in the order of the file.
  const std::vector<ComplexPart>& GetComplexParts() const { return _ComplexParts; }
  std::string_view GetTypeName(std::uint32_t type) const { return _TypeNames[type]; }
  // The instance of that number, or null.
  const Record* Find(std::uint64_t id) const;
  // Reads the parameters of an instance. The file was checked by the scan, so this fails
  // only on numbers too deeply nested.
  bool Read(const Record& record, ZEMStepEntity& oEntity) const;
  // Reads the instance of that number; false when there is none.
  bool Read(std::uint64_t id, ZEMStepEntity& oEntity) const;
  // The resource that an instance of the reference section stands for, in another file;
  // empty for an instance of this file (or one that names an anchor of it, which reads as
  // the anchored instance).
  std::string GetExternal(std::uint64_t id) const;
  std::size_t LineOf(std::size_t offset) const;
  // "FILE:LINE: problem" for the instance at that offset.
  ZEMUnicodeString Message(std::size_t offset, const std::string& problem) const;

 private:
  bool ScanText(ZEMUnicodeString& oError);
  void ScanAnchors(ZEMStepLexer& lexer);
  void ScanReferences(ZEMStepLexer& lexer);
  bool ResolveReferences(ZEMUnicodeString& oError);
  void Resolve(std::vector<ZEMStepValue>& values) const;
  std::uint32_t Intern(std::string_view name);  // of a simple instance's type
  std::uint32_t InternSlow(std::string_view name);

  static constexpr std::size_t kTypeCache = 256;
  struct CachedType {
    std::string_view Name;
    std::uint32_t Index = 0;
  };

  std::unique_ptr<QFile> _pFile;  // owned: the mapped file, kept open while mapped
  std::string_view _Text;
  QString _Name;
  std::vector<Record> _Records;  // by number
  std::vector<std::string_view> _TypeNames;
  std::vector<bool> _SimpleType;  // by type: some simple instance has it
  std::vector<bool> _KeptType;    // by type: its parts are listed
  // Most parts of complex instances are units and contexts: a key of a name's length and
  // first and last letters rules them out before their names are looked up.
  static std::size_t KeptKey(std::string_view name) {
    return (name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
            static_cast<unsigned char>(name.back())) &
           1023;
  }
  bool MayBeKept(std::string_view name) const { return _KeptKeys.test(KeptKey(name)); }
  std::bitset<1024> _KeptKeys;
  std::vector<std::string> _KeptNames;
  std::vector<ComplexPart> _ComplexParts;
  std::unordered_map<std::string_view, std::uint32_t> _Types;
  std::array<CachedType, kTypeCache> _TypeCache;
  std::vector<std::string> _Schemas;
  // The anchor and reference sections: anchor names of instances, instances of other files
  // (or of anchors here), and the references that name an anchor here, by what they stand for.
  struct External {
    std::string Uri;
    std::size_t Offset;
  };
  std::unordered_map<std::string, std::uint64_t> _Anchors;
  std::unordered_map<std::uint64_t, External> _References;
  std::unordered_map<std::uint64_t, std::uint64_t> _Aliases;
};

#pragma once
// Helpers of the tests of copies between repositories: what a repository holds, as text
// that two repositories of any kind can be compared by.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMStructureFile.h"

// The JSON export of a structure file or repository location; "error: ..." when refused.
inline std::string ExportedText(const QString& location, const QString& structure = {}) {
  ZEMPLMStructureFile::Options options;
  options.Structure = structure;
  std::unique_ptr<ZEMPLMRepository> repository;
  ZEMUnicodeString error;
  std::string text;
  if (!ZEMPLMStructureFile::ImportToMemory(location, options, repository, error, nullptr) ||
      !ZEMPLMJsonExport::ExportText(*repository, text, error))
    return "error: " + error.ToUtf8();
  return text;
}

// Every row of the repository as stored, one line each: the info rows the importers write,
// the objects, the values and the nodes (values sorted, since a kind may give them in
// another order). "error: ..." when it cannot be read.
inline std::vector<std::string> StoredRows(const QString& location, const QString& structure = {}) {
  ZEMPLMStructureFile::Options options;
  options.Structure = structure;
  std::unique_ptr<ZEMPLMRepository> r;
  ZEMUnicodeString error;
  if (!ZEMPLMStructureFile::ImportToMemory(location, options, r, error, nullptr)) return {"error: " + error.ToUtf8()};
  std::vector<std::string> rows, values;
  for (const char* key : {"document", "nodeCount", "reservedByAttribute"}) {
    std::string value;
    bool found = false;
    r->ReadInfo(key, value, found);
    rows.push_back(std::string(key) + (found ? "=" + value : " absent"));
  }
  auto n = [](std::int64_t value) { return std::to_string(value) + " "; };
  const bool read =
      r->ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& o) {
        rows.push_back("object " + n(o.Gate) + n(o.Id) + n(o.Type) + std::string(o.Key));
      }) &&
      r->ForEachValueAll([&](const ZEMPLMRepository::ValueRow& v) {
        values.push_back("value " + n(v.Gate) + n(v.Object) + n(v.Attribute) + std::string(v.Value));
      }) &&
      r->ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& d) {
        rows.push_back("node " + n(d.Gate) + n(d.Seq) + n(d.Parent) + n(d.Kind) + std::string(d.Label) + "|" +
                       std::string(d.Key) + "|" + n(d.Flags) + n(d.First) + n(d.Second) + n(d.Target));
      });
  if (!read) return {"error: " + r->Problem().ToUtf8()};
  std::sort(values.begin(), values.end());
  rows.insert(rows.end(), values.begin(), values.end());
  return rows;
}

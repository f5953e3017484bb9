#pragma once
// The dictionary as rows of four tables (docs/repository.md), written and read the same way
// by every repository: a repository gives a row writer and a cursor per table, and the
// checks of what is read (consecutive numbers, known types, flags) stay in one place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/ZEMPLMRowCursor.h"

class ZEMPLMDictionary;

class ZEMPLMDictionaryRows {
 public:
  enum Table { Table_Types, Table_Extensions, Table_Attributes, Table_Values, Table_Count };
  enum ValueRole { Role_Enum = 0, Role_Authorized = 1, Role_Help = 2 };

  // The table's name, its columns in the order rows are written and read, and the order
  // the reader needs.
  static const char* Name(Table table);
  static const char* Columns(Table table);
  static const char* Order(Table table);
  static int ColumnCount(Table table);

  // One value of a row: a number, a text, or NULL (a type without a super type).
  struct Field {
    enum Kind { Kind_Int, Kind_Text, Kind_Null } Kind = Kind_Null;
    std::int64_t Int = 0;
    std::string_view Text;
    Field() = default;
    Field(std::int64_t value) : Kind(Kind_Int), Int(value) {}
    Field(std::string_view text) : Kind(Kind_Text), Text(text) {}
  };
  using RowWriter = std::function<bool(Table table, const std::vector<Field>& row)>;
  using CursorOpener = std::function<std::unique_ptr<ZEMPLMRowCursor>(Table table)>;

  // The rows of the dictionary's own types and attributes (the core types are not stored);
  // false as soon as `write` fails.
  static bool Write(const ZEMPLMDictionary& dictionary, const RowWriter& write);
  // Reads the rows into an empty dictionary (it holds the core types only) and finishes it.
  // False with what is wrong in oDamage for rows the import would refuse, and with oDamage
  // empty on a read failure (the repository then names it).
  static bool Read(ZEMPLMDictionary& oDictionary, const CursorOpener& open,
                   const std::string& reservedBy, std::string& oDamage);
};

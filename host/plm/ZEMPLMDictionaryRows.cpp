/*
 * Turns a dictionary into rows of four tables and builds one again from such rows. Write walks
 * types and then attributes in number order and hands each row to a callback. Read collects all
 * four tables in local containers first, because AddType wants a type together with its complete
 * attributes, and then adds the types, runs Finish and compares the resulting numbers with the
 * stored ones. Both directions rely on type and attribute numbers being consecutive, and Read also
 * on rows arriving in the order named for each table.
 */
#include "host/plm/ZEMPLMDictionaryRows.h"

#include <map>
#include <utility>

#include "host/plm/ZEMPLMAttribute.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMType.h"

namespace {

// One entry per table, indexed directly by the Table enumerators, so entries must stay in
// enumerator order and Table_Count is not a valid index. Count must equal the number of names in
// Columns.
struct TableText {
  const char* Name;
  const char* Columns;
  const char* Order;
  int Count;
};
// The same order for writing and reading: the reader takes the columns by position.
const TableText kTables[] = {
    {"types", "id, name, display, super, abstract, meta, modeler, lazy", "id", 8},
    {"type_extensions", "type, position, extension", "type, position", 3},
    {"attributes", "id, type, name, display, kind, is_enum, has_help, listed, in_select", "id", 9},
    {"attribute_values", "attribute, role, position, key, display", "attribute, role, position", 5},
};

// A stored 0/1 column: any other value, or another kind, is damage.
bool IsFlag(const ZEMPLMRowCursor& s, int column) {
  const std::int64_t value = s.Int(column);
  return (value == 0 || value == 1) && !s.IsNull(column) && !s.IsText(column);
}

// Copies nothing: the ZEMString must outlive the view.
std::string_view View(const ZEMString& text) { return text.Std(); }

}  // namespace

const char* ZEMPLMDictionaryRows::Name(Table table) { return kTables[table].Name; }
const char* ZEMPLMDictionaryRows::Columns(Table table) { return kTables[table].Columns; }
const char* ZEMPLMDictionaryRows::Order(Table table) { return kTables[table].Order; }
int ZEMPLMDictionaryRows::ColumnCount(Table table) { return kTables[table].Count; }

// Expects a finished dictionary, since super types, meta types and attribute numbers are taken as
// Finish left them.
bool ZEMPLMDictionaryRows::Write(const ZEMPLMDictionary& dictionary, const RowWriter& write) {
  bool ok = true;
  // Starts at 7 because numbers 1 to 6 are the core types, which every dictionary creates for
  // itself.
  for (std::uint32_t number = 7; ok && number <= dictionary.TypeCount(); ++number) {
    ZEMPLMType* t = dictionary.TypeByNumber(number);
    const auto& d = t->GetDefinition();
    // A Field only views its text, so the converted string needs a local that lives until `write`
    // returns.
    const std::string display = d.Display.ToUtf8();
    // Stays NULL for a type without a super type.
    Field super;
    if (t->SuperType()) super = Field(std::int64_t{dictionary.TypeNumber(t->SuperType())});
    ok = write(Table_Types, {std::int64_t{number}, View(d.Name), std::string_view(display), super,
                             std::int64_t{d.Abstract}, std::int64_t{t->Meta()}, View(d.Modeler),
                             std::int64_t{d.Lazy}});
    // Positions start at 1 for each type. Once a write has failed, `ok &&` keeps the remaining
    // rows from being written.
    std::int64_t position = 0;
    for (const ZEMString& name : d.Extensions)
      ok = ok && write(Table_Extensions,
                       {std::int64_t{number}, ++position,
                        std::int64_t{dictionary.TypeNumber(dictionary.FindType(name))}});
  }
  for (std::uint32_t number = 1; ok && number <= dictionary.AttributeCount(); ++number) {
    ZEMPLMAttribute* a = dictionary.AttributeByNumber(number);
    const auto& d = a->GetDefinition();
    const std::string display = d.Display.ToUtf8();
    ok = write(Table_Attributes,
               {std::int64_t{number},
                std::int64_t{dictionary.TypeNumber(dictionary.AttributeOwner(number))}, View(d.Id),
                std::string_view(display), std::int64_t{d.Kind}, std::int64_t{d.IsEnumeration},
                std::int64_t{d.HasHelp}, std::int64_t{d.Listed}, std::int64_t{d.InSelectClause}});
    // Positions restart for each role: an attribute 3 with two enumeration values and one help
    // value gives (3, 0, 1), (3, 0, 2) and (3, 2, 1).
    std::int64_t position = 0;
    for (const auto& e : d.EnumValues) {
      const std::string text = e.Display.ToUtf8();
      ok = ok && write(Table_Values, {std::int64_t{number}, std::int64_t{Role_Enum}, ++position,
                                      View(e.Key), std::string_view(text)});
    }
    // Authorised and help values have no key, so their text fills both the key and the display
    // column; Read uses the display column.
    position = 0;
    for (const auto& entry : d.Authorized) {
      const std::string text = entry.ToUtf8();
      ok = ok && write(Table_Values, {std::int64_t{number}, std::int64_t{Role_Authorized},
                                      ++position, std::string_view(text), std::string_view(text)});
    }
    position = 0;
    for (const auto& entry : d.Help) {
      const std::string text = entry.ToUtf8();
      ok = ok && write(Table_Values, {std::int64_t{number}, std::int64_t{Role_Help}, ++position,
                                      std::string_view(text), std::string_view(text)});
    }
  }
  return ok;
}

// A false return can come after types were already added, so the caller must then discard the
// dictionary rather than read into it again.
bool ZEMPLMDictionaryRows::Read(ZEMPLMDictionary& oDictionary, const CursorOpener& open,
                                const std::string& reservedBy, std::string& oDamage) {
  oDamage.clear();
  // Never leaves oDamage empty, because an empty text with a false return means a read failure.
  auto damaged = [&](const std::string& what) {
    oDamage = what.empty() ? std::string("the dictionary is refused") : what;
    return false;
  };
  // The super type is kept as a number at first, since its row may come later than this one.
  struct TypeRow {
    ZEMPLMType::Definition Definition;
    std::int64_t Super = 0;
  };
  std::vector<TypeRow> types;
  // Starts with the core types, so that stored super types and extensions can refer to numbers 1
  // to 6.
  std::map<std::int64_t, std::string> names;
  for (std::uint32_t number = 1; number <= oDictionary.TypeCount(); ++number)
    names[number] = oDictionary.TypeByNumber(number)->GetName().Std();
  {
    std::unique_ptr<ZEMPLMRowCursor> cursor = open(Table_Types);
    if (!cursor) return false;
    ZEMPLMRowCursor& s = *cursor;
    // The first stored type must be number 7, and each following row one more. This is what lets a
    // position in `types` stand for a number later on.
    std::int64_t expected = oDictionary.TypeCount() + 1;
    while (s.Step()) {
      if (s.Int(0) != expected++) return damaged("type numbers are not consecutive");
      TypeRow row;
      row.Definition.Name = std::string(s.Text(1));
      row.Definition.Display = ZEMUnicodeString(std::string(s.Text(2)));
      // 0 can stand for "no super type" because type numbers start at 1.
      row.Super = s.IsNull(3) ? 0 : s.Int(3);
      if (!IsFlag(s, 4) || !IsFlag(s, 7))
        return damaged("table types, row (id " + std::to_string(s.Int(0)) +
                       "): a flag is not 0 or 1");
      row.Definition.Abstract = s.Int(4) != 0;
      row.Definition.Meta = static_cast<int>(s.Int(5));
      row.Definition.Modeler = std::string(s.Text(6));
      row.Definition.Lazy = s.Int(7) != 0;
      names[s.Int(0)] = row.Definition.Name.Std();
      types.push_back(std::move(row));
    }
    // Step returns false at the end and also on an error; Failed tells them apart. oDamage stays
    // empty here.
    if (s.Failed()) return false;
  }
  auto nameOf = [&](std::int64_t number, std::string& oName) {
    auto it = names.find(number);
    if (it == names.end()) return false;
    oName = it->second;
    return true;
  };
  // Done once all rows are read, so a type may have a super type with a higher number.
  for (TypeRow& row : types) {
    std::string super;
    if (row.Super && !nameOf(row.Super, super)) return damaged("a super type number is unknown");
    row.Definition.Super = super;
  }
  {
    std::unique_ptr<ZEMPLMRowCursor> cursor = open(Table_Extensions);
    if (!cursor) return false;
    ZEMPLMRowCursor& s = *cursor;
    while (s.Step()) {
      // Converts a type number to an index in `types`: 9 becomes 9 - 6 - 1 = 2. Core types come
      // out negative and are refused as owners of extensions.
      std::int64_t owner = s.Int(0) - static_cast<std::int64_t>(oDictionary.TypeCount()) - 1;
      std::string name;
      if (owner < 0 || owner >= static_cast<std::int64_t>(types.size()) || !nameOf(s.Int(2), name))
        return damaged("an extension refers to an unknown type");
      // The position column is not read; the order of the extensions is the order of the rows.
      types[static_cast<std::size_t>(owner)].Definition.Extensions.emplace_back(name);
    }
    if (s.Failed()) return false;
  }
  // Attributes by owner, and their value lists.
  std::map<std::int64_t, std::vector<ZEMPLMAttribute::Definition>> attributes;
  // Attribute number to owner number and index in the owner's list. An index is kept, not a
  // pointer, because the list may move its elements as it grows.
  std::map<std::int64_t, std::pair<std::int64_t, std::size_t>> attributePlace;
  {
    std::unique_ptr<ZEMPLMRowCursor> cursor = open(Table_Attributes);
    if (!cursor) return false;
    ZEMPLMRowCursor& s = *cursor;
    std::int64_t expected = 1;
    while (s.Step()) {
      if (s.Int(0) != expected++) return damaged("attribute numbers are not consecutive");
      ZEMPLMAttribute::Definition d;
      d.Id = std::string(s.Text(2));
      d.Display = ZEMUnicodeString(std::string(s.Text(3)));
      std::int64_t kind = s.Int(4);
      // Tested on the 64-bit value, before the cast to the enum. The test works as a range because
      // the kinds run from 1 to 5 without a gap.
      if (kind < AttrType_String || kind > AttrType_Boolean)
        return damaged("an attribute kind is unknown");
      d.Kind = static_cast<AttrTypes>(kind);
      if (!IsFlag(s, 5) || !IsFlag(s, 6) || !IsFlag(s, 7) || !IsFlag(s, 8))
        return damaged("table attributes, row (id " + std::to_string(s.Int(0)) +
                       "): a flag is not 0 or 1");
      d.IsEnumeration = s.Int(5) != 0;
      d.HasHelp = s.Int(6) != 0;
      d.Listed = s.Int(7) != 0;
      d.InSelectClause = s.Int(8) != 0;
      // The owner may still be an unknown number here; that is checked once all tables are read.
      auto& list = attributes[s.Int(1)];
      // The size before the push is the index the new definition will have.
      attributePlace[s.Int(0)] = {s.Int(1), list.size()};
      list.push_back(std::move(d));
    }
    if (s.Failed()) return false;
  }
  {
    std::unique_ptr<ZEMPLMRowCursor> cursor = open(Table_Values);
    if (!cursor) return false;
    ZEMPLMRowCursor& s = *cursor;
    while (s.Step()) {
      auto place = attributePlace.find(s.Int(0));
      if (place == attributePlace.end())
        return damaged("a value list refers to an unknown attribute");
      auto& d = attributes[place->second.first][place->second.second];
      ZEMUnicodeString display(std::string(s.Text(4)));
      // Values are appended as the rows arrive, so their order also depends on the table's sort
      // order.
      switch (s.Int(1)) {
        case Role_Enum:
          d.EnumValues.push_back({ZEMString(std::string(s.Text(3))), display});
          break;
        case Role_Authorized:
          d.Authorized.push_back(display);
          break;
        case Role_Help:
          d.Help.push_back(display);
          break;
        default:
          return damaged("a value list has an unknown role");
      }
    }
    if (s.Failed()) return false;
  }
  // Runs before any type is added, while TypeCount still counts only the core types: with 6 of
  // them and 3 rows, owners 1 to 9 are valid.
  for (const auto& [owner, list] : attributes)
    if (owner < 1 || owner > static_cast<std::int64_t>(oDictionary.TypeCount() + types.size()))
      return damaged("an attribute belongs to an unknown type");
  // Taken once, because TypeCount grows with each AddType below. Row i then becomes type first +
  // i.
  std::uint32_t first = oDictionary.TypeCount() + 1;
  for (std::size_t i = 0; i < types.size(); ++i) {
    ZEMUnicodeString problem;
    auto own = attributes.find(static_cast<std::int64_t>(first + i));
    std::vector<ZEMPLMAttribute::Definition> list;
    // Only the list is moved out. The map entry stays, so the core type check below still sees
    // every owner.
    if (own != attributes.end()) list = std::move(own->second);
    if (!oDictionary.AddType(std::move(types[i].Definition), std::move(list), problem))
      return damaged(problem.ToUtf8());
  }
  // The loop above never looks at owners 1 to 6, so their attributes would otherwise be dropped
  // without a word.
  for (std::int64_t core = 1; core < first; ++core)
    if (attributes.count(core)) return damaged("a core type has attributes");
  ZEMUnicodeString problem;
  if (!oDictionary.Finish(problem)) return damaged(problem.ToUtf8());
  // Finish numbers attributes type by type. If attribute 1 belongs to type 8 and attribute 2 to
  // type 7, Finish gives 1 to type 7, and stored numbers would then point at the wrong attribute.
  for (const auto& [number, place] : attributePlace)
    if (oDictionary.TypeNumber(oDictionary.AttributeOwner(static_cast<std::uint32_t>(number))) !=
        place.first)
      return damaged("attributes are not numbered by type");
  // An empty name is accepted without a check. Any other must match the id of at least one
  // attribute, whichever type declares it.
  if (!reservedBy.empty()) {
    bool named = false;
    for (std::uint32_t number = 1; !named && number <= oDictionary.AttributeCount(); ++number)
      named = oDictionary.AttributeByNumber(number)->Id().Std() == reservedBy;
    if (!named)
      return damaged("table info, row (key reservedByAttribute): no type has an attribute \"" +
                     reservedBy + "\"");
  }
  oDictionary.SetReservedByAttribute(reservedBy);
  return true;
}

/*
 * Turns the text of a BOM spreadsheet into a product structure, given out as a JSON document or
 * written as repository rows. Builder::Run splits the text into records, finds the header, settles
 * the kind of each column and builds the nodes from a level column or from parent and child
 * columns, then labels them. ToJson and Write read that finished state, so they come after Run.
 * Nodes and parts refer to each other and to records by index, and their texts are views, so the
 * Builder must outlive what it hands out. A refusal travels as an InputError to the free function
 * Run, which makes it the caller's message.
 */
#include "host/plm/csv/ZEMPLMCsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/csv/ZEMPLMCsvRecords.h"
#include "host/plm/csv/ZEMPLMCsvValue.h"
#include "host/sys/ZEMProgress.h"

using nlohmann::json;

namespace {

// Thrown inside this file only; caught at the entry points.
struct InputError {
  // The free function Run puts both before the text, as in "bom.csv:12:3: empty level". A failure
  // that belongs to no cell, such as one from the repository, gives 1 and 1.
  int Line;
  int Column;
  std::string Text;
};

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A header as compared: lower case, without spaces, underscores, hyphens and dots.
std::string Normalized(std::string_view header) {
  // "Part No." and "part_no" both become "partno". A slash and a number sign are kept, which is
  // why the item names include "p/n" and "part#".
  std::string key;
  for (char c : header) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.' || c == '\r' || c == '\n')
      continue;
    // Only A to Z are folded, so the bytes of other UTF-8 letters pass unchanged.
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

bool OneOf(const std::string& key, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (key == name) return true;
  return false;
}

// Item columns, the most telling first: a sheet with "Item" (a position) beside "Part Number"
// takes the part number.
const char* const kItemNames[] = {"partnumber", "partno", "part#",  "p/n", "pn",
                                  "itemnumber", "itemno", "number", "item"};

// How many rows at the start may stand above the header.
constexpr std::size_t kHeaderSearch = 10;

// What a column gives. Role_Ignored also means "not assigned yet" while ReadHeader works, and it
// stays on columns without a header.
enum Role {
  Role_Ignored,
  Role_Level,
  Role_Item,
  Role_Parent,
  Role_Child,
  Role_Product,
  Role_Usage
};

// Attributes the types always have, before those of the file.
enum { Product_PartNumber, Product_Name, Product_Description, Product_Fixed };
// The enumerators are positions in _Usage, as those above are in _Product, and the last one of
// each is the count of fixed attributes. ReadHeader puts these first, so a new one goes before the
// count and its text at the same place in the array below.
enum { Usage_InstanceId, Usage_InstanceName, Usage_Designator, Usage_Fixed };
const char* const kProductFixed[] = {"Part number", "Name", "Description"};
const char* const kUsageFixed[] = {"Instance id", "Instance name", "Reference designator"};

// One per field of the header, in order, so that an index in _Columns is also the field's index in
// a record.
struct Column {
  std::string Header;
  std::string Key;
  ::Role Role = Role_Ignored;
  int Attribute = -1;  // index in the product or usage attributes
};

// Fits starts with every kind possible and loses those a value rules out (see FindKinds). Fixed
// attributes are left out of that and stay text.
struct Attribute {
  std::string Id;
  int Column = -1;  // -1: no column gives it
  bool Fixed = false;
  unsigned Fits = ZEMPLMCsvValue::Fit_All;
  ZEMPLMCsvValue::Kind Kind = ZEMPLMCsvValue::Kind_Text;
};

// A part, made once for each part number however often it is used. AddNode updates HasChildren and
// Uses, so both are final only when the last node is in: they decide between Part and Assembly and
// whether the part is written with a key.
struct Reference {
  std::string_view PartNumber;
  bool HasChildren = false;
  int Uses = 0;
};

// One use of a part, or the root. Nodes stand in tree order, a parent before its children, and
// name their parent by index, so the vector may move as it grows. The first row of an indented
// list with a single top has its number in Row but -1 in Record, as a root is no usage of
// anything.
struct Node {
  std::int32_t Parent;     // node index, -1 for the root
  std::int32_t Reference;  // -1 for a root standing for the whole file
  std::int32_t Record;     // the row giving the usage's values, -1 for none
  std::int32_t Row;        // the row the node comes from, -1 for a root standing for the file
  std::int32_t Number = 0;  // among siblings of the same label, from 1; 0 when it is alone
  std::string_view Label;   // without the number
};

// Level notations: plain numbers ("0", "2"), numbers after dots ("..2"), outline numbers
// ("1.2.3", the depth being the count of numbers).
enum LevelStyle { Level_Number, Level_Outline };

// True for "1.2.3". False for "1", which has no dot, for "..2", which starts with one, and for
// "1..2", which has an empty number.
bool IsOutline(std::string_view v) {
  if (v.empty() || v.front() == '.' || v.back() == '.') return false;
  bool dot = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '.') {
      // The first character is known not to be a dot, so i is at least 1 here.
      if (v[i - 1] == '.') return false;
      dot = true;
    } else if (v[i] < '0' || v[i] > '9') {
      return false;
    }
  }
  return dot;
}

// Reads one text: Run fills the members and nothing empties them for a second. The options and the
// list of warnings are borrowed and must outlive the Builder.
class Builder {
 public:
  Builder(const std::string& source, const ZEMPLMCsvOptions& options,
          std::vector<std::string>* warnings)
      : _Source(source), _Options(options), _pWarnings(warnings) {}

  void Run(std::string_view text, const std::string& document) {
    _Document = document;
    text = ZEMPLMCsvRecords::WithoutByteOrderMark(text);
    char separator = ZEMPLMCsvRecords::GuessSeparator(text);
    ZEMPLMCsvRecords::Problem problem;
    if (!_Records.Read(text, separator, true, problem)) {
      // Of the problems the strict reading reports, the one whose text starts with these words is
      // read again leniently, with a warning; others refuse the file. The words tie this test to
      // the message of ZEMPLMCsvRecords, so the two change together.
      if (problem.Text.rfind("a quote inside", 0) != 0)
        Fail(problem.Line, problem.Column, problem.Text);
      Warn(problem.Line, problem.Column, problem.Text + "; read as written");
      if (!_Records.Read(text, separator, false, problem))
        Fail(problem.Line, problem.Column, problem.Text);
    }
    // One warning stands for the whole file: it is placed at the first such field and gives the
    // count of the others.
    if (_Records.NotUtf8Count()) {
      const auto& first = _Records.FirstNotUtf8();
      std::int64_t more = _Records.NotUtf8Count() - 1;
      Warn(first.Line, first.Column,
           "the text is not UTF-8; read as Windows-1252" +
               (more ? " (and " + std::to_string(more) +
                           (more == 1 ? " more field)" : " more fields)")
                     : std::string()));
    }
    ReadHeader();
    FindKinds();
    // The check of shared assemblies belongs to indented lists, where the rows below each use are
    // written out. A parent and child list expands every use from the same rows, so its uses
    // cannot differ.
    if (_LevelColumn >= 0) {
      BuildIndented();
      CheckSharedAssemblies();
    } else {
      BuildParentChild();
    }
    // Labels come last because a part's name may stand on a later row than its first use, and
    // because siblings can be numbered only once they are all known.
    MakeLabels();
  }

  json ToJson() const;
  void Write(ZEMPLMRepository& repository) const;

 private:
  [[noreturn]] void Fail(int line, int column, const std::string& text) const {
    throw InputError{line, column, text};
  }

  // In strict mode this does not return: the warning becomes the refusal. Otherwise the reading
  // goes on, and without a list the warning is dropped.
  void Warn(int line, int column, const std::string& text) {
    if (_Options.Strict) Fail(line, column, text + " (refused in strict mode)");
    if (_pWarnings)
      _pWarnings->push_back(_Source + ":" + std::to_string(line) + ": warning: " + text);
  }

  // A column of -1 reads as an empty cell, so an attribute the sheet does not give looks like one
  // left blank.
  std::string_view Cell(std::size_t record, int column) const {
    return column < 0 ? std::string_view()
                      : _Records.Field(record, static_cast<std::size_t>(column));
  }
  int LineOf(std::size_t record, int column) const {
    return _Records.FieldLine(record, column < 0 ? 0 : static_cast<std::size_t>(column));
  }

  // A record without fields counts as blank too.
  bool IsBlank(std::size_t record) const {
    for (std::size_t c = 0; c < _Records.FieldCount(record); ++c)
      if (!_Records.Field(record, c).empty()) return false;
    return true;
  }

  // Whether a row names the columns of either form.
  bool IsHeader(std::size_t record) const {
    // Either pair is enough: a level with an item column, or "Parent" with "Child". A title row
    // such as "BOM of Item 4" is one cell and matches no name.
    bool level = false, item = false, parent = false, child = false;
    for (std::size_t c = 0; c < _Records.FieldCount(record); ++c) {
      std::string key = Normalized(_Records.Field(record, c));
      level = level || key == "level" || key == "lvl";
      parent = parent || key == "parent";
      child = child || key == "child";
      for (const char* name : kItemNames) item = item || key == name;
    }
    return (level && item) || (parent && child);
  }

  void ReadHeader() {
    std::size_t header = 0;
    while (header < _Records.Count() && IsBlank(header)) ++header;
    if (header == _Records.Count()) Fail(1, 1, "the file has no header row");
    // Reports often put a title and the like above the header: the header is the first of
    // the first rows that names the columns.
    std::size_t first = header;
    // Blank rows do not count towards the ten. When none of the rows names the columns, header
    // stays at the first row that is not blank, and the failure further down reports that row.
    for (std::size_t r = first, rows = 0; r < _Records.Count() && rows < kHeaderSearch; ++r) {
      if (IsBlank(r)) continue;
      ++rows;
      if (IsHeader(r)) {
        header = r;
        break;
      }
    }
    if (header != first)
      Warn(_Records.Line(first), 1,
           "the rows above the header on line " + std::to_string(_Records.Line(header)) +
               " are skipped");
    _Header = header;
    const int line = _Records.Line(header);
    // Keys are compared after Normalized, so "Part No" beside "part-no" is refused as a repeat.
    // Empty keys are left out, which lets several columns go without a header.
    std::map<std::string, int> seen;
    for (std::size_t c = 0; c < _Records.FieldCount(header); ++c) {
      Column column;
      column.Header = std::string(_Records.Field(header, c));
      column.Key = Normalized(column.Header);
      if (!column.Key.empty()) {
        auto [at, added] = seen.emplace(column.Key, static_cast<int>(c));
        if (!added)
          Fail(line, static_cast<int>(c) + 1,
               "column " + Quote(column.Header) + " repeats column " +
                   std::to_string(at->second + 1));
      }
      _Columns.push_back(std::move(column));
    }
    // Gives the column of a normalized key, or -1.
    auto find = [&](const char* key) {
      auto it = seen.find(key);
      return it == seen.end() ? -1 : it->second;
    };
    _LevelColumn = find("level");
    if (_LevelColumn < 0) _LevelColumn = find("lvl");
    // A level column decides for the indented form even when "Parent" and "Child" are there as
    // well; those then become ordinary product attributes below.
    if (_LevelColumn < 0) {
      _ParentColumn = find("parent");
      _ItemColumn = find("child");
      if (_ParentColumn < 0 || _ItemColumn < 0)
        Fail(line, 1,
             "the header names no level column (\"Level\", \"Lvl\") and no \"Parent\" and "
             "\"Child\" columns");
      _Columns[static_cast<std::size_t>(_ParentColumn)].Role = Role_Parent;
      _Columns[static_cast<std::size_t>(_ItemColumn)].Role = Role_Child;
    } else {
      // The order of kItemNames decides, not that of the columns. Names that lose, such as "Item"
      // beside "Part Number", keep Role_Ignored and are given a role in the loop below.
      for (const char* name : kItemNames)
        if (_ItemColumn < 0) _ItemColumn = find(name);
      if (_ItemColumn < 0)
        Fail(line, 1,
             "the header names no item column (\"Part Number\", \"Item\", \"Number\", \"Item "
             "Number\", \"P/N\")");
      _Columns[static_cast<std::size_t>(_LevelColumn)].Role = Role_Level;
      _Columns[static_cast<std::size_t>(_ItemColumn)].Role = Role_Item;
    }
    // The fixed attributes go in first and without a column, so that the enumerators hold as
    // indices and the types have these attributes even when the sheet gives none of them.
    for (int k = 0; k < Product_Fixed; ++k) _Product.push_back({kProductFixed[k], -1, true});
    for (int k = 0; k < Usage_Fixed; ++k) _Usage.push_back({kUsageFixed[k], -1, true});
    _Product[Product_PartNumber].Column = _ItemColumn;
    for (std::size_t c = 0; c < _Columns.size(); ++c) {
      Column& column = _Columns[c];
      if (column.Role != Role_Ignored) continue;
      const std::string& key = column.Key;
      if (key.empty()) {
        // A column without a header is worth a warning only when some row has a value in it;
        // trailing separators alone stay silent.
        for (std::size_t r = header + 1; r < _Records.Count(); ++r)
          if (!_Records.Field(r, c).empty()) {
            Warn(line, static_cast<int>(c) + 1,
                 "column " + std::to_string(c + 1) + " has no header; it is ignored");
            break;
          }
        continue;
      }
      // Ties the column to a fixed attribute, which takes one column: with both "Description" and
      // "Desc" in the header, the second is refused and the message names the first, counted from
      // 1.
      auto fixed = [&](Role role, int attribute) {
        int& given =
            (role == Role_Product ? _Product : _Usage)[static_cast<std::size_t>(attribute)].Column;
        if (given >= 0)
          Fail(line, static_cast<int>(c) + 1,
               "column " + Quote(column.Header) + " gives the same attribute as column " +
                   std::to_string(given + 1));
        column.Role = role;
        column.Attribute = attribute;
        (role == Role_Product ? _Product : _Usage)[static_cast<std::size_t>(attribute)].Column =
            static_cast<int>(c);
      };
      if (key == "name")
        fixed(Role_Product, Product_Name);
      else if (OneOf(key, {"description", "desc"}))
        fixed(Role_Product, Product_Description);
      else if (key == "instanceid")
        fixed(Role_Usage, Usage_InstanceId);
      else if (key == "instancename")
        fixed(Role_Usage, Usage_InstanceName);
      else if (OneOf(key, {"referencedesignator", "referencedesignators", "refdes", "designator",
                           "designators"}))
        fixed(Role_Usage, Usage_Designator);
      else {
        // Values that belong to one use of a part rather than to the part.
        bool usage = OneOf(key, {"qty", "quantity", "unit", "uom", "findnumber", "findno", "find",
                                 "position", "pos", "item", "itemno"});
        // "Qty" goes to the usage, "Material" to the part. "Item" gets here when another column
        // holds the part number, and is then a position in the assembly.
        auto& list = usage ? _Usage : _Product;
        column.Role = usage ? Role_Usage : Role_Product;
        // The size before the push is the index the new attribute gets.
        column.Attribute = static_cast<int>(list.size());
        list.push_back({column.Header, static_cast<int>(c), false});
      }
    }
    // A header written as one of the fixed identifiers cannot be a second attribute by it.
    for (const auto* list : {&_Product, &_Usage})
      for (const Attribute& a : *list)
        if (!a.Fixed)
          for (const Attribute& b : *list)
            if (b.Fixed && a.Id == b.Id)
              Fail(line, a.Column + 1, "column " + Quote(a.Id) + " repeats an attribute");
  }

  // Settles one kind per column from all its values, since an attribute has a single kind in the
  // dictionary. The set of possible kinds only shrinks from row to row, and empty cells leave it
  // alone.
  void FindKinds() {
    for (auto* list : {&_Product, &_Usage}) {
      for (Attribute& a : *list) {
        // A fixed attribute stays text even when its values look like numbers, so a part named
        // "1200" keeps its name as written.
        if (a.Fixed || a.Column < 0) continue;
        for (std::size_t r = _Header + 1; r < _Records.Count(); ++r) {
          std::string_view v = _Records.Field(r, static_cast<std::size_t>(a.Column));
          if (!v.empty()) a.Fits &= ZEMPLMCsvValue::Fits(v, a.Fits, &_Dates);
          if (a.Fits == 0) break;  // a text column: no value can change that
        }
        a.Kind = ZEMPLMCsvValue::KindOf(a.Fits);
      }
    }
  }

  // The records below the header that are not blank, in file order. Each build calls it once: a
  // second call would repeat the warnings.
  std::vector<std::size_t> DataRows() {
    std::vector<std::size_t> rows;
    rows.reserve(_Records.Count());
    for (std::size_t r = _Header + 1; r < _Records.Count(); ++r) {
      if (IsBlank(r)) continue;
      // Only fields with text past the last header count, so trailing separators pass. One warning
      // per row is enough.
      for (std::size_t c = _Columns.size(); c < _Records.FieldCount(r); ++c)
        if (!_Records.Field(r, c).empty()) {
          Warn(_Records.FieldLine(r, c), static_cast<int>(c) + 1,
               "the row has more fields than the header; the extra ones are ignored");
          break;
        }
      rows.push_back(r);
    }
    return rows;
  }

  // The part of that number, made at its first mention.
  std::int32_t ReferenceOf(std::string_view partNumber) {
    return ReferenceOf(partNumber, HashOf(partNumber));
  }
  std::int32_t ReferenceOf(std::string_view partNumber, std::uint32_t hash) {
    // Grown before the search, as growing moves the slots. At least half of them stay free, so the
    // probing below is sure to end at a free one.
    if ((_References.size() + 1) * 2 > _PartSlots.size()) GrowPartSlots(_References.size() + 1);
    const std::size_t mask = _PartSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      PartSlot& slot = _PartSlots[i];
      if (slot.Reference < 0) {
        // The new part's number is the count of parts so far; it is its index in _References once
        // the next line has run.
        slot = {hash, static_cast<std::int32_t>(_References.size())};
        _References.push_back({partNumber});
        // Adds the part's block of rows, one entry per product attribute, so that part r has its
        // values at r times the attribute count. This can move the array: a pointer into it does
        // not survive the making of a part.
        _ProductValues.resize(_ProductValues.size() + _Product.size(), -1);
        return slot.Reference;
      }
      // The hash is compared first, which spares reading the text of most other parts met on the
      // way.
      if (slot.Hash == hash &&
          _References[static_cast<std::size_t>(slot.Reference)].PartNumber == partNumber)
        return slot.Reference;
    }
  }

  static std::uint32_t HashOf(std::string_view text) {
    std::size_t h = std::hash<std::string_view>()(text);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

  // Asks for the slot a part number starts at to be brought into the cache: with a million
  // parts the index is far larger than the cache, and the lookups otherwise wait on memory in
  // turn.
  void PrefetchPart(std::uint32_t hash) const {
    // There is nothing to fetch before the first growth, and the mask needs a size above zero.
    if (_PartSlots.empty()) return;
    const PartSlot* slot = _PartSlots.data() + (hash & (_PartSlots.size() - 1));
#if defined(__x86_64__)
    // GCC drops __builtin_prefetch here as having no effect.
    asm volatile("prefetcht0 %0" : : "m"(*slot));
#else
    __builtin_prefetch(slot);
#endif
  }

  // Room for `count` parts at half the slots at most.
  void GrowPartSlots(std::size_t count) {
    // The size stays a power of two so that a mask can replace the remainder: 20 parts ask for 40
    // slots and get 64.
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    if (size <= _PartSlots.size()) return;
    std::vector<PartSlot> old(size, PartSlot{});
    // After the swap _PartSlots is the larger, empty table and old holds the entries to move.
    old.swap(_PartSlots);
    const std::size_t mask = size - 1;
    // The stored hashes place the entries again without reading any part number. The parts are
    // known to differ, so the first free slot will do.
    for (const PartSlot& slot : old) {
      if (slot.Reference < 0) continue;
      std::size_t i = slot.Hash & mask;
      while (_PartSlots[i].Reference >= 0) i = (i + 1) & mask;
      _PartSlots[i] = slot;
    }
  }

  // The part's values from a row: the first row that gives a value sets it, a later row
  // giving another is reported.
  void SetPartValues(std::int32_t reference, std::size_t record) {
    // The pointer holds as long as no part is made, which nothing below does.
    std::int32_t* values = &_ProductValues[static_cast<std::size_t>(reference) * _Product.size()];
    // Starts at 1 because attribute 0 is the part number, which the Reference itself holds.
    for (std::size_t a = 1; a < _Product.size(); ++a) {
      int column = _Product[a].Column;
      std::string_view v = Cell(record, column);
      // An empty cell neither sets a value nor contradicts one, so later uses of a part may leave
      // its columns blank.
      if (v.empty()) continue;
      if (values[a] < 0) {
        values[a] = static_cast<std::int32_t>(record);
      } else {
        std::string_view before = Cell(static_cast<std::size_t>(values[a]), column);
        if (before != v)
          Warn(LineOf(record, column), column + 1,
               "part " + Quote(_References[static_cast<std::size_t>(reference)].PartNumber) +
                   " has " + Quote(_Product[a].Id) + " " + Quote(v) + " here but " + Quote(before) +
                   " on line " +
                   std::to_string(LineOf(static_cast<std::size_t>(values[a]), column)) +
                   "; the first is kept");
      }
    }
  }

  // Appends the node; callers find it at the end of _Nodes. A parent must be in already, which
  // keeps the tree order that HasChildren, ToJson and Write count on. The limit is tested first,
  // so a list that expands without measure stops here.
  void AddNode(std::int32_t parent, std::int32_t reference, std::int32_t record, std::int32_t row,
               int line, int column) {
    if (static_cast<std::int64_t>(_Nodes.size()) >= _Options.MaxNodes)
      Fail(line, column,
           "the structure has more than " + std::to_string(_Options.MaxNodes) + " nodes");
    _Nodes.push_back({parent, reference, record, row, 0, {}});
    if (reference >= 0) ++_References[static_cast<std::size_t>(reference)].Uses;
    if (parent >= 0) {
      // The root standing for the file has no part to mark; TypeOf makes it an assembly by itself.
      std::int32_t above = _Nodes[static_cast<std::size_t>(parent)].Reference;
      if (above >= 0) _References[static_cast<std::size_t>(above)].HasChildren = true;
    }
  }

  // The level as a number, not yet related to the first row's. Its base depends on the style: "1"
  // is level 1 in both, but an outline number is never below 1, whereas a plain level may be 0.
  int Level(std::size_t record, LevelStyle style) {
    std::string_view v = Cell(record, _LevelColumn);
    int line = LineOf(record, _LevelColumn), column = _LevelColumn + 1;
    if (v.empty()) Fail(line, column, "empty level");
    if (style == Level_Outline) {
      // A plain number passes among outline numbers, as the top row "1" above "1.1" has no dot of
      // its own.
      if (!IsOutline(v) && v.find_first_not_of("0123456789") != std::string_view::npos)
        Fail(line, column, "level " + Quote(v) + " is not an outline number such as 1.2.3");
      // The count of numbers is the count of dots plus one: "1.2.3" is level 3, whatever the
      // numbers are.
      return static_cast<int>(std::count(v.begin(), v.end(), '.')) + 1;
    }
    // Leading dots are decoration and are not counted: "..2" is level 2 by its digit. A cell of
    // dots alone leaves nothing and is refused below.
    std::string_view digits = v.substr(std::min(v.find_first_not_of('.'), v.size()));
    // Six digits at most keep the sum below within an int.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      Fail(line, column, "level " + Quote(v) + " is not a number");
    int level = 0;
    for (char c : digits) level = level * 10 + (c - '0');
    return level;
  }

  void BuildIndented() {
    std::vector<std::size_t> rows = DataRows();
    if (rows.empty()) Fail(_Records.Line(_Header), 1, "the file has no rows below its header");
    ZEMProgress progress(ZEMUnicodeString("building the structure"),
                         static_cast<std::int64_t>(rows.size()));
    // Room for a different part on every row, so the table is not moved during the loop and the
    // slot fetched ahead is the one later searched.
    GrowPartSlots(rows.size());
    LevelStyle style = Level_Number;
    // One outline number makes the whole column outline, because the plain rows around it cannot
    // tell the style by themselves.
    for (std::size_t r : rows)
      if (IsOutline(Cell(r, _LevelColumn))) style = Level_Outline;
    // The levels are read and checked in full before the first node is made, so the loop below can
    // rely on them.
    std::vector<int> levels(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) levels[i] = Level(rows[i], style);
    const int top = levels[0];
    if (top > 1)
      Fail(LineOf(rows[0], _LevelColumn), _LevelColumn + 1,
           "the first row is at level " + std::to_string(top) +
               "; a structure starts at level 0 or 1");
    std::size_t tops = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int line = LineOf(rows[i], _LevelColumn), column = _LevelColumn + 1;
      if (levels[i] < top)
        Fail(line, column,
             "level " + std::to_string(levels[i]) + " is above the first row's level " +
                 std::to_string(top));
      // Levels 0, 1, 3 are refused because the third row would have no parent at level 2. Going
      // back up by several levels, as in 0, 1, 2, 0, is fine.
      if (i && levels[i] > levels[i - 1] + 1)
        Fail(line, column,
             "level " + std::to_string(levels[i]) + " follows level " +
                 std::to_string(levels[i - 1]) +
                 ": a row is at most one level below the row before it");
      // Depth counts from the first row's level, so a list starting at 1 may go as deep as one
      // starting at 0.
      if (levels[i] - top >= _Options.MaxDepth)
        Fail(line, column,
             "the structure is deeper than " + std::to_string(_Options.MaxDepth) + " levels");
      tops += levels[i] == top;
    }
    // Several rows at the top level are the children of one root standing for the file.
    const int shift = tops > 1 ? 1 : 0;
    // With two rows at the top level, shift is 1: node 0 stands for the file, and the top rows
    // land at depth 1 below it.
    std::vector<std::int32_t> path;  // the node at each depth along the current row's path
    if (shift) {
      AddNode(-1, -1, -1, -1, 1, 1);
      path.push_back(0);
    }
    _Nodes.reserve(rows.size() + 1);
    constexpr std::size_t kAhead = 16;  // rows whose part is looked up ahead of use
    std::vector<std::uint32_t> hashes(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) hashes[i] = HashOf(Cell(rows[i], _ItemColumn));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::size_t r = rows[i];
      if (i + kAhead < rows.size()) PrefetchPart(hashes[i + kAhead]);
      std::string_view item = Cell(r, _ItemColumn);
      if (item.empty())
        Fail(LineOf(r, _ItemColumn), _ItemColumn + 1, "empty item: a row needs a part number");
      std::size_t depth = static_cast<std::size_t>(levels[i] - top + shift);
      // Cuts the path back to the row's ancestors. After levels 0, 1, 2, a row at level 1 leaves
      // the root alone in it, and the row's parent is path[0]. The check above on levels means
      // this never lengthens the path.
      path.resize(depth);
      std::int32_t reference = ReferenceOf(item, hashes[i]);
      // After ReferenceOf, which may have made the part and its block of values.
      SetPartValues(reference, r);
      // At depth 0 there is neither a parent nor a usage, so Record is -1; the row is still given
      // as Row for messages.
      AddNode(depth ? path[depth - 1] : -1, reference, depth ? static_cast<std::int32_t>(r) : -1,
              static_cast<std::int32_t>(r), LineOf(r, _ItemColumn), _ItemColumn + 1);
      path.push_back(static_cast<std::int32_t>(_Nodes.size() - 1));
      progress.Step();
      // The user's Cancel stops the reading here; the caller sees the request.
      if (ZEMProgress::IsCancelRequested()) Fail(LineOf(r, _ItemColumn), _ItemColumn + 1, "canceled");
    }
  }

  // Works in three passes: the rows are grouped by parent part, the tops are found among the
  // parts, and the tree is expanded from the tops with a stack of its own instead of recursion, as
  // the depth may reach MaxDepth.
  void BuildParentChild() {
    std::vector<std::size_t> rows = DataRows();
    if (rows.empty()) Fail(_Records.Line(_Header), 1, "the file has no rows below its header");
    ZEMProgress progress(ZEMUnicodeString("building the structure"),
                         static_cast<std::int64_t>(rows.size()));
    std::vector<std::vector<std::size_t>> uses;  // rows by parent part
    std::vector<char> isChild;
    std::vector<std::size_t> named;          // the first row naming each part as a parent
    std::vector<std::int32_t> explicitTops;  // parts of rows with an empty parent
    // The three lists are indexed by part and must follow _References, so this runs after each
    // ReferenceOf that may have made a part.
    auto grow = [&] {
      uses.resize(_References.size());
      isChild.resize(_References.size(), 0);
      named.resize(_References.size(), 0);
    };
    for (std::size_t r : rows) {
      std::string_view child = Cell(r, _ItemColumn), parent = Cell(r, _ParentColumn);
      if (child.empty())
        Fail(LineOf(r, _ItemColumn), _ItemColumn + 1, "empty child: a row needs a part number");
      std::int32_t c = ReferenceOf(child);
      // A row describes its child. The parent cell only names a part, whose values come from the
      // rows where it is the child.
      SetPartValues(c, r);
      grow();
      if (parent.empty()) {
        // A part given twice as a top is one top.
        if (std::find(explicitTops.begin(), explicitTops.end(), c) == explicitTops.end())
          explicitTops.push_back(c);
        continue;
      }
      isChild[static_cast<std::size_t>(c)] = 1;
      std::int32_t p = ReferenceOf(parent);
      grow();
      // Keeps the first row that names the parent, for the message about a missing one.
      if (uses[static_cast<std::size_t>(p)].empty()) named[static_cast<std::size_t>(p)] = r;
      uses[static_cast<std::size_t>(p)].push_back(r);
    }
    std::vector<std::int32_t> tops;
    for (std::size_t p = 0; p < _References.size(); ++p) {
      // A top is a part that has children and is no row's child.
      if (uses[p].empty() || isChild[p]) continue;
      // Those named as tops are added after this loop; taking them here too would put them in
      // twice.
      if (std::find(explicitTops.begin(), explicitTops.end(), static_cast<std::int32_t>(p)) !=
          explicitTops.end())
        continue;
      // When the list names its tops (rows with an empty parent), every other parent must be
      // a child somewhere.
      if (!explicitTops.empty())
        Fail(LineOf(named[p], _ParentColumn), _ParentColumn + 1,
             "parent " + Quote(_References[p].PartNumber) +
                 " is missing: it is no row's child and no top row");
      tops.push_back(static_cast<std::int32_t>(p));
    }
    // A part with an empty parent on one row and a real one on another is reached through that
    // parent, so it is no top.
    for (std::int32_t t : explicitTops)
      if (!isChild[static_cast<std::size_t>(t)]) tops.push_back(t);
    if (tops.empty())
      Fail(LineOf(rows[0], _ParentColumn), _ParentColumn + 1,
           "the list has no top: every parent is also a child (the rows make a cycle)");
    // Part numbers are indexed by first mention, so this puts the tops in the order the file
    // brings them up.
    std::sort(tops.begin(), tops.end());
    const bool shift = tops.size() > 1;
    if (shift) AddNode(-1, -1, -1, -1, 1, 1);
    // Depth first, one node per use; a part met again on its own path contains itself.
    struct Step {
      std::int32_t Reference;
      std::int32_t Parent;
      std::int64_t Record;  // -1 for a top
      int Depth;
      // A step that marks the end of a part's subtree; of its other fields only Reference is read.
      bool Leave;
    };
    std::vector<char> onPath(_References.size(), 0);
    std::vector<char> rowUsed(_Records.Count(), 0);
    std::vector<Step> stack;
    // Pushed last to first, so that the first top is popped first and the nodes come out in file
    // order.
    for (std::size_t k = tops.size(); k-- > 0;)
      stack.push_back({tops[k], shift ? 0 : -1, -1, shift ? 1 : 0, false});
    while (!stack.empty()) {
      Step s = stack.back();
      stack.pop_back();
      auto ref = static_cast<std::size_t>(s.Reference);
      if (s.Leave) {
        onPath[ref] = 0;
        continue;
      }
      int line = s.Record < 0 ? 1 : LineOf(static_cast<std::size_t>(s.Record), _ItemColumn);
      // With T over A, A over B and B over A, the second A arrives while the first is still on the
      // path. Two uses of A side by side are fine, as the first has left the path by then.
      if (onPath[ref])
        Fail(line, _ItemColumn + 1,
             "part " + Quote(_References[ref].PartNumber) + " contains itself");
      if (s.Depth >= _Options.MaxDepth)
        Fail(line, _ItemColumn + 1,
             "the structure is deeper than " + std::to_string(_Options.MaxDepth) + " levels");
      AddNode(s.Parent, s.Reference, static_cast<std::int32_t>(s.Record),
              static_cast<std::int32_t>(s.Record), line, _ItemColumn + 1);
      if (s.Record >= 0) rowUsed[static_cast<std::size_t>(s.Record)] = 1;
      progress.Step();
      if (ZEMProgress::IsCancelRequested()) Fail(line, _ItemColumn + 1, "canceled");
      auto node = static_cast<std::int32_t>(_Nodes.size() - 1);
      onPath[ref] = 1;
      // Pushed before the children, so it is popped after the last of their subtrees and takes the
      // part off the path at that moment.
      stack.push_back({s.Reference, 0, 0, 0, true});
      const auto& below = uses[ref];
      // Backwards again for the order of the rows. ReferenceOf finds parts made in the first pass
      // and makes none, so uses and onPath keep their sizes.
      for (std::size_t k = below.size(); k-- > 0;)
        stack.push_back({ReferenceOf(Cell(below[k], _ItemColumn)), node,
                         static_cast<std::int64_t>(below[k]), s.Depth + 1, false});
    }
    // A cycle beside a good tree has no top of its own: with T over C, A over B and B over A, the
    // last two rows are never walked. They are found here rather than dropped in silence.
    for (std::size_t r : rows)
      if (!Cell(r, _ParentColumn).empty() && !rowUsed[r])
        Fail(
            LineOf(r, _ParentColumn), _ParentColumn + 1,
            "parent " + Quote(Cell(r, _ParentColumn)) + " is below no top (the rows make a cycle)");
  }

  // The name, or else the description, or else the part number; the root standing for the file
  // takes the document's name.
  std::string_view BaseLabel(const Node& node) const {
    if (node.Reference < 0) return _Document;
    const std::int32_t* values =
        &_ProductValues[static_cast<std::size_t>(node.Reference) * _Product.size()];
    for (int a : {Product_Name, Product_Description})
      if (values[a] >= 0)
        return Cell(static_cast<std::size_t>(values[a]),
                    _Product[static_cast<std::size_t>(a)].Column);
    return _References[static_cast<std::size_t>(node.Reference)].PartNumber;
  }

  // The children of node p are children[start[p]] to children[start[p + 1] - 1], in order
  // (tree order interleaves them with their descendants).
  void ChildLists(std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& children) const {
    const std::size_t count = _Nodes.size();
    // Counts are kept one place further on, so that the running sum turns them into starts: child
    // counts 2, 0, 1 give starts 0, 2, 2, 3. The extra entry at the end closes the last node's
    // range.
    start.assign(count + 1, 0);
    children.assign(count, 0);
    for (const Node& node : _Nodes)
      if (node.Parent >= 0) ++start[static_cast<std::size_t>(node.Parent) + 1];
    for (std::size_t i = 0; i < count; ++i) start[i + 1] += start[i];
    // The next free place of each parent, on a copy, as the starts themselves must stay. Filling
    // in tree order keeps siblings in their order.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
      if (_Nodes[i].Parent >= 0)
        children[fill[static_cast<std::size_t>(_Nodes[i].Parent)]++] =
            static_cast<std::uint32_t>(i);
  }

  // An indented list repeats a shared assembly's rows below each of its uses; uses that list
  // other children than the first are reported (a use listing none is taken as collapsed).
  void CheckSharedAssemblies() {
    std::vector<std::uint32_t> start, children;
    ChildLists(start, children);
    // The first use of each part that lists children; uses without any are passed over below and
    // cannot take this place.
    std::vector<std::int32_t> firstUse(_References.size(), -1);
    for (std::size_t i = 0; i < _Nodes.size(); ++i) {
      const Node& node = _Nodes[i];
      if (node.Reference < 0 || start[i] == start[i + 1]) continue;
      std::int32_t& first = firstUse[static_cast<std::size_t>(node.Reference)];
      if (first < 0) {
        first = static_cast<std::int32_t>(i);
        continue;
      }
      auto f = static_cast<std::size_t>(first);
      // Compares the direct children, part by part in order, so the same children in another order
      // count as different. A difference further down is reported at the assembly that has it.
      bool same = start[f + 1] - start[f] == start[i + 1] - start[i];
      for (std::uint32_t k = 0; same && k < start[i + 1] - start[i]; ++k)
        same = _Nodes[children[start[f] + k]].Reference == _Nodes[children[start[i] + k]].Reference;
      if (!same)
        Warn(LineOf(static_cast<std::size_t>(node.Row), _ItemColumn), _ItemColumn + 1,
             "part " + Quote(_References[static_cast<std::size_t>(node.Reference)].PartNumber) +
                 " has other children here than on line " +
                 std::to_string(LineOf(static_cast<std::size_t>(_Nodes[f].Row), _ItemColumn)));
    }
  }

  // Labels that repeat among siblings are numbered in order: "Bolt.1", "Bolt.2".
  void MakeLabels() {
    const std::size_t count = _Nodes.size();
    std::vector<std::uint32_t> start, children;
    ChildLists(start, children);
    // Every base label is set before the numbering, which compares siblings with each other.
    for (Node& node : _Nodes) node.Label = BaseLabel(node);
    std::vector<std::pair<std::string_view, std::uint32_t>> sorted;  // label, place among siblings
    for (std::size_t p = 0; p < count; ++p) {
      const std::uint32_t* first = children.data() + start[p];
      const std::size_t size = start[p + 1] - start[p];
      if (size < 2) continue;
      sorted.clear();
      for (std::size_t k = 0; k < size; ++k)
        sorted.emplace_back(_Nodes[first[k]].Label, static_cast<std::uint32_t>(k));
      // Pairs sort by label and then by place, so equal labels keep the siblings' order without a
      // stable sort.
      std::sort(sorted.begin(), sorted.end());
      // Equal labels are now together, in the siblings' order.
      for (std::size_t k = 0, end; k < size; k = end) {
        for (end = k + 1; end < size && sorted[end].first == sorted[k].first;) ++end;
        // Siblings Bolt, Nut, Bolt sort to Bolt 0, Bolt 2, Nut 1: the two bolts get numbers 1 and
        // 2, while the nut stands alone and keeps 0, which means no number.
        if (end - k > 1)
          for (std::size_t j = k; j < end; ++j)
            _Nodes[first[sorted[j].second]].Number = static_cast<std::int32_t>(j - k + 1);
      }
    }
  }

  // The node's label, in `buffer` when it is numbered.
  static std::string_view LabelOf(const Node& node, std::string& buffer) {
    // The view may point into the buffer, so it has to be used before the next call with the same
    // buffer.
    if (node.Number == 0) return node.Label;
    buffer.assign(node.Label);
    buffer += '.';
    buffer += std::to_string(node.Number);
    return buffer;
  }

  // The stored values of an object, by attribute index, empty ones left out. The views stay
  // valid until the next call for an object of the same type.
  template <typename Visit>
  void ProductValues(std::int32_t reference, Visit visit) const {
    // The root standing for the file has no row and no part number; its document name is its one
    // value.
    if (reference < 0) {
      visit(Product_Name, std::string_view(_Document));
      return;
    }
    // One buffer per attribute, so that the views of one object can be held together, as Write
    // does to sort them.
    if (_ProductBuffers.size() < _Product.size()) _ProductBuffers.resize(_Product.size());
    const std::int32_t* values =
        &_ProductValues[static_cast<std::size_t>(reference) * _Product.size()];
    visit(Product_PartNumber, _References[static_cast<std::size_t>(reference)].PartNumber);
    for (std::size_t a = 1; a < _Product.size(); ++a) {
      const Attribute& attribute = _Product[a];
      // Fixed attributes that the sheet does not give have no column and are left out.
      if (attribute.Column < 0) continue;
      std::string_view v = ZEMPLMCsvValue::Stored(
          values[a] < 0 ? std::string_view()
                        : Cell(static_cast<std::size_t>(values[a]), attribute.Column),
          attribute.Kind, attribute.Fits, _ProductBuffers[a], &_Dates);
      if (!v.empty()) visit(static_cast<int>(a), v);
    }
  }
  template <typename Visit>
  void UsageValues(std::int32_t record, Visit visit) const {
    // The record must be a real row; both callers test Record before they come here.
    if (_UsageBuffers.size() < _Usage.size()) _UsageBuffers.resize(_Usage.size());
    for (std::size_t a = 0; a < _Usage.size(); ++a) {
      const Attribute& attribute = _Usage[a];
      if (attribute.Column < 0) continue;
      std::string_view v =
          ZEMPLMCsvValue::Stored(Cell(static_cast<std::size_t>(record), attribute.Column),
                                 attribute.Kind, attribute.Fits, _UsageBuffers[a], &_Dates);
      if (!v.empty()) visit(static_cast<int>(a), v);
    }
  }

  // Nodes are in tree order: a node has children when the next one is its child. Assemblies
  // open expanded, as a STEP file's do, so that a search reaches the whole structure.
  bool HasChildren(std::size_t node) const {
    return node + 1 < _Nodes.size() && _Nodes[node + 1].Parent == static_cast<std::int32_t>(node);
  }

  // A part with children at one use is an assembly at all of them, even where a use lists none,
  // because the type belongs to the part and not to the node.
  std::string TypeOf(std::int32_t reference) const {
    return reference < 0 || _References[static_cast<std::size_t>(reference)].HasChildren
               ? "Assembly"
               : "Part";
  }

  std::string _Source;
  const ZEMPLMCsvOptions& _Options;
  std::vector<std::string>* _pWarnings;  // borrowed, or null
  std::string _Document;
  ZEMPLMCsvRecords _Records;
  std::size_t _Header = 0;
  std::vector<Column> _Columns;
  // -1 while not found. _ParentColumn is set for parent and child lists alone.
  int _LevelColumn = -1, _ItemColumn = -1, _ParentColumn = -1;
  std::vector<Attribute> _Product, _Usage;
  std::vector<Reference> _References;
  // The part numbers' index, open addressing on their hash: a million rows name most parts
  // once, and a node of a map for each would cost an allocation and a cache miss.
  struct PartSlot {
    std::uint32_t Hash = 0;
    std::int32_t Reference = -1;  // -1: free
  };
  std::vector<PartSlot> _PartSlots;
  // For each part and product attribute, the row that gives the value (-1: none).
  std::vector<std::int32_t> _ProductValues;
  std::vector<Node> _Nodes;
  // Mutable because ToJson and Write are const but convert values as they go, through this memo
  // and the buffers below.
  mutable ZEMPLMCsvValue::DateMemo _Dates;
  mutable std::vector<std::string> _ProductBuffers, _UsageBuffers;  // for stored values
};

json AttributesJson(const std::vector<Attribute>& attributes) {
  json list = json::array();
  for (const Attribute& a : attributes)
    list.push_back({{"id", a.Id}, {"display", a.Id}, {"kind", ZEMPLMCsvValue::KindName(a.Kind)}});
  return list;
}

json Builder::ToJson() const {
  json types = json::array();
  // Product carries the attributes, and Part and Assembly inherit them, so a part has the same
  // attributes whichever of the two it becomes.
  types.push_back({{"name", "Product"},
                   {"display", "Product"},
                   {"super", "PLMCoreReference"},
                   {"abstract", true},
                   {"attributes", AttributesJson(_Product)}});
  types.push_back({{"name", "Part"}, {"display", "Part"}, {"super", "Product"}});
  types.push_back({{"name", "Assembly"}, {"display", "Assembly"}, {"super", "Product"}});
  types.push_back({{"name", "Component"},
                   {"display", "Component"},
                   {"super", "PLMCoreInstance"},
                   {"attributes", AttributesJson(_Usage)}});
  std::vector<char> written(_References.size(), 0);
  // Built from the last node back, so that every node's children are complete when it is
  // moved into its parent (children come after their parent in tree order).
  std::vector<json> nodes(_Nodes.size());
  // Node i is moved away at the end of its turn. Its children have higher indices and were moved
  // into it before, so nothing is added to it afterwards.
  for (std::size_t i = _Nodes.size(); i-- > 0;) {
    const Node& n = _Nodes[i];
    json& node = nodes[i];
    std::string label;
    node["label"] = std::string(LabelOf(n, label));
    if (n.Record >= 0) {
      json attrs = json::object();
      UsageValues(n.Record, [&](int a, std::string_view v) {
        attrs[_Usage[static_cast<std::size_t>(a)].Id] = std::string(v);
      });
      node["instance"] = {{"type", "Component"}, {"attrs", std::move(attrs)}};
    } else if (n.Parent >= 0) {
      // A top below the root standing for the file has no row of its own in a parent and child
      // list: its instance is written without values.
      node["instance"] = {{"type", "Component"}};
    }
    // The children were appended last one first; turning them round once is cheaper than inserting
    // each at the front.
    if (auto it = node.find("children"); it != node.end()) std::reverse(it->begin(), it->end());
    if (HasChildren(i)) node["expanded"] = true;
    if (i > 0) {
      json& parent = nodes[static_cast<std::size_t>(n.Parent)];
      parent["children"].push_back(std::move(node));
    }
  }
  // References in place at their first use in tree order, by their id afterwards.
  std::vector<json*> order;
  order.reserve(_Nodes.size());
  std::vector<json*> stack{&nodes[0]};
  while (!stack.empty()) {
    json* node = stack.back();
    stack.pop_back();
    order.push_back(node);
    if (auto it = node->find("children"); it != node->end())
      for (std::size_t k = it->size(); k-- > 0;) stack.push_back(&(*it)[k]);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::int32_t r = _Nodes[i].Reference;
    json& node = *order[i];
    // A part already written in full is named by its part number, which is the id it was given
    // there.
    if (r >= 0 && written[static_cast<std::size_t>(r)]) {
      node["reference"] = std::string(_References[static_cast<std::size_t>(r)].PartNumber);
      continue;
    }
    json attrs = json::object();
    ProductValues(r, [&](int a, std::string_view v) {
      attrs[_Product[static_cast<std::size_t>(a)].Id] = std::string(v);
    });
    json reference = {{"type", TypeOf(r)}, {"attrs", std::move(attrs)}};
    // A part used once needs no id, as nothing refers back to it.
    if (r >= 0 && _References[static_cast<std::size_t>(r)].Uses > 1) {
      reference["id"] = std::string(_References[static_cast<std::size_t>(r)].PartNumber);
      written[static_cast<std::size_t>(r)] = 1;
    }
    node["reference"] = std::move(reference);
  }
  return {{"format", "selectunder-structure"},
          {"version", 1},
          {"document", _Document},
          {"types", std::move(types)},
          {"root", std::move(nodes[0])}};
}

AttrTypes AttrKind(ZEMPLMCsvValue::Kind kind) {
  switch (kind) {
    case ZEMPLMCsvValue::Kind_Boolean:
      return AttrType_Boolean;
    case ZEMPLMCsvValue::Kind_Integer:
      return AttrType_Integer;
    case ZEMPLMCsvValue::Kind_Real:
      return AttrType_Real;
    case ZEMPLMCsvValue::Kind_Date:
      return AttrType_Date;
    case ZEMPLMCsvValue::Kind_Text:
      break;
  }
  return AttrType_String;
}

void AddType(ZEMPLMDictionary& dictionary, const char* name, const char* super, bool abstract,
             const std::vector<Attribute>& attributes) {
  ZEMPLMType::Definition d;
  d.Name = ZEMString(name);
  d.Display = ZEMUnicodeString(name);
  d.Super = ZEMString(super);
  d.Abstract = abstract;
  std::vector<ZEMPLMAttribute::Definition> list;
  for (const Attribute& a : attributes) {
    ZEMPLMAttribute::Definition ad;
    ad.Id = ZEMString(a.Id);
    ad.Display = ZEMUnicodeString(a.Id);
    ad.Kind = AttrKind(a.Kind);
    list.push_back(std::move(ad));
  }
  ZEMUnicodeString problem;
  // The dictionary's refusal has no cell to point at, so it is placed at the start of the file.
  if (!dictionary.AddType(std::move(d), std::move(list), problem))
    throw InputError{1, 1, problem.ToUtf8()};
}

// The rows the JSON import writes for the document ToJson gives: objects numbered in order
// of first use in tree order (a node's reference before its instance), values in attribute
// order, nodes in tree order.
void Builder::Write(ZEMPLMRepository& repository) const {
  ZEMPLMDictionary dictionary;
  AddType(dictionary, "Product", "PLMCoreReference", true, _Product);
  AddType(dictionary, "Part", "Product", false, {});
  AddType(dictionary, "Assembly", "Product", false, {});
  AddType(dictionary, "Component", "PLMCoreInstance", false, _Usage);
  ZEMUnicodeString problem;
  // The dictionary must be finished and stored first: the type and attribute numbers taken from it
  // below are what the rows refer to.
  if (!dictionary.Finish(problem) || !repository.WriteDictionary(dictionary, problem))
    throw InputError{1, 1, problem.ToUtf8()};
  // A write that fails leaves its reason in the repository; throwing stops the import at the first
  // one.
  auto check = [&](bool ok) {
    if (!ok) throw InputError{1, 1, repository.Problem().ToUtf8()};
  };
  ZEMPLMType* product = dictionary.FindType(ZEMString("Product"));
  ZEMPLMType* component = dictionary.FindType(ZEMString("Component"));
  const std::int64_t partType = dictionary.TypeNumber(dictionary.FindType(ZEMString("Part")));
  const std::int64_t assemblyType =
      dictionary.TypeNumber(dictionary.FindType(ZEMString("Assembly")));
  const std::int64_t componentType = dictionary.TypeNumber(component);
  // The dictionary's number for each attribute, at the attribute's index in _Product or _Usage, so
  // that the visitors below turn an index into a number without a search.
  std::vector<std::int64_t> productNumbers, usageNumbers;
  for (const Attribute& a : _Product)
    productNumbers.push_back(dictionary.AttributeNumber(product->FindAttribute(ZEMString(a.Id))));
  for (const Attribute& a : _Usage)
    usageNumbers.push_back(dictionary.AttributeNumber(component->FindAttribute(ZEMString(a.Id))));
  check(repository.WriteInfo("document", _Document));
  check(repository.WriteInfo("nodeCount", std::to_string(_Nodes.size())));
  ZEMProgress progress(ZEMUnicodeString("importing"), static_cast<std::int64_t>(_Nodes.size()));
  // 0 means not written yet, which works because objects are numbered from 1.
  std::vector<std::int64_t> referenceNumber(_References.size(), 0);
  std::vector<std::int64_t> firstNumber(_Nodes.size(), 0), secondNumber(_Nodes.size(), 0);
  std::int64_t objects = 0;
  std::vector<std::pair<std::int64_t, std::string_view>>
      values;  // in attribute number order when written
  auto writeValues = [&](std::int64_t object) {
    // The values hold views into the conversion buffers, so they are written and cleared before
    // the next object's are gathered.
    std::sort(values.begin(), values.end());
    for (const auto& [number, value] : values)
      check(repository.WriteValue({0, object, number, value}));
    values.clear();
  };
  for (std::size_t i = 0; i < _Nodes.size(); ++i) {
    const Node& n = _Nodes[i];
    // For A with two uses of B, A is object 1, B is 2 and its first instance 3. The second use
    // finds B written, refers to 2 again and adds instance 4.
    bool fresh = n.Reference < 0 || referenceNumber[static_cast<std::size_t>(n.Reference)] == 0;
    if (fresh) {
      std::int64_t number = ++objects;
      // As in ToJson, a part has its part number as key only when it is used more than once.
      bool keyed = n.Reference >= 0 && _References[static_cast<std::size_t>(n.Reference)].Uses > 1;
      if (n.Reference >= 0) referenceNumber[static_cast<std::size_t>(n.Reference)] = number;
      std::string_view key = keyed ? _References[static_cast<std::size_t>(n.Reference)].PartNumber
                                   : std::string_view();
      bool assembly = n.Reference < 0 || _References[static_cast<std::size_t>(n.Reference)].HasChildren;
      check(repository.WriteObject({0, number, assembly ? assemblyType : partType, key}));
      ProductValues(n.Reference, [&](int a, std::string_view v) {
        values.emplace_back(productNumbers[static_cast<std::size_t>(a)], v);
      });
      writeValues(number);
      secondNumber[i] = number;
    } else {
      secondNumber[i] = referenceNumber[static_cast<std::size_t>(n.Reference)];
    }
    if (n.Parent >= 0) {
      std::int64_t number = ++objects;
      check(repository.WriteObject({0, number, componentType, {}}));
      if (n.Record >= 0)
        UsageValues(n.Record, [&](int a, std::string_view v) {
          values.emplace_back(usageNumbers[static_cast<std::size_t>(a)], v);
        });
      writeValues(number);
      // Stays 0 for the root, which has a reference but no instance.
      firstNumber[i] = number;
    }
  }
  std::string label;
  // The nodes come in a pass of their own, after every object they refer to has been written.
  for (std::size_t i = 0; i < _Nodes.size(); ++i) {
    const Node& n = _Nodes[i];
    ZEMPLMRepository::NodeRow row;
    row.Seq = static_cast<std::int64_t>(i) + 1;
    // Sequence numbers are the node indices plus one, so the parent's is its index plus one, and
    // the root's -1 becomes 0.
    row.Parent = n.Parent + 1;
    row.Kind = ZEMPLMRepository::Node_Occurrence;
    row.Label = LabelOf(n, label);
    row.Flags = HasChildren(i) ? ZEMPLMRepository::NodeFlag_Expanded : 0;
    row.First = firstNumber[i];
    row.Second = secondNumber[i];
    check(repository.WriteNode(row));
    progress.Step();
    // What was written so far is not committed; the importing methods close the repository when
    // they see the failure.
    if (ZEMProgress::IsCancelRequested()) throw InputError{1, 1, "canceled"};
  }
}

bool ReadWhole(const QString& path, std::string& oText, ZEMUnicodeString& oError) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    oError = ZEMUnicodeString(path.toStdString() + ": cannot read the file (" +
                              file.errorString().toStdString() + ")");
    return false;
  }
  // Read straight into the text: a file of a million rows is tens of megabytes.
  const qint64 size = file.size();
  // A source that gives no size starts with an empty text and is read by readAll below.
  oText.resize(static_cast<std::size_t>(size > 0 ? size : 0));
  qint64 got = oText.empty() ? 0 : file.read(oText.data(), size);
  if (got < 0) {
    oError = ZEMUnicodeString(path.toStdString() + ": cannot read the file (" +
                              file.errorString().toStdString() + ")");
    return false;
  }
  // Cut to what was really read, as the file may have become shorter since its size was taken.
  oText.resize(static_cast<std::size_t>(got));
  // Whatever a pipe or a growing file holds beyond the size first seen.
  QByteArray rest = file.readAll();
  oText.append(rest.constData(), static_cast<std::size_t>(rest.size()));
  return true;
}

// Runs the reader and turns its refusal into the message.
template <typename Then>
bool Run(std::string_view text, const QString& sourceName, const ZEMPLMCsvOptions& options,
         ZEMUnicodeString& oError, std::vector<std::string>* oWarnings, Then then) {
  std::string source = sourceName.toStdString();
  // The step that follows the reading runs inside the try as well, so a failure in ToJson or Write
  // becomes a message in the same way.
  try {
    Builder builder(source, options, oWarnings);
    // The document is called by the file's name without its folders, while messages carry the
    // source name as it was given.
    builder.Run(text, QFileInfo(sourceName).fileName().toStdString());
    then(builder);
    return true;
  } catch (const InputError& e) {
    oError = ZEMUnicodeString(source + ":" + std::to_string(e.Line) + ":" +
                              std::to_string(e.Column) + ": " + e.Text);
  } catch (const std::bad_alloc&) {
    oError = ZEMUnicodeString(source + ": out of memory");
  } catch (const std::exception& e) {
    oError = ZEMUnicodeString(source + ": " + e.what());
  }
  return false;
}

}  // namespace

bool ZEMPLMCsvReader::ReadText(std::string_view text, const QString& sourceName,
                               const ZEMPLMCsvOptions& options, json& oDocument,
                               ZEMUnicodeString& oError, std::vector<std::string>* oWarnings) {
  // The document is assigned once it is complete, so after a failure the caller's one is as it
  // was.
  return Run(text, sourceName, options, oError, oWarnings,
             [&](const Builder& b) { oDocument = b.ToJson(); });
}

bool ZEMPLMCsvReader::ReadFile(const QString& path, const ZEMPLMCsvOptions& options,
                               json& oDocument, ZEMUnicodeString& oError,
                               std::vector<std::string>* oWarnings) {
  std::string text;
  return ReadWhole(path, text, oError) &&
         ReadText(text, path, options, oDocument, oError, oWarnings);
}

bool ZEMPLMCsvReader::ImportText(std::string_view text, const QString& sourceName,
                                 const ZEMPLMCsvOptions& options, ZEMPLMRepository& repository,
                                 ZEMUnicodeString& oError, std::vector<std::string>* oWarnings) {
  // Writes the rows without committing or closing: both are left to the caller, who owns the
  // repository. After a failure some rows may have been written.
  return Run(text, sourceName, options, oError, oWarnings,
             [&](const Builder& b) { b.Write(repository); });
}

bool ZEMPLMCsvReader::ImportToFile(const QString& csvPath, const QString& dbPath,
                                   const ZEMPLMCsvOptions& options, ZEMUnicodeString& oError,
                                   std::vector<std::string>* oWarnings) {
  std::string text;
  // The text is read first, so that a file that cannot be read leads to no repository being
  // created.
  if (!ReadWhole(csvPath, text, oError)) return false;
  std::unique_ptr<ZEMPLMRepository> repository = ZEMPLMRepositoryFactory::Create(dbPath, {}, oError);
  if (!repository) return false;
  if (!ImportText(text, csvPath, options, *repository, oError, oWarnings)) {
    // Closed without Commit, so the rows written before the failure are not made final.
    repository->Close();
    return false;
  }
  return repository->Commit(oError);
}

bool ZEMPLMCsvReader::ImportToMemory(const QString& csvPath, const ZEMPLMCsvOptions& options,
                                     ZEMPLMRepository& oRepository, ZEMUnicodeString& oError,
                                     std::vector<std::string>* oWarnings) {
  std::string text;
  if (!ReadWhole(csvPath, text, oError)) return false;
  if (!oRepository.CreateInMemory(oError)) return false;
  // Commit runs only after a complete import, and its failure closes the repository just as a
  // failed import does.
  if (!ImportText(text, csvPath, options, oRepository, oError, oWarnings) ||
      !oRepository.Commit(oError)) {
    oRepository.Close();
    return false;
  }
  return true;
}

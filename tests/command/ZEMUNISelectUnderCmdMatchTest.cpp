// MatchesCriteria on the nodes of a JSON fixture: one node per kind of object, one table row
// per case of the PLM rule (types, related objects, patterns, "*", enumerations, exact and
// multi-valued values, booleans, numbers as text, dates with their modes and inversion, the
// reserved-by attribute and the exclusions).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMAttribute.h"
#include "tests/command/ZEMSelectUnderTestHost.h"
#include "tests/command/ZEMTestSelectUnderCmd.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

// Days of the fixture, at 00:00:00 UTC (the fixture's dates are read in UTC).
constexpr std::int64_t k20200301 = 1583020800;
// Nine days after 1 March: 1583020800 + 9 * 86400 = 1583798400.
constexpr std::int64_t k20200310 = 1583798400;
// Ten days after k20200310, that is 864000 seconds more. Together with 1 March it bounds the range
// used by the two-date rows.
constexpr std::int64_t k20200320 = 1584662400;
// Has nine digits where the days of 2020 have ten. Compared as text, "928195200" would sort after
// "1583798400", so the rows with 1999 hold only if dates are compared as numbers.
constexpr std::int64_t k19990601 = 928195200;

// Names one choice per row, not bits to combine: Match compares it for equality and sets at most
// one of the command's two related-object flags.
enum Related { None = 0, First = 1, Second = 2 };

// The rows fill this by position, so a field added or moved here has to be added or moved in every
// row.
struct MatchCase {
  const char* name;
  const char* node;  // label of a child of the fixture's root
  // An object of a derived type passes too, but not the reverse: node "tool" matches "Item", while
  // "plain" does not match "Tool".
  const char* type;
  Related related;
  // When empty, there is no value test: the values and the inversion are ignored, and the type and
  // the exclusions alone decide.
  const char* attribute;
  // The rows use 1 for texts, enumerations included, 4 for dates and 5 for booleans; with no
  // attribute it is 0.
  int kind;
  std::vector<std::string> values;  // as Apply hands them over: lower case, wrapped
  // Runs parallel to the values, one mode for each date, and stays empty for other kinds. Mode 1
  // is before the day and 2 after it, both leaving out the day itself; 0 and 3 both accept a time
  // within the day.
  std::vector<int> modes;
  // Turns the value test round, but not the type test or the exclusions. With several dates all
  // the inverted tests must hold: for before 1 March or after 20 March, 10 March passes and 1
  // March does not. A missing text attribute passes when inverted, a missing date does not.
  int invert;
  // Set in the enumeration and multi-valued rows, whose values carry no "*". There "released" must
  // equal the whole display text, and a longer text that contains it does not match.
  int exact;
  bool expected;
};

// The command takes its criteria as texts even for dates, so a day is handed over as decimal
// seconds: Day(k20200310) gives "1583798400".
std::string Day(std::int64_t seconds) { return std::to_string(seconds); }

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Each node label has to exist directly below the root of matching.json.
const std::vector<MatchCase>& Cases() {
  static const std::vector<MatchCase> cases = {
      // Patterns: the object side is lower-cased, the whole text must be covered.
      {"wrapped value found inside", "plain", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 0, 0, true},
      {"pattern covers whole text", "plain", "Item", Second, "V_Name", 1, {"h*t"}, {}, 0, 0, true},
      {"pattern must reach the end", "plain", "Item", Second, "V_Name", 1, {"h*o"}, {}, 0, 0, false},
      {"second value matches", "plain", "Item", Second, "V_Name", 1, {"*nut*", "*bolt*"}, {}, 0, 0, true},
      {"inverted pattern", "plain", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 1, 0, false},
      {"inverted pattern, attribute missing", "bare", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 1, 0, true},
      {"pattern against missing attribute", "bare", "Item", Second, "V_Name", 1, {"x*"}, {}, 0, 0, false},
      // The any value.
      {"star, attribute missing", "bare", "Item", Second, "V_Name", 1, {"*"}, {}, 0, 0, true},
      {"star inverted", "plain", "Item", Second, "V_Name", 1, {"*"}, {}, 1, 0, false},
      {"star, reserved by someone", "plain", "Item", Second, "V_reservedBy", 1, {"*"}, {}, 0, 0, true},
      {"star, reserved-by missing", "bare", "Item", Second, "V_reservedBy", 1, {"*"}, {}, 0, 0, false},
      {"star, reserved-by empty", "noreserve", "Item", Second, "V_reservedBy", 1, {"*"}, {}, 0, 0, false},
      {"star inverted, reserved", "plain", "Item", Second, "V_reservedBy", 1, {"*"}, {}, 1, 0, false},
      {"star inverted, not reserved", "bare", "Item", Second, "V_reservedBy", 1, {"*"}, {}, 1, 0, true},
      // No attribute: every object of the type, inversion ignored, exclusions kept.
      {"no attribute", "plain", "Item", Second, "", 0, {"zzz"}, {}, 0, 0, true},
      {"no attribute, inverted", "plain", "Item", Second, "", 0, {"zzz"}, {}, 1, 0, true},
      {"no attribute, derived type", "tool", "Item", Second, "", 0, {"zzz"}, {}, 0, 0, true},
      {"no attribute, other type", "other", "Item", Second, "", 0, {"zzz"}, {}, 0, 0, false},
      {"no attribute, excluded", "navrep", "Item", Second, "", 0, {"zzz"}, {}, 0, 0, false},
      {"type of its own chain", "tool", "Tool", Second, "V_Name", 1, {"*wrench*"}, {}, 0, 0, true},
      {"base object is not of the derived type", "plain", "Tool", Second, "", 0, {"*"}, {}, 0, 0, false},
      // Enumerations compare display texts exactly.
      {"enumeration display text", "plain", "Item", Second, "V_status", 1, {"released"}, {}, 0, 1, true},
      {"enumeration, longer display text", "released2", "Item", Second, "V_status", 1, {"released"}, {}, 0, 1, false},
      {"enumeration, attribute missing", "bare", "Item", Second, "V_status", 1, {"released"}, {}, 0, 1, false},
      {"enumeration key is not its text", "plain", "Item", Second, "V_status", 1, {"rel"}, {}, 0, 1, false},
      // Exact values of a multi-valued attribute need a ';' on each side.
      {"exact, inner value", "plain", "Item", Second, "V_tags", 1, {"b"}, {}, 0, 1, true},
      {"exact, first value has no ';' before", "plain", "Item", Second, "V_tags", 1, {"a"}, {}, 0, 1, false},
      {"exact, single value", "single", "Item", Second, "V_tags", 1, {"b"}, {}, 0, 1, true},
      {"exact, not part of a value", "single", "Item", Second, "V_tags", 1, {"bb"}, {}, 0, 1, false},
      // Booleans and numbers are texts.
      {"boolean true", "plain", "Item", Second, "V_active", 5, {"true"}, {}, 0, 0, true},
      {"boolean false object", "tool", "Item", Second, "V_active", 5, {"true"}, {}, 0, 0, false},
      {"number inside number", "plain", "Item", Second, "V_size", 2, {"*5*"}, {}, 0, 0, true},
      {"number equal", "single", "Item", Second, "V_size", 2, {"*5*"}, {}, 0, 0, true},
      {"number in a real", "plain", "Item", Second, "V_weight", 3, {"*5*"}, {}, 0, 0, true},
      // Dates: D1 mode 1 (before), D2 mode 2 (after), alternatives.
      {"before D1", "before", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, true},
      {"on D1's day", "onD1", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, false},
      {"between the days", "between", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, false},
      {"on D2's day", "onD2", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, false},
      {"after D2", "after", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, true},
      {"date missing", "bare", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 0, 0, false},
      // Inverted: the conjunction of the inverted tests.
      {"inverted, between", "between", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 1, 0, true},
      {"inverted, on D1's day", "onD1", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 1, 0, false},
      {"inverted, before D1", "before", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 1, 0, false},
      {"inverted, after D2", "after", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 1, 0, false},
      {"inverted, date missing", "bare", "Item", Second, "V_modified", 4, {Day(k20200301), Day(k20200320)}, {1, 2}, 1, 0, false},
      {"before a day of 1999", "plain", "Item", Second, "V_modified", 4, {Day(k19990601)}, {1}, 0, 0, false},
      {"1999 is before a day of 2020", "y1999", "Item", Second, "V_modified", 4, {Day(k20200310)}, {1}, 0, 0, true},
      {"same day, mode 0", "plain", "Item", Second, "V_modified", 4, {Day(k20200310)}, {0}, 0, 0, true},
      {"same day, mode 3", "between", "Item", Second, "V_modified", 4, {Day(k20200310)}, {3}, 0, 0, true},
      {"other day, mode 0", "onD1", "Item", Second, "V_modified", 4, {Day(k20200310)}, {0}, 0, 0, false},
      {"inverted same day", "plain", "Item", Second, "V_modified", 4, {Day(k20200310)}, {0}, 1, 0, false},
      {"inverted other day", "onD1", "Item", Second, "V_modified", 4, {Day(k20200310)}, {0}, 1, 0, true},
      // Exclusions, inverted or not.
      {"NavRep discipline", "navrep", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 0, 0, false},
      {"NavRep discipline, inverted", "navrep", "Item", Second, "V_Name", 1, {"*zzz*"}, {}, 1, 0, false},
      {"InstNavRep discipline", "instnavrep", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 0, 0, false},
      {"NavRepRef identifier", "navrepref", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 0, 0, false},
      {"ordinary discipline and identifier", "design", "Item", Second, "V_Name", 1, {"*hex*"}, {}, 0, 0, true},
      // Where the component comes from.
      {"instance of an occurrence", "plain", "ItemInst", First, "V_instName", 1, {"*plain*"}, {}, 0, 0, true},
      {"reference is not the instance type", "plain", "ItemInst", Second, "", 0, {"*"}, {}, 0, 0, false},
      {"occurrence, no related flag (meta 4, 5)", "plain", "Socket", None, "", 0, {"*"}, {}, 0, 0, false},
      {"occurrence, no related flag, its own type", "plain", "Item", None, "", 0, {"*"}, {}, 0, 0, false},
      {"port component node", "socket", "Socket", None, "V_side", 1, {"*lef*"}, {}, 0, 0, true},
      {"connection component node", "link", "Link", None, "", 0, {"*"}, {}, 0, 0, true},
      {"representation occurrence", "rep", "Shape", Second, "V_format", 1, {"*mesh*"}, {}, 0, 0, true},
      {"component node", "component", "Item", Second, "V_Name", 1, {"*loose*"}, {}, 0, 0, true},
      {"plain tree node has no component", "Part_001", "Item", Second, "", 0, {"*"}, {}, 0, 0, false},
  };
  return cases;
}

// Opens the structure once per test and keeps one command for all rows, so whatever a row sets
// stays on the command until the next row replaces it.
class MatchesCriteria : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, so that everything the test creates lives and
    // dies between the two.
    ZEMLeakCheckedTest::SetUp();
    // The fixture's days are UTC days; the host's zone is the process's TZ.
    const char* tz = std::getenv("TZ");
    // Copied into a string because the setenv call below may invalidate the pointer that getenv
    // returned.
    _SavedTz = tz ? tz : "";
    // Kept apart from the text, since a TZ that is set but empty is not the same as one that is
    // not set.
    _HadTz = tz != nullptr;
    // Has to come before the host is created and the fixture opened, so that the dates are read in
    // this zone.
    setenv("TZ", "UTC", 1);
    _pHost = std::make_unique<ZEMSelectUnderTestHost>();
    std::string error;
    // A failure here returns from SetUp and the test body is not run, but TearDown still is, with
    // _pCommand null.
    ASSERT_TRUE(_pHost->Open("command/data/matching.json", error)) << error;
    _pCommand = new ZEMTestSelectUnderCmd();
  }
  // Undoes SetUp in reverse: the command, then the host with its session, then the zone.
  void TearDown() override {
    // The pointer is still null when SetUp stopped at the fixture.
    if (_pCommand) _pCommand->Release();
    _pHost.reset();
    // An unset TZ means the system's zone, whereas an empty one is commonly taken as UTC, so a
    // variable that was not there is removed rather than set to "".
    if (_HadTz)
      setenv("TZ", _SavedTz.c_str(), 1);
    else
      unsetenv("TZ");
    ZEMLeakCheckedTest::TearDown();
  }

  // Sets every criterion a row describes, even those it leaves empty, because the command still
  // holds those of the previous row.
  bool Match(const MatchCase& c) {
    ZEMTestSelectUnderCmd& cmd = *_pCommand;
    cmd._TypeName = c.type;
    cmd._UseFirstRelatedObject = c.related == First;
    cmd._UseSecondRelatedObject = c.related == Second;
    cmd._AttributeId = c.attribute;
    cmd._AttributeKind = c.kind;
    // Values are alternatives, so one left over from the previous row could make this row match.
    cmd._CriteriaValues.RemoveAll();
    for (const std::string& v : c.values) cmd._CriteriaValues.Append(ZEMUnicodeString(v));
    // Cleared along with the values, or the modes would no longer line up with the dates.
    cmd._CriteriaDateModes.RemoveAll();
    for (int m : c.modes) cmd._CriteriaDateModes.Append(m);
    cmd._Invert = static_cast<unsigned char>(c.invert);
    cmd._ExactValues = static_cast<unsigned char>(c.exact);
    // Has to follow the assignments above and precede the match, or anything it prepares would
    // belong to the previous row.
    cmd.PrepareMatching();  // as reading the criteria from the panel does
    ZEMBaseUnknown_var node = _pHost->Node({c.node});
    // Not fatal, since the function returns a bool. The check is needed all the same: a null node
    // never matches, so a misspelt label in a row that expects false would otherwise pass
    // unnoticed.
    EXPECT_TRUE(node) << "no node " << c.node;
    return cmd.MatchesCriteria(node);
  }

  std::unique_ptr<ZEMSelectUnderTestHost> _pHost;
  // Given back with Release in TearDown; the destructor is protected, so a smart pointer that
  // deletes would not compile.
  ZEMTestSelectUnderCmd* _pCommand = nullptr;  // counted
  std::string _SavedTz;
  bool _HadTz = false;
};

TEST_F(MatchesCriteria, TableOfPLMRuleCases) {
  // EXPECT lets the loop go on after a failure, so one run reports every row that differs.
  for (const MatchCase& c : Cases()) EXPECT_EQ(Match(c), c.expected) << c.name << " (node " << c.node << ")";
}

// A type and a value are set first, so the criteria are not simply empty when the null node is
// passed.
TEST_F(MatchesCriteria, NullNodeNeverMatches) {
  _pCommand->_TypeName = "Item";
  _pCommand->_CriteriaValues.Append("*");
  EXPECT_FALSE(_pCommand->MatchesCriteria(nullptr));
}

// Without a panel the tree-node line is no label rule: "TreeNode" is then a type name that
// no object has.
TEST_F(MatchesCriteria, TreeNodeWithoutPanelIsATypeTestThatFails) {
  _pCommand->_TypeName = "TreeNode";
  _pCommand->_CriteriaValues.Append("*");
  // As a label pattern "*" would fit any label, so false shows that the label rule is not applied.
  EXPECT_FALSE(_pCommand->MatchesCriteria(_pHost->Node({"Part_001"})));
  // The same for a node that does have a component, where the type test has an object to look at
  // and still fails.
  EXPECT_FALSE(_pCommand->MatchesCriteria(_pHost->Node({"plain"})));
}

}  // namespace

// `selectunder select --json` tells why each selected object matched ("why", beside
// "selected" and in its order) and what the date criteria compare ("criteria"), on the
// bundled sample (samples/bicycle.json), through the same panel and matcher a user drives.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/ZEMCliToolRun.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using nlohmann::json;

// SU_SOURCE_DIR must be defined by the build as a string literal. The sample is read straight from
// the source tree, so the labels, colours and dates expected below are those of that file, and
// editing it can change the results of the cases here.
const QString kSample = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json";

// Washers, a part type whose objects come into the session by completion only: the tree
// shows them once Apply has completed the session for the chosen type.
constexpr const char* kLazyStructure = R"j({"format": "selectunder-structure", "version": 1, "document": "Lazy",
 "types": [
  {"name": "Inst", "super": "PLMCoreInstance"},
  {"name": "Asm", "display": "Assembly", "super": "PLMCoreReference"},
  {"name": "Part", "display": "Part", "super": "PLMCoreReference",
   "attributes": [{"id": "V_finish", "display": "Finish", "kind": "string",
                   "enum": [{"key": "ZN", "display": "Zinc plated"}, {"key": "RAW", "display": "Raw"}]}]},
  {"name": "Washer", "display": "Washer", "super": "Part", "lazy": true}],
 "root": {"label": "Box", "reference": {"type": "Asm"}, "expanded": true, "children": [
   {"label": "Bolt", "instance": {"type": "Inst"}, "reference": {"type": "Part", "attrs": {"V_finish": "ZN"}}},
   {"label": "Washer", "instance": {"type": "Inst"}, "reference": {"type": "Washer", "attrs": {"V_finish": "ZN"}}},
   {"label": "Nut", "instance": {"type": "Inst"}, "reference": {"type": "Part", "attrs": {"V_finish": "RAW"}}}]}})j";

// Runs the tool as a separate process and hands its output back as parsed JSON. The test framework
// builds a new fixture for each test, so preferences are shared by the runs within one test but
// not between tests.
class WhyTool : public ZEMLeakCheckedTest {
 protected:
  // The tool's JSON for `options` on `file`, its days in the zone `tz`.
  json Select(const QString& file, const QStringList& options, const char* tz) {
    // The empty output argument matters: with an output file, standard output would go there and
    // run.out would have nothing to parse. The zone is set in the child's environment only, so the
    // test process keeps its own.
    const ToolRun run = RunTool(QString::fromUtf8(SU_SELECTUNDER), QStringList{"select", file, "--json"} + options,
                                _Prefs.path(), {}, false, {}, tz);
    // This cannot be an ASSERT, which returns without a value and does not compile in a function
    // returning json. A failed run is therefore recorded, with the tool's error text, and parsing
    // goes on; a crashed run shows as -1.
    EXPECT_EQ(run.code, 0) << run.err;
    // With exceptions turned off, text that is not JSON gives a discarded value instead of a
    // throw. It is not an object, so callers have to check is_object() before they index the
    // result.
    return json::parse(run.out, nullptr, false);
  }
  // The folder is deleted with everything in it when the fixture is destroyed, which also clears
  // away the structure file a test writes there.
  QTemporaryDir _Prefs;
};

// Joins the labels of a path for messages and comparisons: ["Bicycle", "Frame"] gives
// "Bicycle/Frame", and an empty path gives an empty string. A label that is not a string makes get
// throw.
std::string Joined(const json& path) {
  std::string out;
  for (const json& label : path) out += (out.empty() ? "" : "/") + label.get<std::string>();
  return out;
}

// Checks each run in two passes: first index by index, that "why" runs parallel to "selected",
// then by path, that the entries a case names are there with exactly the expected fields.
TEST_F(WhyTool, EachSelectedObjectSaysWhatDecidedItInTheSelectionsOrder) {
  const QString lazy = _Prefs.filePath("lazy.json");
  {
    // The inner block closes the file, and so flushes it, before the tool opens it from another
    // process.
    QFile file(lazy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLazyStructure);
  }
  // The expected results are JSON text rather than built values, so that null, a missing field and
  // an empty string stay distinct.
  struct Case {
    const char* what;
    QString file;
    QStringList options;
    // The zone decides where a day begins and ends. In Europe/Paris 26 March 2023 runs from
    // 00:00+01:00 (23:00 UTC the day before) to 00:00+02:00 (22:00 UTC), which is 23 hours; in UTC
    // the same date has 24.
    const char* tz;
    // Entries of "why" that must be there, each with every field it holds.
    const char* expected;
    // Cases without a --date option expect an empty array here. "after:2023-06-01" leaves out the
    // whole named day, so its "from" is 2 June 00:00 and its "to" is null.
    const char* criteria;  // the whole "criteria" array
  } cases[] = {
      {"an enumeration by its display text",
       kSample,
       {"--type", "Part", "--attribute", "Color", "--value", "Red"},
       "UTC",
       R"j([{"path": ["Bicycle", "Frame", "Top Tube"], "attribute": "Color", "value": "Red", "text": "Color = Red"}])j",
       "[]"},
      {"inverted: the value found (an enumeration's display text, or none) and the one it is not",
       kSample,
       {"--pick", "Bicycle/Front Wheel", "--invert", "--type", "Part", "--attribute", "Color", "--value", "Black"},
       "UTC",
       R"j([{"path": ["Bicycle", "Front Wheel", "Hub"], "attribute": "Color", "value": "Silver", "not": ["Black"],
            "text": "Color = Silver, not Black"},
           {"path": ["Bicycle", "Front Wheel", "Tube"], "attribute": "Color", "value": null, "not": ["Black"],
            "text": "Color = (none), not Black"}])j",
       "[]"},
      {"a boolean as the panel shows it, below a picked node",
       kSample,
       {"--pick", "Bicycle/Front Wheel", "--type", "Part", "--attribute", "Purchased", "--value", "True"},
       "UTC",
       R"j([{"path": ["Bicycle", "Front Wheel", "Tyre"], "attribute": "Purchased", "value": "True",
            "text": "Purchased = True"}])j",
       "[]"},
      {"a date in the local zone, and what before a day compares",
       kSample,
       {"--type", "Assembly", "--attribute", "Modified", "--date", "before:2023-03-20"},
       "Europe/Paris",
       R"j([{"path": ["Bicycle", "Frame"], "attribute": "Modified", "value": "2023-03-19T12:00:00+01:00",
            "text": "Modified = Sun 19 Mar 2023 12:00, before Mon 20 Mar 2023"}])j",
       R"j([{"attribute": "Modified", "mode": "before", "from": null, "to": "2023-03-20T00:00:00+01:00",
            "text": "Modified before Mon 20 Mar 2023 00:00 (Europe/Paris, UTC+01:00)"}])j"},
      {"after a day: from the next day's start, in summer time",
       kSample,
       {"--type", "Assembly", "--attribute", "Modified", "--date", "after:2023-06-01"},
       "Europe/Paris",
       R"j([])j",
       R"j([{"attribute": "Modified", "mode": "after", "from": "2023-06-02T00:00:00+02:00", "to": null,
            "text": "Modified after Thu 1 Jun 2023 (from Fri 2 Jun 2023 00:00, Europe/Paris, UTC+02:00)"}])j"},
      {"inverted, on the day the clock goes forward: 23 hours",
       kSample,
       {"--type", "Assembly", "--attribute", "Modified", "--date", "other:2023-03-26", "--invert"},
       "Europe/Paris",
       R"j([{"path": ["Bicycle", "Frame"], "attribute": "Modified", "value": "2023-03-19T12:00:00+01:00",
            "not": ["on Sun 26 Mar 2023"], "text": "Modified = Sun 19 Mar 2023 12:00, not on Sun 26 Mar 2023"}])j",
       R"j([{"attribute": "Modified", "mode": "on", "from": "2023-03-26T00:00:00+01:00",
            "to": "2023-03-27T00:00:00+02:00",
            "text": "Modified on 26 Mar 2023 (00:00-24:00 local, 23 hours: UTC+01:00 to UTC+02:00)"}])j"},
      {"the same day in UTC has no clock change",
       kSample,
       {"--type", "Assembly", "--attribute", "Modified", "--date", "other:2023-03-26"},
       "UTC",
       R"j([])j",
       R"j([{"attribute": "Modified", "mode": "on", "from": "2023-03-26T00:00:00+00:00",
            "to": "2023-03-27T00:00:00+00:00", "text": "Modified on 26 Mar 2023 (00:00-24:00 local)"}])j"},
      {"the tree-node line: the label and the pattern, on a fake-identifier node",
       kSample,
       {"--tree-node", "--value", "*(link)"},
       "UTC",
       R"j([{"path": ["Bicycle", "Frame", "Front Wheel", "Front Wheel (link)"], "attribute": null,
            "value": "Front Wheel (link)", "pattern": "*(link)", "text": "Label = Front Wheel (link), matches *(link)"}])j",
       "[]"},
      {"a node of a type Apply completed first",
       lazy,
       {"--type", "Part", "--attribute", "Finish", "--value", "Zinc plated"},
       "UTC",
       R"j([{"path": ["Box", "Bolt"], "attribute": "Finish", "value": "Zinc plated", "text": "Finish = Zinc plated"},
           {"path": ["Box", "Washer"], "attribute": "Finish", "value": "Zinc plated",
            "text": "Finish = Zinc plated"}])j",
       "[]"},
      {"several picked nodes, inverted labels",
       kSample,
       {"--pick", "Bicycle/Rear Wheel", "--pick", "Bicycle/Frame", "--tree-node", "--value", "*Tube", "--invert"},
       "UTC",
       R"j([{"path": ["Bicycle", "Rear Wheel", "Rim"], "attribute": null, "value": "Rim", "not": ["*Tube"],
            "text": "Label = Rim, not *Tube"},
           {"path": ["Bicycle", "Frame", "Chain Stay.1"], "attribute": null, "value": "Chain Stay.1",
            "not": ["*Tube"], "text": "Label = Chain Stay.1, not *Tube"}])j",
       "[]"},
      {"a node that is not navigable has no label to match (\"Hidden internals\" is not selected)",
       kSample,
       {"--expand", "Bicycle/Notes", "--tree-node", "--value", "*n*"},
       "UTC",
       R"j([{"path": ["Bicycle", "Notes", "Fit notes"], "attribute": null, "value": "Fit notes", "pattern": "*n*",
            "text": "Label = Fit notes, matches *n*"}])j",
       "[]"},
      {"kept selection: the picked node was selected before the search, by no match",
       kSample,
       {"--keep-selection", "--type", "Part", "--attribute", "Color", "--value", "Red"},
       "UTC",
       R"j([{"path": ["Bicycle"], "attribute": null, "value": null},
           {"path": ["Bicycle", "Frame", "Down Tube"], "attribute": "Color", "value": "Red", "text": "Color = Red"}])j",
       "[]"},
  };
  for (const Case& c : cases) {
    // Adds the description of the case to each failure message inside this pass of the loop.
    SCOPED_TRACE(c.what);
    const json out = Select(c.file, c.options, c.tz);
    ASSERT_TRUE(out.is_object());
    // Indexing a const json does not create a missing key, so the key has to be known to exist
    // before it is read.
    ASSERT_TRUE(out.contains("why"));
    const json& selected = out["selected"];
    const json& why = out["why"];
    // Fatal because the loop below indexes "selected" by the size of "why".
    ASSERT_EQ(why.size(), selected.size());
    for (std::size_t i = 0; i < why.size(); ++i) {
      EXPECT_EQ(why[i]["path"], selected[i]) << "in the selection's order, at " << i;
      // Under the label rule the value is the node's own label.
      if (why[i].contains("pattern") || (why[i]["attribute"].is_null() && why[i]["value"].is_string())) {
        // The last element of a path is the node's own label. A node kept from the earlier
        // selection has a null value as well as a null attribute, so the condition passes over it.
        EXPECT_EQ(why[i]["value"], selected[i].back()) << Joined(selected[i]);
      }
    }
    // Checked for every case, though it is aimed at the one that expands Notes: "*n*" would fit
    // the text "Hidden internals" if that node had a label to match.
    for (const json& path : selected) EXPECT_NE(Joined(path), "Bicycle/Notes/Hidden internals");
    // Only the listed entries are looked up, so a case may select more than it lists, and an empty
    // list checks nothing in this loop.
    for (const json& wanted : json::parse(c.expected)) {
      const auto found = std::find_if(why.begin(), why.end(), [&](const json& w) { return w["path"] == wanted["path"]; });
      // Fatal because the iterator is dereferenced next.
      ASSERT_NE(found, why.end()) << Joined(wanted["path"]) << " is selected";
      // Compares whole objects: an extra or missing field fails as a wrong value does, while the
      // order of the keys does not matter.
      EXPECT_EQ(*found, wanted);
    }
    EXPECT_EQ(out["criteria"], json::parse(c.criteria));
  }
}

TEST_F(WhyTool, InvertedSearchesNeverReportTheValueTheyExclude) {
  // Every object an inverted search selects has another value than the one given, or none.
  const json out = Select(kSample, {"--invert", "--type", "Part", "--attribute", "Color", "--value", "Red"}, "UTC");
  ASSERT_TRUE(out.is_object());
  // Without this an empty result would pass, as the loop would have nothing to check.
  ASSERT_FALSE(out["why"].empty());
  for (const json& why : out["why"]) {
    // An object without a colour has a null value here, which also differs from "Red".
    EXPECT_NE(why["value"], "Red") << Joined(why["path"]);
    EXPECT_EQ(why["not"], json::array({"Red"})) << Joined(why["path"]);
  }
}

}  // namespace

// `selectunder select` and `selectunder replay` run as a user runs them, on the bundled sample
// (samples/bicycle.json): what they print, what they print to standard error, and their exit
// status. Each test has its own preference folder and runs the days in UTC.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/ZEMCliToolRun.h"
#include "tests/sys/ZEMScopedEnv.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

const QString kSample = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json";
const QString kDemo = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/demo.record";

class SelectTool : public ZEMLeakCheckedTest {
 protected:
  // Runs the tool with this test's preference folder.
  ToolRun Tool(const QStringList& arguments) { return Run(QString::fromUtf8(SU_SELECTUNDER), arguments); }
  // Runs a program in the tool's environment, its standard output to `output` when given.
  ToolRun Run(const QString& program, const QStringList& arguments, const QString& output = {}) {
    return RunTool(program, arguments, _Prefs.path(), output);
  }
  ToolRun Select(const QStringList& options) { return Tool(QStringList{"select", kSample} + options); }
  QString File(const char* name) const { return _Scratch.filePath(name); }

  QTemporaryDir _Prefs;
  QTemporaryDir _Scratch;
};


TEST_F(SelectTool, SelectPrintsTheMatchesBelowThePick) {
  struct Case {
    QStringList options;
    Lines selected;
  } cases[] = {
      // A text pattern: "tube" anywhere in the name, in the expanded nodes only (the Fork's
      // "Steerer tube" and the "Spare Tube" of the collapsed task are not entered).
      {{"--type", "Part", "--attribute", "Name", "--value", "tube"},
       {"Bicycle/Frame/Top Tube", "Bicycle/Frame/Down Tube", "Bicycle/Frame/Seat Tube", "Bicycle/Frame/Head Tube",
        "Bicycle/Front Wheel/Tube", "Bicycle/Rear Wheel/Tube"}},
      // Two enumeration values: either matches.
      {{"--type", "Part", "--attribute", "Color", "--value", "Red", "--value", "Black"},
       {"Bicycle/Frame/Top Tube", "Bicycle/Frame/Down Tube", "Bicycle/Frame/Seat Tube", "Bicycle/Front Wheel/Rim",
        "Bicycle/Front Wheel/Tyre", "Bicycle/Rear Wheel/Rim", "Bicycle/Rear Wheel/Tyre"}},
      // Date rules: before a day, after a day.
      {{"--type", "Assembly", "--attribute", "Modified", "--date", "before:2023-03-20"},
       {"Bicycle/Frame", "Bicycle/Drivetrain"}},
      // A collapsed node is tested, not entered (Brakes, Seat); a Kit is an Assembly.
      {{"--type", "Assembly", "--attribute", "Modified", "--date", "after:2023-06-01"},
       {"Bicycle/Rear Wheel", "Bicycle/Cockpit", "Bicycle/Brakes", "Bicycle/Seat", "Bicycle/Tool Kit"}},
      // A pick below the root, and a boolean.
      {{"--pick", "Bicycle/Front Wheel", "--type", "Part", "--attribute", "Purchased", "--value", "True"},
       {"Bicycle/Front Wheel/Tyre", "Bicycle/Front Wheel/Tube"}},
      // Two picks make one pick: both are searched, in the order given.
      {{"--pick", "Bicycle/Rear Wheel", "--pick", "Bicycle/Frame", "--tree-node", "--value", "*Tube"},
       {"Bicycle/Rear Wheel/Tube", "Bicycle/Frame/Top Tube", "Bicycle/Frame/Down Tube", "Bicycle/Frame/Seat Tube",
        "Bicycle/Frame/Head Tube"}},
      // The tree's state decides what is searched.
      {{"--collapse", "Bicycle/Frame", "--tree-node", "--value", "*Tube*"},
       {"Bicycle/Front Wheel/Tube", "Bicycle/Rear Wheel/Tube"}},
      {{"--expand", "Bicycle/Fork", "--tree-node", "--value", "Fork Blade*"},
       {"Bicycle/Fork/Fork Blade.1", "Bicycle/Fork/Fork Blade.2"}},
      {{"--expand-all", "--tree-node", "--value", "*Tube"},
       {"Bicycle/Frame/Top Tube", "Bicycle/Frame/Down Tube", "Bicycle/Frame/Seat Tube", "Bicycle/Frame/Head Tube",
        "Bicycle/Front Wheel/Tube", "Bicycle/Rear Wheel/Tube", "Bicycle/Assembly task/Spare Tube"}},
      // The identified object stands above its fake-identifier node.
      {{"--tree-node", "--value", "*(link)"}, {"Bicycle/Frame/Front Wheel/Front Wheel (link)"}},
      // The options: the pick stays selected; not red.
      {{"--keep-selection", "--type", "Part", "--attribute", "Color", "--value", "Red"},
       {"Bicycle", "Bicycle/Frame/Top Tube", "Bicycle/Frame/Down Tube", "Bicycle/Frame/Seat Tube"}},
      {{"--pick", "Bicycle/Frame", "--invert", "--type", "Part", "--attribute", "Color", "--value", "Red"},
       {"Bicycle/Frame/Head Tube", "Bicycle/Frame/Chain Stay.1", "Bicycle/Frame/Chain Stay.2",
        "Bicycle/Frame/Seat Stay.1", "Bicycle/Frame/Seat Stay.2", "Bicycle/Frame/Dropout.1",
        "Bicycle/Frame/Dropout.2"}},
  };
  for (const Case& c : cases) {
    ToolRun run = Select(c.options);
    EXPECT_EQ(run.code, 0) << c.options.join(' ').toStdString() << "\n" << run.err;
    EXPECT_EQ(run.OutLines(), Printed(c.selected)) << c.options.join(' ').toStdString();
  }
}

TEST_F(SelectTool, ListShowsTheLinesAsTheOptionsBeforeItLeaveThem) {
  ToolRun types = Select({"--list", "types"});
  ASSERT_EQ(types.code, 0) << types.err;
  Lines lines = types.OutLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Product");
  EXPECT_EQ(lines.back(), "Any node (by its label)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Kit"), lines.end());
  // Below the front wheel: parts, no assembly.
  ToolRun wheel = Select({"--pick", "Bicycle/Front Wheel", "--list", "types"});
  ASSERT_EQ(wheel.code, 0) << wheel.err;
  lines = wheel.OutLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Part"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Kit"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Assembly"), lines.end());
  EXPECT_EQ(lines.back(), "Any node (by its label)");

  struct Case {
    QStringList options;
    Lines lines;
  } cases[] = {
      {{"--type", "Kit", "--list", "extensions"}, {"No extension", "Cost", "Supplier"}},
      {{"--type", "Part", "--attribute", "Color", "--list", "values"}, {"Black", "Red", "Silver"}},
      {{"--type", "Part", "--attribute", "Purchased", "--list", "values"}, {"True", "False"}},
      {{"--type", "Part", "--attribute", "Modified", "--list", "values"},
       {" ", "Today", "Before a date...", "After a date...", "On a date..."}},
      // The help values of a text attribute.
      {{"--type", "Part", "--attribute", "Materials", "--list", "values"}, {"steel", "aluminium", "carbon", "rubber"}},
  };
  for (const Case& c : cases) {
    ToolRun run = Select(c.options);
    EXPECT_EQ(run.code, 0) << c.options.join(' ').toStdString() << "\n" << run.err;
    EXPECT_EQ(run.OutLines(), c.lines) << c.options.join(' ').toStdString();
  }
  // An extension's attributes come after the type's, below a separator.
  ToolRun attributes = Select({"--type", "Part", "--list", "attributes"});
  lines = attributes.OutLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Color"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Currency"), lines.end()) << "no extension chosen";
  ToolRun extended = Select({"--type", "Part", "--extension", "Cost", "--list", "attributes"});
  ASSERT_EQ(extended.code, 0) << extended.err;
  lines = extended.OutLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"Cost", "Currency"}));
  EXPECT_EQ(lines.front(), "Color");
}

TEST_F(SelectTool, TheValueHistoryIsKeptInThePreferenceFolder) {
  QTemporaryDir other;
  const QStringList options{"select", kSample, "--prefs", other.path()};
  ASSERT_EQ(Tool(options + QStringList{"--type", "Part", "--attribute", "Name", "--value", "stay"}).code, 0);
  // The last type and attribute are chosen again, and the value is offered again: in that
  // folder only.
  ToolRun values = Tool(options + QStringList{"--list", "values"});
  ASSERT_EQ(values.code, 0) << values.err;
  ASSERT_FALSE(values.OutLines().empty());
  EXPECT_EQ(values.OutLines().back(), "stay");
  // The remembered choices are a start: a run still applies only the values it is given.
  ToolRun again = Tool(options);
  EXPECT_EQ(again.code, 2) << again.out;
  EXPECT_NE(again.err.find("Apply: the panel has no value to match"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "");
  ToolRun treeNode = Tool(options + QStringList{"--tree-node", "--value", "*Tube"});
  ASSERT_EQ(treeNode.code, 0) << treeNode.err;
  EXPECT_EQ(Tool(options + QStringList{"--tree-node"}).code, 2);
  ToolRun elsewhere = Select({"--type", "Part", "--attribute", "Name", "--list", "values"});
  ASSERT_EQ(elsewhere.code, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.OutLines(), (Lines{"Frame", "Wheel", "Fork"})) << "the help values alone";
}

TEST_F(SelectTool, ARefusedPickExitsOneWithTheMessage) {
  // The Seat is collapsed: nothing to search below it.
  ToolRun run = Select({"--pick", "Bicycle/Seat", "--type", "Part", "--attribute", "Name", "--value", "x"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Select Under: No children to search under the picked node.", 0), 0u) << run.err;

  ToolRun json = Select({"--pick", "Bicycle/Accessories/Bell", "--json"});
  EXPECT_EQ(json.code, 1);
  nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << json.out;
  ASSERT_EQ(parsed["messages"].size(), 1u);
  EXPECT_EQ(parsed["messages"][0]["title"], "Select Under");
  EXPECT_EQ(parsed["messages"][0]["text"].get<std::string>().rfind("No children to search", 0), 0u);
  EXPECT_TRUE(parsed["title"].is_null()) << "no panel is shown";
}

TEST_F(SelectTool, BadArgumentsAndInputExitTwoSayingWhich) {
  QFile broken(File("broken.db"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(QByteArray(4096, 'x'));
  broken.close();
  struct Case {
    QStringList arguments;
    std::string message;
  } cases[] = {
      {{"select", kSample, "--pick", "Bicycle/Framx"}, "--pick Bicycle/Framx: the tree has no node [Bicycle / Framx]"},
      {{"select", kSample, "--pick", "Bicycle/Seat/Saddle"}, "[Bicycle / Seat] is collapsed"},
      {{"select", kSample, "--expand", "Bike"}, "--expand Bike: the tree has no root [Bike]"},
      {{"select", kSample, "--pick", "Bicycle//Frame"}, "--pick Bicycle//Frame: the path has an empty label"},
      {{"select", File("missing.db")}, "missing.db"},
      {{"select", File("broken.db")}, File("broken.db").toStdString() + ": not a repository"},
      {{"select"}, "select takes a structure file first (a repository, JSON, STEP or CSV file)"},
      {{"select", kSample, "--type"}, "missing value after --type"},
      {{"select", kSample, "--colour", "red"}, "unknown option --colour"},
      {{"select", kSample, "Bicycle"}, "unexpected argument Bicycle"},
      {{"select", kSample, "--type", "Part", "--pick", "Bicycle"}, "--pick Bicycle comes after a panel option"},
      {{"select", kSample, "--list", "types", "--type", "Part"}, "--type comes after --list"},
      {{"select", kSample, "--list", "colours"}, "--list colours: the lines are types, extensions, attributes or values"},
      {{"select", kSample, "--date", "yesterday"}, "--date yesterday: the mode is today, before, after or other"},
      {{"select", kSample, "--date", "before:2023-02-30"}, "before needs a day as before:YYYY-MM-DD"},
      {{"select", kSample, "--date", "today:2023-01-01"}, "today takes no day"},
      {{"select", kSample, "--type", "Wheel"}, "--type Wheel: no such type below the picked nodes; see --list types"},
      {{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Green"},
       "--value Green: no such value of Color; the values are Black, Red, Silver"},
      {{"select", kSample, "--type", "Part", "--attribute", "Modified", "--value", "x"}, "the attribute takes dates"},
      {{"select", kSample, "--type", "Part", "--attribute", "Name", "--date", "today"}, "the attribute takes no dates"},
      {{"select", kSample, "--type", "Part", "--attribute", "Color"}, "Apply: the panel has no value to match"},
      // The editor shows the first help value, which the run was not given; a boolean shows
      // its first line; changing the attribute drops the values given before.
      {{"select", kSample, "--type", "Assembly", "--attribute", "Name"},
       "Apply: the panel has no value to match: give one with --value or --date (\"Frame\" is only shown"},
      {{"select", kSample, "--type", "Part", "--attribute", "Purchased"}, "Apply: the panel has no value to match"},
      {{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Red", "--attribute", "Name"},
       "Apply: the panel has no value to match"},
      {{"replay", kSample}, "replay takes a repository file and a session record"},
      {{"replay", kSample, File("missing.record")}, "missing.record"},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.code, 2) << c.arguments.join(' ').toStdString() << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.arguments.join(' ').toStdString();
  }
}

TEST_F(SelectTool, JsonOutputParsesBackToTheSelection) {
  ToolRun run = Select({"--pick", "Bicycle/Frame", "--tree-node", "--value", "*(link)", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << run.out;
  EXPECT_EQ(parsed["selected"],
            nlohmann::json::parse(R"json([["Bicycle", "Frame", "Front Wheel", "Front Wheel (link)"]])json"));
  EXPECT_EQ(parsed["count"], 1);
  EXPECT_EQ(parsed["title"], "Select Under: Frame");
  EXPECT_EQ(parsed["messages"], nlohmann::json::array());

  ToolRun lines = Select({"--type", "Part", "--attribute", "Color", "--list", "values", "--json"});
  ASSERT_EQ(lines.code, 0) << lines.err;
  EXPECT_EQ(nlohmann::json::parse(lines.out, nullptr, false), nlohmann::json::parse(R"({"lines": ["Black", "Red", "Silver"]})"));
}

TEST_F(SelectTool, TimingGivesOneLinePerPhase) {
  ToolRun run = Select({"--timing", "--type", "Part", "--attribute", "Color", "--value", "Red"});
  ASSERT_EQ(run.code, 0) << run.err;
  const QRegularExpression line(QStringLiteral("^timing: (open|pick|apply) \\d+\\.\\d+$"),
                                QRegularExpression::MultilineOption);
  QStringList phases;
  for (auto it = line.globalMatch(QString::fromStdString(run.err)); it.hasNext();) phases << it.next().captured(1);
  EXPECT_EQ(phases, (QStringList{"open", "pick", "apply"})) << run.err;
  EXPECT_EQ(run.OutLines().size(), 4u) << "timing goes to standard error only";
}

TEST_F(SelectTool, ProgressIsShownOnATerminalOnly) {
  ToolRun piped = Select({"--type", "Part", "--attribute", "Color", "--value", "Red"});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "no progress line in a pipe";
  // script(1) gives the tool a terminal; its output then holds both streams.
  const QString script = QStandardPaths::findExecutable("script");
  if (script.isEmpty()) GTEST_SKIP() << "script(1) is not installed";
  const QString command = QString::fromUtf8(SU_SELECTUNDER) + " select '" + kSample +
                          "' --type Part --attribute Color --value Red";
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SELECTUNDER_PREFS_DIR", _Prefs.path());
  process.setProcessEnvironment(env);
  process.start(script, {"-qec", command, "/dev/null"});
  ASSERT_TRUE(process.waitForFinished(60000));
  const std::string shown = process.readAllStandardOutput().toStdString();
  EXPECT_EQ(process.exitCode(), 0) << shown;
  for (const char* line : {"\r\033[Kselectunder: opening ", "\r\033[Kselectunder: applying...\r\033[K"})
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
  EXPECT_NE(shown.find("Bicycle/Frame/Top Tube"), std::string::npos) << shown;
}

TEST_F(SelectTool, ABranchThatCannotBeReadGivesNoAnswer) {
  // A repository read by branch with a damaged row under Fork, a branch stored collapsed:
  // opening reads past it, the walk of Apply reaches it.
  const QString db = File("damaged-branch.db");
  ToolRun made = Tool({"import", kSample, db});
  ASSERT_EQ(made.code, 0) << made.err;
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle,
                         "UPDATE nodes SET label = CAST(x'ff' AS TEXT) WHERE seq = (SELECT min(seq) FROM nodes"
                         " WHERE parent = (SELECT seq FROM nodes WHERE label = 'Fork'))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  ZEMScopedEnv env;
  env.Set("SELECTUNDER_READING", "branch");
  for (const QStringList& options : {QStringList{"--tree-node", "--value", "*"}, QStringList{"--list", "types"}}) {
    ToolRun run = Tool(QStringList{"select", db} + options);
    EXPECT_EQ(run.code, 2) << options.join(' ').toStdString() << "\n" << run.out;
    EXPECT_NE(run.err.find(db.toStdString() + ": the file is damaged (table nodes, row (gate 0, seq "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the label is not UTF-8"), std::string::npos) << run.err;
  }
  // Read whole, the same file is refused at the door.
  env.Set("SELECTUNDER_READING", "whole");
  ToolRun whole = Tool({"select", db, "--tree-node", "--value", "*"});
  EXPECT_EQ(whole.code, 2);
  EXPECT_EQ(whole.out, "");
}

TEST_F(SelectTool, OpeningALargeRepositoryOnATerminalShowsItsPercentage) {
  const QString script = QStandardPaths::findExecutable("script");
  if (script.isEmpty()) GTEST_SKIP() << "script(1) is not installed";
  const QString big = File("big.db");
  ToolRun made = Tool({"generate", big, "--nodes", "100000", "--fanout", "12"});
  ASSERT_EQ(made.code, 0) << made.err;
  ToolRun piped = Tool({"select", big, "--list", "types"});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "no progress line in a pipe";

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SELECTUNDER_PREFS_DIR", _Prefs.path());
  process.setProcessEnvironment(env);
  process.start(script, {"-qec", QString::fromUtf8(SU_SELECTUNDER) + " select '" + big + "' --list types", "/dev/null"});
  ASSERT_TRUE(process.waitForFinished(120000));
  const std::string shown = process.readAllStandardOutput().toStdString();
  EXPECT_EQ(process.exitCode(), 0) << shown;
  const std::regex percent(R"(\r\x1b\[Kselectunder: opening big\.db ([0-9]+)%)");
  std::vector<int> seen;
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), percent); it != std::sregex_iterator(); ++it)
    seen.push_back(std::stoi((*it)[1]));
  ASSERT_FALSE(seen.empty()) << shown;
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the percentage only grows";
  EXPECT_LE(seen.back(), 100);
  EXPECT_LE(seen.size(), 200u) << "throttled updates, not one per node";
  // The line is erased before the tool prints: the first type starts a clean line.
  EXPECT_NE(shown.find("%\r\x1b[K"), std::string::npos);
  EXPECT_NE(shown.find("Product"), std::string::npos) << shown;
}

TEST_F(SelectTool, AReplayedCaptureGivesTheSameSelection) {
  const QString record = File("session.record");
  ToolRun captured = Select({"--expand", "Bicycle/Fork", "--type", "Part", "--attribute", "Modified", "--date",
                         "other:2023-04-02", "--date", "after:2023-08-01", "--invert", "--record", record});
  ASSERT_EQ(captured.code, 0) << captured.err;
  ASSERT_GT(captured.OutLines().size(), 10u);
  ToolRun replayed = Tool({"replay", kSample, record});
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(replayed.out, captured.out);

  // The bundled demo session is the use that the README shows.
  ToolRun demo = Tool({"replay", kSample, kDemo, "--json"});
  ASSERT_EQ(demo.code, 0) << demo.err;
  ToolRun direct = Select({"--pick", "Bicycle", "--type", "Part", "--attribute", "Maturity", "--value", "Frozen", "--json"});
  EXPECT_EQ(demo.out, direct.out);
  EXPECT_EQ(nlohmann::json::parse(demo.out, nullptr, false)["count"], 15);

  // A record damaged half way: what came before its line is played, then exit 2.
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList recorded = QString::fromUtf8(file.readAll()).split(u'\n');
  file.close();
  const int at = static_cast<int>(recorded.indexOf(QRegularExpression(QStringLiteral("^selecttext \"Attributes_Types\".*"))));
  ASSERT_GT(at, 0);
  recorded[at] = QStringLiteral("selecttext \"Attributes_Types\" \"Colour\"");
  const QString damaged = File("damaged.record");
  QFile out(damaged);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(recorded.join(u'\n').toUtf8());
  out.close();
  ToolRun failed = Tool({"replay", kSample, damaged});
  EXPECT_EQ(failed.code, 2);
  EXPECT_NE(failed.err.find("line " + std::to_string(at + 1)), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("no line \"Colour\""), std::string::npos) << failed.err;

  // A button number too large for the host does not wrap around into Apply (0x80).
  QFile demoFile(kDemo);
  ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
  QString wrapped = QString::fromUtf8(demoFile.readAll());
  ASSERT_TRUE(wrapped.contains("button \"SelectUnder_MainPanel\" 128\n"));
  wrapped.replace("button \"SelectUnder_MainPanel\" 128\n", "button \"SelectUnder_MainPanel\" 0x100000080\n");
  const QString large = File("large.record");
  QFile largeFile(large);
  ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
  largeFile.write(wrapped.toUtf8());
  largeFile.close();
  ToolRun refused = Tool({"replay", kSample, large});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find(large.toStdString() + ", line 10: the number 0x100000080 is out of range"),
            std::string::npos)
      << refused.err;
}

// The full device: every write to it fails with "no space left".
constexpr const char* kFull = "/dev/full";

bool IsDevice(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

TEST_F(SelectTool, OutputThatCannotBeWrittenFailsTheRun) {
  if (!IsDevice(kFull)) GTEST_SKIP() << kFull << " is not a device here";
  const QString full = QString::fromUtf8(kFull);
  const QString db = File("bike.db");
  ASSERT_EQ(Tool({"import", kSample, db}).code, 0);
  struct Case {
    QStringList arguments;
    bool toStandardOutput;
    std::string message;
  } cases[] = {
      {{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Red"}, true,
       "cannot write to standard output (No space left on device)"},
      {{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Red", "--json"}, true,
       "cannot write to standard output"},
      {{"select", kSample, "--list", "types"}, true, "cannot write to standard output"},
      {{"replay", kSample, kDemo}, true, "cannot write to standard output"},
      {{"export", db, "-"}, true, "cannot write to standard output (No space left on device)"},
      {{"export", db, full}, false, std::string(kFull) + ": cannot write the file (No space left on device)"},
      {{"export", kSample, full}, false, std::string(kFull) + ": cannot write the file"},
      {{"export", db, File("no/such/folder/x.json")}, false, "x.json: cannot write the file"},
      // A repository is built beside its path and moved onto it: never onto a device.
      {{"import", kSample, full}, false, std::string(kFull) + ": not a regular file"},
      {{"generate", full, "--nodes", "10", "--depth", "2", "--fanout", "4"}, false,
       std::string(kFull) + ": not a regular file"},
      {{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Red", "--record", full}, false,
       "--record /dev/full: Cannot write the session record"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(QString::fromUtf8(SU_SELECTUNDER), c.arguments, c.toStandardOutput ? full : QString());
    EXPECT_EQ(run.code, 1) << c.arguments.join(' ').toStdString() << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments.join(' ').toStdString() << "\n" << run.err;
    EXPECT_TRUE(IsDevice(kFull)) << c.arguments.join(' ').toStdString() << " replaced the device";
  }
  // An output refused is no reason to lose a result that could be written.
  ToolRun exported = Tool({"export", db, File("bike.json")});
  EXPECT_EQ(exported.code, 0) << exported.err;
}

TEST_F(SelectTool, ASessionRecordCutShortByTheFileSizeLimitFailsTheRun) {
  // The header fits below the limit (one block: 512 or 1024 bytes, as the shell counts), the expansions of the whole
  // tree do not; with the signal ignored, the write fails instead of ending the process.
  const QString record = File("cut.record");
  const QString command = QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"");
  const ToolRun run = Run(QStringLiteral("/bin/sh"), {"-c", command, QString::fromUtf8(SU_SELECTUNDER), "select",
                                                     kSample, "--expand-all", "--tree-node", "--value", "*Tube",
                                                     "--record", record});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_NE(run.err.find("--record " + record.toStdString() + ": cannot write the session record"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.OutLines().size(), 8u) << "the selection is printed all the same";
  EXPECT_LE(QFile(record).size(), 1024);
}

TEST_F(SelectTool, ALabelWithControlCharactersIsPrintedWholeAndEscaped) {
  QFile sample(kSample);
  ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
  nlohmann::json structure = nlohmann::json::parse(sample.readAll().toStdString());
  const std::string odd("Top\0Tube\nend\\/", 14);
  std::function<bool(nlohmann::json&)> rename = [&](nlohmann::json& node) {
    if (node.value("label", "") == "Top Tube") {
      node["label"] = odd;
      return true;
    }
    for (auto& child : node["children"])
      if (rename(child)) return true;
    return false;
  };
  ASSERT_TRUE(rename(structure["root"]));
  const QString path = File("odd.json");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray::fromStdString(structure.dump()));
  out.close();

  const QStringList options{"select", path, "--pick", "Bicycle/Frame", "--tree-node", "--value", "Top*"};
  ToolRun lines = Tool(options);
  ASSERT_EQ(lines.code, 0) << lines.err;
  EXPECT_EQ(lines.out, "Bicycle/Frame/Top\\x00Tube\\x0aend\\\\\\/\n1 selected\n");
  ToolRun json = Tool(options + QStringList{"--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false)["selected"], nlohmann::json::array({{"Bicycle", "Frame", odd}}));
}

// The sample shows Fork, Brakes and Tool Kit collapsed (among others without frozen parts):
// Apply sees none of the frozen parts below them, and says how many there are and where.
// Expanded, the same search selects exactly those besides, which is what --reveal does.
TEST_F(SelectTool, TheMatchesBelowCollapsedNodesAreCountedAndRevealed) {
  const QStringList frozen{"--type", "Part", "--attribute", "Maturity", "--value", "Frozen"};
  ToolRun lines = Select(frozen);
  ASSERT_EQ(lines.code, 0) << lines.err;
  ASSERT_FALSE(lines.OutLines().empty());
  EXPECT_EQ(lines.OutLines().back(), "15 selected") << "standard output keeps its form";
  EXPECT_EQ(lines.err, "21 more under 3 collapsed nodes\n");

  ToolRun json = Select(frozen + QStringList{"--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
  EXPECT_EQ(report["count"], 15);
  EXPECT_EQ(report["hidden"], 21);
  EXPECT_EQ(report["hiddenUnder"], nlohmann::json::parse(R"([["Bicycle", "Fork", 2], ["Bicycle", "Brakes", 18],
                                                              ["Bicycle", "Tool Kit", 1]])"));
  EXPECT_EQ(json.err, "") << "the JSON holds it";

  ToolRun all = Select(QStringList{"--expand-all", "--json"} + frozen);
  ASSERT_EQ(all.code, 0) << all.err;
  const nlohmann::json expanded = nlohmann::json::parse(all.out, nullptr, false);
  EXPECT_EQ(expanded["count"], 36) << "the 15 seen and the 21 hidden";
  EXPECT_EQ(expanded["hidden"], 0);

  ToolRun revealed = Select(frozen + QStringList{"--reveal", "--json"});
  ASSERT_EQ(revealed.code, 0) << revealed.err;
  const nlohmann::json afterReveal = nlohmann::json::parse(revealed.out, nullptr, false);
  EXPECT_EQ(afterReveal["selected"], expanded["selected"]);
  EXPECT_EQ(afterReveal["hidden"], 0);
  EXPECT_EQ(afterReveal["hiddenUnder"], nlohmann::json::array());

  // Nothing hidden: --reveal changes nothing and the tool says nothing more.
  ToolRun plain = Select({"--pick", "Bicycle/Frame", "--tree-node", "--value", "Top*", "--reveal"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Bicycle/Frame/Top Tube\n1 selected\n");
  EXPECT_EQ(plain.err, "");
}

TEST_F(SelectTool, CountPrintsTheCountsWithoutThePaths) {
  const QStringList frozen{"--type", "Part", "--attribute", "Maturity", "--value", "Frozen", "--count"};
  ToolRun lines = Select(frozen);
  ASSERT_EQ(lines.code, 0) << lines.err;
  EXPECT_EQ(lines.out, "15 selected\n");
  EXPECT_EQ(lines.err, "21 more under 3 collapsed nodes\n");
  ToolRun json = Select(frozen + QStringList{"--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
  EXPECT_FALSE(report.contains("selected"));
  EXPECT_EQ(report["count"], 15);
  EXPECT_EQ(report["hidden"], 21);
  EXPECT_EQ(report["hiddenUnder"].size(), 3u);
  ToolRun both = Select(frozen + QStringList{"--reveal"});
  ASSERT_EQ(both.code, 0) << both.err;
  EXPECT_EQ(both.out, "36 selected\n");
  EXPECT_EQ(both.err, "");
}

TEST_F(SelectTool, RevealIsNotRecorded) {
  ToolRun run = Select({"--tree-node", "--value", "T*", "--reveal", "--record", File("r.record")});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("--reveal cannot be recorded"), std::string::npos) << run.err;
  EXPECT_FALSE(QFile::exists(File("r.record")));
}

// --count is a dry run: the count Apply would give, with nothing selected and no value
// remembered in the history, where an Apply remembers it.
TEST_F(SelectTool, ACountIsADryRunThatRemembersNoValue) {
  const QStringList search{"--tree-node", "--value", "Fra*"};
  auto history = [&] {
    ToolRun listed = Select({"--tree-node", "--list", "values"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    return listed.out;
  };
  ToolRun counted = Select(search + QStringList{"--count"});
  ASSERT_EQ(counted.code, 0) << counted.err;
  EXPECT_EQ(history().find("Fra*"), std::string::npos) << "a count remembers nothing";
  ToolRun applied = Select(search);
  ASSERT_EQ(applied.code, 0) << applied.err;
  ASSERT_FALSE(applied.OutLines().empty());
  EXPECT_EQ(counted.out, applied.OutLines().back() + "\n") << "the count is Apply's";
  EXPECT_EQ(counted.err, applied.err);
  EXPECT_NE(history().find("Fra*"), std::string::npos) << "Apply remembers its value";
}

// On the structure made for what Apply cannot see (links to expanded and collapsed nodes, a
// lazy type, a node without navigation), each way of searching counts with --count what Apply
// then selects and hides, below the same collapsed nodes.
TEST_F(SelectTool, ACountAgreesWithApplyOnEveryKindOfNode) {
  const QString hidden = QString::fromUtf8(SU_SOURCE_DIR) + "/tests/scenarios/data/hidden.json";
  struct Case {
    const char* what;
    QStringList options;
  };
  const Case cases[] = {
      {"labels, through links", {"--pick", "Top", "--tree-node", "--value", "bolt*"}},
      {"a type, with the node without navigation", {"--pick", "Top", "--type", "Bolt", "--attribute", "Name", "--value", "steel"}},
      {"a supertype whose lazy type Apply completes first", {"--pick", "Top", "--type", "Part", "--attribute", "Name", "--value", "steel"}},
      {"inverted", {"--pick", "Top", "--tree-node", "--value", "bolt*", "--invert"}},
      {"two picked nodes, one below the other", {"--pick", "Top", "--pick", "Top/Shelf", "--tree-node", "--value", "bolt*"}},
      {"keeping the selection of the picks", {"--pick", "Top", "--pick", "Top/Shelf", "--tree-node", "--value", "bolt*", "--keep-selection"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun applied = Tool(QStringList{"select", hidden, "--json"} + c.options);
    ASSERT_EQ(applied.code, 0) << applied.err;
    ToolRun counted = Tool(QStringList{"select", hidden, "--json", "--count"} + c.options);
    ASSERT_EQ(counted.code, 0) << counted.err;
    const nlohmann::json a = nlohmann::json::parse(applied.out, nullptr, false);
    const nlohmann::json n = nlohmann::json::parse(counted.out, nullptr, false);
    ASSERT_FALSE(a.is_discarded() || n.is_discarded()) << applied.out << counted.out;
    EXPECT_EQ(n["count"], a["count"]);
    EXPECT_EQ(n["hidden"], a["hidden"]);
    EXPECT_EQ(n["hiddenUnder"], a["hiddenUnder"]);
    EXPECT_FALSE(n.contains("selected"));
  }
}

}  // namespace

namespace {

// With --json, what goes wrong is JSON on standard output too, with the exit status a text
// run gives; standard error stays empty.
TEST_F(SelectTool, JsonRunsReportErrorsAndWarningsAsJson) {
  QFile warned(File("warned.csv"));
  ASSERT_TRUE(warned.open(QIODevice::WriteOnly));
  warned.write("Level,Part Number,Name,Material\n0,C-1,Cart,\n1,N-8,Hex nut,Steel\n1,N-8,Hex nut,Brass\n");
  warned.close();
  struct Case {
    QStringList arguments;
    int code;
    std::string error;  // found in "error"; empty: the run has no error
    std::string hint;   // "hint", or empty when there is none
    bool result;        // the selection is there as well
  } cases[] = {
      {{"select", kSample, "--json", "--colour", "red"}, 2, "unknown option --colour", "try 'selectunder select --help'",
       false},
      {{"select", "--json"}, 2, "select takes a structure file first", "try 'selectunder select --help'", false},
      {{"replay", kSample, "--json"}, 2, "replay takes a repository file and a session record",
       "try 'selectunder replay --help'", false},
      {{"select", File("missing.db"), "--json"}, 2, "missing.db: no such file", "", false},
      {{"select", kSample, "--json", "--type", "Nope"}, 2, "--type Nope: ", "", false},
      {{"select", kSample, "--json", "--type", "Part", "--attribute", "Color"}, 2,
       "Apply: the panel has no value to match", "", false},
      {{"replay", kSample, File("missing.record"), "--json"}, 2, "missing.record", "", false},
      // The record cannot be started: nothing is selected.
      {{"select", kSample, "--json", "--type", "Part", "--attribute", "Color", "--value", "Red", "--record",
        "/dev/full"},
       1, "--record /dev/full: ", "", false},
      // The command refuses the pick: its message is the error, beside the result.
      {{"select", kSample, "--json", "--pick", "Bicycle/Seat"}, 1, "Select Under: No children to search", "", true},
      {{"select", File("warned.csv"), "--json", "--type", "Part", "--attribute", "Name", "--value", "nut"}, 0, "", "",
       true},
  };
  for (const Case& c : cases) {
    const std::string what = c.arguments.join(' ').toStdString();
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.code, c.code) << what << "\n" << run.out;
    EXPECT_EQ(run.err, "") << what;
    const nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << what << "\n" << run.out;
    if (c.error.empty()) {
      EXPECT_FALSE(parsed.contains("error")) << what << "\n" << run.out;
    } else {
      ASSERT_TRUE(parsed.contains("error") && parsed["error"].is_string()) << what << "\n" << run.out;
      EXPECT_NE(parsed["error"].get<std::string>().find(c.error), std::string::npos) << what << "\n" << run.out;
    }
    EXPECT_EQ(parsed.value("hint", ""), c.hint) << what;
    EXPECT_EQ(parsed.contains("count"), c.result) << what << "\n" << run.out;
  }
  // The CSV reader's warning is part of the document.
  const ToolRun run = Tool({"select", File("warned.csv"), "--json", "--type", "Part", "--attribute", "Name", "--value",
                            "nut"});
  const nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(parsed.contains("warnings")) << run.out;
  ASSERT_EQ(parsed["warnings"].size(), 1u) << run.out;
  EXPECT_EQ(parsed["warnings"][0].get<std::string>().rfind(File("warned.csv").toStdString() + ":4: warning: ", 0), 0u)
      << run.out;
}

}  // namespace

namespace {

// A choice the panel does not offer is told in the words of the options given, with what
// to do about it, never by the names of the panel's widgets.
TEST_F(SelectTool, MessagesNameTheOptionsAndValuesGiven) {
  struct Case {
    QStringList options;
    std::string message;
  } cases[] = {
      {{"--pick", "Bicycle/Front Wheel", "--type", "Assembly"},
       "--type Assembly: no such type below the picked nodes; see --list types"},
      {{"--type", "Part", "--attribute", "Colour"}, "--attribute Colour: no such attribute of the type Part; see --list attributes"},
      {{"--tree-node", "--attribute", "Color"},
       "--attribute Color: no such attribute of the tree-node line (--tree-node); see --list attributes"},
      {{"--type", "Kit", "--extension", "Price"}, "--extension Price: no such extension of the type Kit; see --list extensions"},
      {{"--type", "Part", "--attribute", "Purchased", "--value", "Yes"},
       "--value Yes: no such value of Purchased; the values are True, False"},
      // The tree-node line has no extensions: the chooser is disabled.
      {{"--tree-node", "--extension", "No extension"},
       "--extension No extension: the extension chooser (--extension) cannot be used now (hidden, disabled or read-only); "
       "see --list extensions"},
      {{"--type", "Part", "--attribute", "Name", "--date", "today"},
       "--date today: the attribute takes no dates: give its values with --value"},
      {{"--pick", "Bicycle/Wheel"}, "--pick Bicycle/Wheel: the tree has no node [Bicycle / Wheel]"},
  };
  const std::regex widgetName(R"re("(Id_|Attr|EnumCombo|DateCombo|Btn_|Chkbx_|SelectUnder_))re");
  for (const Case& c : cases) {
    const std::string what = c.options.join(' ').toStdString();
    const ToolRun run = Select(c.options);
    EXPECT_EQ(run.code, 2) << what;
    EXPECT_EQ(run.err, "selectunder: " + c.message + "\n") << what;
    EXPECT_FALSE(std::regex_search(run.err, widgetName)) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
  }
}

}  // namespace

namespace {

// Every file below `dir` with its content, to see that a run left it as it was.
std::map<QString, QByteArray> Contents(const QString& dir) {
  std::map<QString, QByteArray> out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) out[file.fileName()] = file.readAll();
  }
  return out;
}

// A run that leaves the type or the attribute to the panel gets what the panel remembers,
// and says so; --no-history runs with nothing remembered and keeps nothing.
TEST_F(SelectTool, TheRememberedTypeAndAttributeAreNamedWhenUsed) {
  ASSERT_EQ(Select({"--type", "Part", "--attribute", "Name", "--value", "stay"}).code, 0);
  const std::string type = "selectunder: using the remembered type Part; give --type to choose one\n";
  const std::string attribute = "selectunder: using the remembered attribute Name; give --attribute to choose one\n";
  const ToolRun json = Select({"--list", "values", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.err, "");
  const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << json.out;
  EXPECT_EQ(parsed["notes"], nlohmann::json({type.substr(13, type.size() - 14), attribute.substr(13, attribute.size() - 14)}))
      << json.out;
  EXPECT_EQ(parsed["lines"].back(), "stay");
  struct Case {
    QStringList options;
    std::string err;
  } cases[] = {
      {{"--list", "values"}, type + attribute},
      {{"--type", "Part", "--list", "values"}, attribute},
      {{"--list", "attributes"}, type},
      {{"--attribute", "Color", "--value", "Red"}, type},
      {{"--value", "stay"}, type + attribute},
      {{"--type", "Part", "--attribute", "Name", "--value", "stay"}, ""},
      // Nothing remembered for Assembly's attribute; the tree-node line has no choice.
      {{"--type", "Assembly", "--list", "values"}, ""},
      {{"--list", "types"}, ""},
      {{"--tree-node", "--value", "T*"}, ""},
      {{"--no-history", "--list", "values"}, ""},
  };
  for (const Case& c : cases) {
    const std::string what = c.options.join(' ').toStdString();
    const ToolRun run = Select(c.options + QStringList{"--count"});
    EXPECT_EQ(run.code, 0) << what << "\n" << run.err;
    // The hidden-match line may follow the notes.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << what;
    EXPECT_EQ(run.err.find("remembered", c.err.size()), std::string::npos) << what << "\n" << run.err;
  }

  // Without history the panel starts from its first lines and offers no value from before;
  // the preference folder is left as it was and the throw-away folder is gone.
  QTemporaryDir temp;
  const QByteArray tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  const auto before = Contents(_Prefs.path());
  const ToolRun fresh = Select({"--no-history", "--type", "Part", "--attribute", "Name", "--list", "values"});
  const ToolRun applied = Select({"--no-history", "--type", "Part", "--attribute", "Name", "--value", "gone"});
  const ToolRun replayed = Tool({"replay", kSample, kDemo, "--no-history"});
  if (tmpdir.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", tmpdir);
  EXPECT_EQ(fresh.code, 0) << fresh.err;
  EXPECT_EQ(fresh.OutLines(), (Lines{"Frame", "Wheel", "Fork"})) << "the help values alone";
  EXPECT_EQ(applied.code, 0) << applied.err;
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(Contents(_Prefs.path()), before);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

  for (const QStringList& both : {QStringList{"select", kSample, "--no-history", "--prefs", _Prefs.path()},
                                  QStringList{"replay", kSample, kDemo, "--prefs", _Prefs.path(), "--no-history"}}) {
    const ToolRun refused = Tool(both);
    EXPECT_EQ(refused.code, 2) << both.join(' ').toStdString();
    EXPECT_NE(refused.err.find("--no-history runs without a preference folder"), std::string::npos) << refused.err;
  }
}

}  // namespace

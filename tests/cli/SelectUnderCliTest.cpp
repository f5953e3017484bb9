// The selectunder tool run as a user runs it: exit codes, messages, and the files it writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

namespace {

// Tool fills these fields by position. Errors and Output have the same type, so swapping them here
// without changing the return statement there would still compile and mix up the two streams.
struct ToolRun {
  int Code = -1;
  std::string Errors;
  std::string Output;
};

// Runs the tool to its end, waiting up to 60 seconds, and collects both streams apart, since the
// tests check which one a message went to. A crash gives the code -1, which no test expects, so it
// cannot pass for a refusal with code 2.
ToolRun Tool(const QStringList& arguments) {
  QProcess process;
  process.start(QString::fromUtf8(SU_SELECTUNDER), arguments);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardError().toStdString(), process.readAllStandardOutput().toStdString()};
}

// The process id in the directory name keeps test programs running side by side apart. Within one
// process the same name gives the same path, so a test can ask again for a file it used before.
// Nothing is deleted here.
QString Scratch(const char* name) {
  QString dir = QDir::tempPath() + "/su-cli-" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  return dir + "/" + name;
}

// Gives a null value when the file cannot be opened. The last argument of parse turns exceptions
// off, so broken JSON comes back as a discarded value. Callers compare parsed values, so blanks
// and the order of keys make no difference.
nlohmann::json Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

const QString kSample = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json";

TEST(SelectUnderTool, ImportExportRoundTrip) {
  QString db = Scratch("bike.db"), out = Scratch("bike.json"), direct = Scratch("direct.json");
  // Import refuses a repository that exists unless --force is given, so one left under the same
  // process id would fail the run.
  QFile::remove(db);
  ToolRun import = Tool({"import", kSample, db});
  EXPECT_EQ(import.Code, 0) << import.Errors;
  ToolRun exported = Tool({"export", db, out});
  EXPECT_EQ(exported.Code, 0) << exported.Errors;
  EXPECT_EQ(Read(out), Read(kSample));
  // Export also takes a JSON structure as its source; this path goes without a repository and must
  // give the same result.
  ToolRun fromJson = Tool({"export", kSample, direct});
  EXPECT_EQ(fromJson.Code, 0) << fromJson.Errors;
  EXPECT_EQ(Read(direct), Read(kSample));
}

TEST(SelectUnderTool, GenerateWritesARepositoryOfTheAskedSize) {
  QString db = Scratch("gen.db"), out = Scratch("gen.json");
  ToolRun generate = Tool({"generate", db, "--nodes", "250", "--depth", "4", "--fanout", "5", "--seed", "9"});
  ASSERT_EQ(generate.Code, 0) << generate.Errors;
  ASSERT_EQ(Tool({"export", db, out}).Code, 0);
  // The lambda calls itself, which needs a named type such as std::function. Each node counts 1
  // plus its children, and a node without "children" falls back to an empty array and counts 1.
  // The root is part of the 250.
  std::function<int(const nlohmann::json&)> count = [&](const nlohmann::json& n) {
    int total = 1;
    for (const auto& c : n.value("children", nlohmann::json::array())) total += count(c);
    return total;
  };
  EXPECT_EQ(count(Read(out)["root"]), 250);
}

TEST(SelectUnderTool, BadArgumentsAndInputExitTwoWithAMessage) {
  QString broken = Scratch("broken.json");
  {
    // The inner block destroys the QFile, which flushes and closes it before the tool reads the
    // file.
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    // This is well-formed JSON, so the run gets past parsing and fails on the version number.
    file.write("{\"format\": \"selectunder-structure\", \"version\": 3}");
  }
  QString notDb = Scratch("not.db");
  {
    QFile file(notDb);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(5000, 'x'));
  }
  struct Case {
    QStringList arguments;
    std::string message;
    // Cases that leave this out are usage errors. False marks arguments that were understood but
    // whose input or numbers could not be used; those get no hint.
    bool usage = true;  // a usage error: the message is the whole first line, then the hint
  } cases[] = {
      {{}, "no subcommand"},
      {{"frobnicate"}, "unknown subcommand frobnicate"},
      {{"import", kSample}, "import takes a structure file (JSON, STEP, CSV or a repository) and a repository file"},
      {{"import", broken, Scratch("x.db")}, broken.toStdString() + ": version: 3 is not supported", false},
      {{"export", notDb, Scratch("x.json")}, notDb.toStdString() + ": not a repository", false},
      {{"generate", Scratch("g.db"), "--nodes", "ten"}, "--nodes has a wrong value: ten"},
      {{"generate", Scratch("g.db"), "--colour", "1"}, "unknown option --colour"},
      {{"generate", Scratch("g.db"), "--nodes", "100", "--depth", "1", "--fanout", "2"}, "cannot fit 100 nodes", false},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.Code, 2) << c.arguments.join(' ').toStdString();
    EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
    // One line of problem and one of where to read more, not the whole synopsis.
    const std::string hint = c.arguments.isEmpty() || c.arguments[0] == "frobnicate"
                                 ? "try 'selectunder --help'\n"
                                 : "try 'selectunder " + c.arguments[0].toStdString() + " --help'\n";
    // The whole text is compared for usage errors. With "--nodes ten" it is "selectunder: --nodes
    // has a wrong value: ten", then "try 'selectunder generate --help'".
    if (c.usage)
      EXPECT_EQ(run.Errors, "selectunder: " + c.message + "\n" + hint) << c.arguments.join(' ').toStdString();
    else
      EXPECT_EQ(run.Errors.find("try '"), std::string::npos) << "bad input is no usage error: " << run.Errors;
    EXPECT_EQ(run.Output, "");
  }
  // The refused import named x.db as its target and must not leave a file there.
  EXPECT_FALSE(QFile::exists(Scratch("x.db")));
}

TEST(SelectUnderTool, HelpAndVersionGoToStandardOutput) {
  struct Case {
    QStringList arguments;
    std::vector<std::string> shown;  // lines the output holds
    // Text of other subcommands, which shows that help for one subcommand does not print the full
    // list.
    std::vector<std::string> absent;
  } cases[] = {
      {{"--help"}, {"  selectunder select FILE", "  selectunder export FILE JSON", "  selectunder --version"}, {}},
      {{"-h"}, {"  selectunder replay DB RECORD"}, {}},
      {{"help"}, {"  selectunder generate DB"}, {}},
      {{"select", "--help"}, {"  selectunder select FILE"}, {"selectunder export", "selectunder replay"}},
      {{"export", "-h"}, {"  selectunder export FILE JSON"}, {"selectunder select"}},
      {{"--version"}, {"selectunder " SU_VERSION "\n"}, {}},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(c.arguments);
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.Code, 0) << what << run.Errors;
    EXPECT_EQ(run.Errors, "") << what;
    // These are substring searches, so an entry may be just the start of a line. The version entry
    // ends in a line break, so nothing may follow the number.
    for (const std::string& line : c.shown) EXPECT_NE(run.Output.find(line), std::string::npos) << what << run.Output;
    for (const std::string& line : c.absent) EXPECT_EQ(run.Output.find(line), std::string::npos) << what << run.Output;
  }
}

// How the tool reads options, the same for every subcommand: a value after a space or an
// equals sign, a value that looks like an option, `--` before arguments that look like one.
TEST(SelectUnderTool, OptionsAreReadTheSameWayEverywhere) {
  // The cases below append to this valid command line, so the added argument is the only thing
  // wrong. Adding lists makes a new one and leaves this one unchanged.
  const QStringList red{"select", kSample, "--type", "Part", "--attribute", "Color", "--value", "Red"};
  const ToolRun spaced = Tool(red);
  ASSERT_EQ(spaced.Code, 0) << spaced.Errors;
  const ToolRun joined = Tool({"select", kSample, "--type=Part", "--attribute=Color", "--value=Red"});
  EXPECT_EQ(joined.Code, 0) << joined.Errors;
  EXPECT_EQ(joined.Output, spaced.Output);
  // "--json" here is the value looked for, not the option.
  const ToolRun valued = Tool({"select", kSample, "--tree-node", "--value", "--json"});
  EXPECT_EQ(valued.Code, 0) << valued.Errors;
  // The plain sentence shows that the output was not switched to JSON.
  EXPECT_EQ(valued.Output, "0 selected\n");

  struct Case {
    QStringList arguments;
    std::string message;
  } cases[] = {
      {red + QStringList{"--json=yes"}, "--json takes no value"},
      {red + QStringList{"-type", "Part"}, "unknown option -type"},
      {red + QStringList{"-x"}, "unknown option -x"},
      {red + QStringList{"--", "--count"}, "unexpected argument --count (a path goes after --pick, --expand or --collapse)"},
      {{"export", kSample, "out.json", "--strict=1"}, "--strict takes no value"},
      {{"import", kSample, "x.db", "--forced"}, "unknown option --forced"},
      {{"generate", "--nodes=10", "g.db", "--seed"}, "missing value after --seed"},
      {{"replay", kSample, "--prefs"}, "missing value after --prefs"},
  };
  // Each case names its subcommand first, so the hint can be built from arguments[0].
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.Code, 2) << what;
    EXPECT_EQ(run.Errors, "selectunder: " + c.message + "\ntry 'selectunder " + c.arguments[0].toStdString() + " --help'\n")
        << what;
    EXPECT_EQ(run.Output, "") << what;
  }
}

// Every subcommand that writes or reads a repository says, with --json, what it did or why it
// could not as one JSON document on standard output; standard error stays empty.
TEST(SelectUnderTool, JsonRunsOfTheFileSubcommandsReportOneDocument) {
  const QString db = Scratch("json.db"), out = Scratch("json-out.json"),
                generated = Scratch("json-gen.db");
  // The first import below must find no repository, while the second must find the one just made.
  QFile::remove(db);
  QFile::remove(generated);
  // The cases run in order and build on each other: the first import creates the repository that
  // the second refuses to replace and that list and export then read. Moving them changes the
  // expected results.
  struct Case {
    QStringList arguments;
    int code;
    // Braces holding pairs that start with a string become a JSON object, while {"Road Bicycle
    // 56"} becomes an array of one text.
    nlohmann::json expected;  // the whole document, or for a failure the fields it must hold
  } cases[] = {
      {{"import", kSample, db, "--json"}, 0, {{"repository", db.toStdString()}}},
      {{"import", kSample, db, "--json"},
       2,
       {{"error", db.toStdString() + ": the repository exists; give --force to replace it"}}},
      {{"list", db, "--json"}, 0, {{"structures", {"Road Bicycle 56"}}}},
      {{"list", "--json"},
       2,
       {{"error", "list takes a repository (a file or a postgresql:// URI)"},
        {"hint", "try 'selectunder list --help'"}}},
      {{"list", Scratch("missing.db"), "--json", "--colour"},
       2,
       {{"error", "unknown option --colour"}, {"hint", "try 'selectunder list --help'"}}},
      {{"export", db, out, "--json"}, 0, {{"file", out.toStdString()}}},
      {{"export", db, "-", "--json"},
       2,
       {{"error", "export --json prints its report on standard output: give a JSON file, not -"},
        {"hint", "try 'selectunder export --help'"}}},
      {{"generate", generated, "--nodes", "40", "--depth", "3", "--fanout", "4", "--seed", "1",
        "--json"},
       0,
       {{"repository", generated.toStdString()}, {"nodes", 40}}},
  };
  for (const Case& c : cases) {
    const std::string what = c.arguments.join(' ').toStdString();
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.Code, c.code) << what << "\n" << run.Output;
    EXPECT_EQ(run.Errors, "") << what;
    // Equality covers the whole document, so an extra field fails the case, for errors too. Empty
    // output or a second document makes parse give a discarded value, which does not match either.
    EXPECT_EQ(nlohmann::json::parse(run.Output, nullptr, false), c.expected) << what << "\n"
                                                                             << run.Output;
  }
  // What the runs reported is what they wrote.
  EXPECT_EQ(Read(out), Read(kSample));
  // The JSON report gave the path and the node count; this checks the name stored in the generated
  // repository.
  EXPECT_EQ(Tool({"list", generated}).Output, "Generated structure\n");
  // Without --json, list prints one name a line and the others print nothing.
  EXPECT_EQ(Tool({"list", db}).Output, "Road Bicycle 56\n");
  EXPECT_EQ(Tool({"export", db, out}).Output, "");
}
}  // namespace

// `selectunder select`, `import` and `export` on each format a user has: a STEP file, a CSV
// bill of materials, the JSON format and a repository; a CSV file's warnings on standard
// error and refused with --strict. The real STEP files of ../shared/testdata are read where
// they are (the test is skipped without them).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/ZEMCliToolRun.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

QString Data(const char* name) { return QString::fromUtf8(SU_SOURCE_DIR) + "/tests/cli/data/" + name; }


class ToolFormats : public ZEMLeakCheckedTest {
 protected:
  ToolRun Tool(const QStringList& arguments) {
    return RunTool(QString::fromUtf8(SU_SELECTUNDER), arguments, _Prefs.path(), {}, true);
  }
  // The tool with `input` as its standard input.
  ToolRun ToolReading(const QString& input, const QStringList& arguments) {
    return RunTool(QString::fromUtf8(SU_SELECTUNDER), arguments, _Prefs.path(), {}, true, input);
  }
  QString File(const char* name) const { return _Scratch.filePath(name); }
  QString Write(const char* name, const QByteArray& bytes) const {
    QFile file(File(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return File(name);
  }
  static nlohmann::json ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  }

  QTemporaryDir _Prefs;
  QTemporaryDir _Scratch;
};

const QStringList kNuts = {"--type", "Part", "--attribute", "Name", "--value", "nut"};

TEST_F(ToolFormats, SelectSearchesAStepFileAndACsvFile) {
  struct Case {
    QString file;
    QStringList options;
    Lines selected;
  } cases[] = {
      // The STEP file's assemblies are shown expanded; the uses are labelled by their names.
      {Data("cart.stp"), kNuts, {"Cart/Left wheel/Axle nut", "Cart/Right wheel/Axle nut", "Cart/Handle/Handle nut"}},
      {Data("cart.stp"), {"--type", "Assembly", "--attribute", "Part number", "--value", "W-20"},
       {"Cart/Left wheel", "Cart/Right wheel"}},
      // A spreadsheet's assemblies are shown expanded too, so the whole structure is searched.
      {Data("cart.csv"), kNuts, {"Cart/Wheel/Hex nut M8", "Cart/Handle/Hex nut M8"}},
      {Data("cart.csv"), {"--type", "Part", "--attribute", "Material", "--value", "Steel"},
       {"Cart/Wheel/Hex nut M8", "Cart/Handle/Hex nut M8", "Cart/Handle/Bolt M8"}},
      {Data("cart.csv"), {"--pick", "Cart/Handle", "--tree-node", "--value", "*M8"},
       {"Cart/Handle/Hex nut M8", "Cart/Handle/Bolt M8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.file + " " + c.options.join(' ')).toStdString());
    ToolRun run = Tool(QStringList{"select", c.file} + c.options);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.OutLines(), Printed(c.selected));
    EXPECT_EQ(run.err, "");
  }
}

// What the files hold, read from them: as1 has a rod assembly (its rod and two uses of the
// nut) and two uses of the L-bracket assembly, each with three nut-bolt assemblies of a bolt
// and the nut; the nut is a Part named "nut" ("NUT" in the AP203 file), 8 uses in all.
TEST_F(ToolFormats, SelectFindsTheNutsOfRealStepAssemblies) {
  const QString dir = QString::fromUtf8(SU_SOURCE_DIR) + "/../shared/testdata/step/";
  if (!QFileInfo::exists(dir + "as1-oc-214.stp") || !QFileInfo::exists(dir + "as1_pe_203.stp"))
    GTEST_SKIP() << "the STEP files of " << dir.toStdString() << " are not there";
  struct Case {
    const char* file;
    QStringList options;
    Lines selected;
  } cases[] = {
      {"as1-oc-214.stp", kNuts,
       {"as1/rod-assembly_1/nut_1", "as1/rod-assembly_1/nut_2",
        "as1/l-bracket-assembly_1/nut-bolt-assembly_1/nut_3", "as1/l-bracket-assembly_1/nut-bolt-assembly_2/nut_3",
        "as1/l-bracket-assembly_1/nut-bolt-assembly_3/nut_3", "as1/l-bracket-assembly_2/nut-bolt-assembly_1/nut_3",
        "as1/l-bracket-assembly_2/nut-bolt-assembly_2/nut_3", "as1/l-bracket-assembly_2/nut-bolt-assembly_3/nut_3"}},
      {"as1-oc-214.stp", {"--type", "Assembly", "--attribute", "Name", "--value", "bracket"},
       {"as1/l-bracket-assembly_1", "as1/l-bracket-assembly_2"}},
      // The AP203 file names its uses "Next assembly relationship": the labels are their
      // descriptions, numbered where they repeat below one node.
      {"as1_pe_203.stp", kNuts,
       {"AS1_PE_ASM/L_BRACKET_ASSEMBLY.1/NUT_BOLT_ASSEMBLY.1/NUT", "AS1_PE_ASM/L_BRACKET_ASSEMBLY.1/NUT_BOLT_ASSEMBLY.2/NUT",
        "AS1_PE_ASM/L_BRACKET_ASSEMBLY.1/NUT_BOLT_ASSEMBLY.3/NUT", "AS1_PE_ASM/L_BRACKET_ASSEMBLY.2/NUT_BOLT_ASSEMBLY.1/NUT",
        "AS1_PE_ASM/L_BRACKET_ASSEMBLY.2/NUT_BOLT_ASSEMBLY.2/NUT", "AS1_PE_ASM/L_BRACKET_ASSEMBLY.2/NUT_BOLT_ASSEMBLY.3/NUT",
        "AS1_PE_ASM/ROD/NUT.1", "AS1_PE_ASM/ROD/NUT.2"}},
      {"as1_pe_203.stp", {"--pick", "AS1_PE_ASM/ROD", "--type", "Part", "--attribute", "Name", "--value", "rod"},
       {"AS1_PE_ASM/ROD/ROD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.options.join(' ').toStdString());
    ToolRun run = Tool(QStringList{"select", dir + c.file} + c.options);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.OutLines(), Printed(c.selected));
  }
}

TEST_F(ToolFormats, ImportAndExportTakeEveryFormat) {
  for (const char* name : {"cart.stp", "cart.csv"}) {
    SCOPED_TRACE(name);
    const QString source = Data(name);
    const QString db = File("imported.db"), fromDb = File("from-db.json"), direct = File("direct.json");
    QFile::remove(db);
    ToolRun import = Tool({"import", source, db});
    ASSERT_EQ(import.code, 0) << import.err;
    ASSERT_EQ(Tool({"export", db, fromDb}).code, 0);
    ToolRun exported = Tool({"export", source, direct});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const nlohmann::json document = ReadJson(direct);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["document"], name);
    EXPECT_EQ(ReadJson(fromDb), document) << "the repository holds what the file holds";
    // The JSON written reads back: imported again, it exports the same.
    const QString again = File("again.db"), twice = File("twice.json");
    QFile::remove(again);
    ASSERT_EQ(Tool({"import", direct, again}).code, 0);
    ASSERT_EQ(Tool({"export", again, twice}).code, 0);
    EXPECT_EQ(ReadJson(twice), document);
    // And every one of them searches the same.
    const QStringList search = QStringList{"--expand-all"} + kNuts;
    const Lines expected = Tool(QStringList{"select", source} + search).OutLines();
    EXPECT_GE(expected.size(), 3u);
    for (const QString& file : {db, direct, again}) EXPECT_EQ(Tool(QStringList{"select", file} + search).OutLines(), expected);
  }
}

TEST_F(ToolFormats, CsvWarningsGoToStandardErrorAndStrictRefusesThem) {
  // Line 4 gives the nut another material than line 3 did: read with a warning.
  const QString csv =
      Write("warned.csv", "Level,Part Number,Name,Material\n0,C-1,Cart,\n1,N-8,Hex nut,Steel\n1,N-8,Hex nut,Brass\n");
  const std::string warning = "selectunder: " + csv.toStdString() + ":4: warning: ";
  const std::string refused = "selectunder: " + csv.toStdString() + ":4:";
  const QString db = File("warned.db"), out = File("warned.json");
  struct Case {
    QStringList arguments;
    QString writes;
  } cases[] = {
      {QStringList{"select", csv} + kNuts, {}},
      {{"import", csv, db}, db},
      {{"export", csv, out}, out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    if (!c.writes.isEmpty()) QFile::remove(c.writes);
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one warning, on one line: " << run.err;
    if (c.writes.isEmpty()) EXPECT_EQ(run.OutLines(), Printed({"Cart/Hex nut.1", "Cart/Hex nut.2"}));
    else EXPECT_TRUE(QFile::exists(c.writes));

    if (!c.writes.isEmpty()) QFile::remove(c.writes);
    ToolRun strict = Tool(c.arguments + QStringList{"--strict"});
    EXPECT_EQ(strict.code, 2) << strict.err;
    EXPECT_EQ(strict.err.rfind(refused, 0), 0u) << strict.err;
    EXPECT_EQ(strict.out, "");
    if (!c.writes.isEmpty()) {
      EXPECT_FALSE(QFile::exists(c.writes)) << "nothing is written for a refused file";
    }
  }
  // A file without warnings is not refused by --strict.
  ToolRun clean = Tool(QStringList{"select", Data("cart.stp"), "--strict"} + kNuts);
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(clean.OutLines().size(), 4u);
}

TEST_F(ToolFormats, BadInputOfEveryFormatExitsTwoNamingTheFileAndThePlace) {
  const QString unknown = Write("notes.odt", "Level,Part Number\n0,A\n");
  const QString jump = Write("jump.csv", "Level,Part Number,Name\n0,A,Top\n2,B,Deep\n");
  const QString cut = Write("cut.stp", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=PRODUCT('a','b',");
  struct Case {
    QString file;
    std::string message;
  } cases[] = {
      {unknown, unknown.toStdString() + ": not a product structure this program reads"},
      {jump, jump.toStdString() + ":3:1: "},
      {cut, cut.toStdString() + ":5: "},
      {File("missing.csv"), File("missing.csv").toStdString() + ": no such file"},
  };
  for (const Case& c : cases) {
    for (const QStringList& arguments : {QStringList{"select", c.file} + kNuts, QStringList{"import", c.file, File("x.db")},
                                         QStringList{"export", c.file, File("x.json")}}) {
      SCOPED_TRACE(arguments.join(' ').toStdString());
      ToolRun run = Tool(arguments);
      EXPECT_EQ(run.code, 2);
      EXPECT_EQ(run.err.rfind("selectunder: " + c.message, 0), 0u) << run.err;
    }
  }
  EXPECT_FALSE(QFile::exists(File("x.db")));
  EXPECT_FALSE(QFile::exists(File("x.json")));
}

// `-` is standard input for select and import, found by content as a file is, and standard
// output for export; a repository that exists is replaced only with --force.
TEST_F(ToolFormats, ADashReadsStandardInputAndWritesStandardOutput) {
  const QString repository = File("cart.db");
  ASSERT_EQ(Tool({"import", Data("cart.csv"), repository}).code, 0);
  const QString json = File("cart.json");
  ASSERT_EQ(Tool({"export", Data("cart.stp"), json}).code, 0);
  for (const QString& file : {Data("cart.stp"), Data("cart.csv"), json, repository}) {
    SCOPED_TRACE(file.toStdString());
    const ToolRun direct = Tool(QStringList{"select", file} + kNuts);
    ASSERT_EQ(direct.code, 0) << direct.err;
    const ToolRun piped = ToolReading(file, QStringList{"select", "-"} + kNuts);
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, direct.out);

    const QString db = File("piped.db");
    QFile::remove(db);
    const ToolRun imported = ToolReading(file, {"import", "-", db});
    ASSERT_EQ(imported.code, 0) << imported.err;
    const ToolRun exported = Tool({"export", db, "-"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const ToolRun fromFile = Tool({"export", file, File("direct.json")});
    ASSERT_EQ(fromFile.code, 0) << fromFile.err;
    nlohmann::json fromStdin = nlohmann::json::parse(exported.out, nullptr, false);
    nlohmann::json expected = ReadJson(File("direct.json"));
    ASSERT_TRUE(fromStdin.is_object()) << exported.out;
    // A STEP or CSV document is named after its file, which standard input is not.
    if (file == Data("cart.stp") || file == Data("cart.csv")) {
      EXPECT_EQ(fromStdin["document"].get<std::string>().rfind("stdin.", 0), 0u) << fromStdin["document"];
    }
    fromStdin.erase("document");
    expected.erase("document");
    EXPECT_EQ(fromStdin, expected);
  }
  // A problem of the input names standard input, not a temporary file.
  const QString jump = Write("jump.csv", "Level,Part Number,Name\n0,A,Top\n2,B,Deep\n");
  const ToolRun bad = ToolReading(jump, QStringList{"select", "-"} + kNuts);
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err.rfind("selectunder: standard input:3:1: ", 0), 0u) << bad.err;

  // The repository is there: import leaves it unless told to replace it.
  const QString db = File("kept.db");
  ASSERT_EQ(Tool({"import", Data("cart.csv"), db}).code, 0);
  const ToolRun kept = Tool({"import", Data("cart.stp"), db});
  EXPECT_EQ(kept.code, 2);
  EXPECT_EQ(kept.err, "selectunder: " + db.toStdString() + ": the repository exists; give --force to replace it\n");
  const ToolRun csv = Tool({"export", Data("cart.csv"), "-"});
  EXPECT_EQ(nlohmann::json::parse(Tool({"export", db, "-"}).out, nullptr, false),
            nlohmann::json::parse(csv.out, nullptr, false));
  const ToolRun forced = Tool({"import", Data("cart.stp"), db, "--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  const ToolRun step = Tool({"export", Data("cart.stp"), "-"});
  EXPECT_EQ(nlohmann::json::parse(Tool({"export", db, "-"}).out, nullptr, false),
            nlohmann::json::parse(step.out, nullptr, false));
}

// A JSON file is searched in the rows held in memory, a repository in its database: the
// bundled sample and a generated structure with lazy types select the same either way.
TEST_F(ToolFormats, AJsonFileSearchesAsItsRepositoryDoes) {
  const QString generated = File("generated.db"), generatedJson = File("generated.json");
  ASSERT_EQ(Tool({"generate", generated, "--nodes", "3000", "--seed", "5"}).code, 0);
  ASSERT_EQ(Tool({"export", generated, generatedJson}).code, 0);
  const QString sample = QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json", sampleDb = File("bicycle.db");
  ASSERT_EQ(Tool({"import", sample, sampleDb}).code, 0);
  struct Case {
    QString json, db;
    QStringList search;
  } cases[] = {
      {sample, sampleDb, {"--type", "Part", "--attribute", "Name", "--value", "tube"}},
      {sample, sampleDb, {"--expand-all", "--type", "Assembly", "--attribute", "Modified", "--date", "after:2023-06-01"}},
      {generatedJson, generated, {"--expand-all", "--tree-node", "--value", "*7*"}},
      {generatedJson, generated, {"--expand-all", "--type", "Part", "--attribute", "Name", "--value", "*3*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search.join(' ').toStdString());
    const ToolRun fromDb = Tool(QStringList{"select", c.db} + c.search);
    const ToolRun fromJson = Tool(QStringList{"select", c.json} + c.search);
    ASSERT_EQ(fromDb.code, 0) << fromDb.err;
    EXPECT_GE(fromDb.OutLines().size(), 3u);
    EXPECT_EQ(fromJson.code, 0) << fromJson.err;
    EXPECT_EQ(fromJson.OutLines(), fromDb.OutLines());
  }
}

}  // namespace

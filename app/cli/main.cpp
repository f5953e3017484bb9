// selectunder: the command-line tool. Subcommands are rows of a table; each gets the
// arguments after its name and answers an exit code: 0 done, 1 failed (for select: the
// command refused; for all: the output could not be written), 2 bad arguments or bad input.
// docs/cli.md describes them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/ZEMCliHost.h"
#include "app/cli/ZEMCliList.h"
#include "app/cli/ZEMCliOptions.h"
#include "app/cli/ZEMCliOutput.h"
#include "app/cli/ZEMCliProgress.h"
#include "app/cli/ZEMCliReport.h"
#include "app/cli/ZEMCliSelect.h"
#include "app/cli/ZEMCliStdin.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPaths.h"

namespace {

using Arguments = std::vector<std::string>;

int Usage(const char* problem);

int Report(const ZEMUnicodeString& error) { return ZEMCliReport::Error(error.ToUtf8(), 2); }

QString Path(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// A failure to write the output: the message, then the exit status for it.
int WriteFailed(const std::string& error) { return ZEMCliReport::Error(error, ZEMCliOutput::WriteFailed); }

// Reads the arguments of a subcommand that takes `files` file names; false after a usage
// error (its status in oStatus), with `what` saying what the files are.
bool ParseFiles(const char* subcommand, const Arguments& args, std::size_t files, const char* what,
                ZEMCliOptions& oOptions, int& oStatus) {
  std::string error;
  if (!oOptions.Parse(args, error)) {
    oStatus = Usage(error.c_str());
    return false;
  }
  if (oOptions.GetPositionals().size() != files) {
    oStatus = Usage((std::string(subcommand) + " takes " + what).c_str());
    return false;
  }
  return true;
}

int Import(const Arguments& all) {
  ZEMCliOptions given("import");
  int status = 0;
  if (!ParseFiles("import", all, 2, "a structure file (JSON, STEP, CSV or a repository) and a repository file", given,
                  status))
    return status;
  const Arguments& args = given.GetPositionals();
  ZEMPLMStructureFile::Options options;
  options.Strict = given.IsSet("--strict");
  options.Structure = QString::fromStdString(given.GetValue("--structure"));
  if (args[1] == "-") return Usage("import writes a repository file: - (standard output) cannot be one");
  std::string target;
  if (!ZEMCliOutput::CanReplace(args[1], target)) return WriteFailed(target);
  // A repository holds work: it is replaced only when asked.
  if (QFileInfo::exists(Path(args[1])) && !given.IsSet("--force"))
    return ZEMCliReport::Error(args[1] + ": the repository exists; give --force to replace it", 2);
  ZEMCliStdin in;
  std::string source = args[0];
  std::string why;
  if (!in.Resolve(source, why)) return Report(ZEMUnicodeString(why));
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  bool imported;
  {
    ZEMCliProgress progress;  // erased before a message is printed
    progress.Install();
    imported = ZEMPLMStructureFile::ImportToFile(Path(source), Path(args[1]), options, error, &warnings);
  }
  ZEMCliHost::PrintWarnings(warnings);
  if (!imported) return Report(error);
  ZEMCliReport::Result(
      {{"repository", ZEMPLMRepositoryFactory::Displayed(Path(args[1])).toStdString()}});
  return 0;
}

// Reads the structure (a repository, or a JSON, STEP or CSV file opened in memory) and writes
// it as JSON. 2 when the structure cannot be read, WriteFailed when the JSON cannot be written.
int Export(const Arguments& all) {
  ZEMCliOptions given("export");
  int status = 0;
  if (!ParseFiles("export", all, 2, "a structure file (a repository, JSON, STEP or CSV) and a JSON file", given, status))
    return status;
  const Arguments& args = given.GetPositionals();
  // The report is the JSON on standard output: the structure cannot go there as well.
  if (ZEMCliReport::IsJson() && args[1] == "-")
    return Usage("export --json prints its report on standard output: give a JSON file, not -");
  ZEMPLMStructureFile::Options options;
  options.Strict = given.IsSet("--strict");
  options.Structure = QString::fromStdString(given.GetValue("--structure"));
  ZEMCliStdin in;
  std::string source = args[0];
  std::string why;
  if (!in.Resolve(source, why)) return Report(ZEMUnicodeString(why));
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  std::unique_ptr<ZEMPLMRepository> repository;
  bool read;
  {
    ZEMCliProgress progress;
    progress.Install();
    read = ZEMPLMStructureFile::ImportToMemory(Path(source), options, repository, error, &warnings);
  }
  ZEMCliHost::PrintWarnings(warnings);
  std::string text;
  if (!read || !ZEMPLMJsonExport::ExportText(*repository, text, error)) return Report(error);
  if (args[1] == "-") return ZEMCliOutput::WriteStandardOutput(text, why) ? 0 : WriteFailed(why);
  if (!ZEMCliOutput::WriteFile(args[1], text, why)) return WriteFailed(why);
  ZEMCliReport::Result({{"file", args[1]}});
  return 0;
}

bool Number(const std::string& text, long long low, long long high, long long& oValue) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  oValue = std::strtoll(text.c_str(), &end, 10);
  return !errno && !*end && oValue >= low && oValue <= high;
}

int Generate(const Arguments& all) {
  ZEMCliOptions given("generate");
  std::string problem;
  if (!given.Parse(all, problem)) return Usage(problem.c_str());
  const Arguments& args = given.GetPositionals();
  if (args.empty()) return Usage("generate takes a repository file first");
  if (args.size() > 1) return Usage(("unexpected argument " + args[1]).c_str());
  ZEMPLMGenerator::Settings settings;
  for (const ZEMCliOptions::Given& option : given.GetGiven()) {
    long long value = 0;
    const std::string& name = option.Name;
    const std::string& text = option.Value;
    if (name == "--json") continue;
    if (name == "--nodes" && Number(text, 1, 100000000, value)) settings.Nodes = value;
    else if (name == "--depth" && Number(text, 0, 1000, value)) settings.Depth = static_cast<int>(value);
    else if (name == "--fanout" && Number(text, 1, 100000, value)) settings.Fanout = static_cast<int>(value);
    else if (name == "--seed" && Number(text, 0, 0x7fffffffffffffffLL, value)) settings.Seed = static_cast<std::uint64_t>(value);
    else return Usage((name + " has a wrong value: " + text).c_str());
  }
  std::string target;
  if (!ZEMCliOutput::CanReplace(args[0], target)) return WriteFailed(target);
  ZEMUnicodeString error;
  if (!ZEMPLMGenerator::Generate(Path(args[0]), settings, error)) return Report(error);
  ZEMCliReport::Result({{"repository", args[0]}, {"nodes", settings.Nodes}});
  return 0;
}

int Select(const Arguments& args) {
  ZEMCliSelect select;
  std::string error;
  if (!select.Parse(args, error)) return Usage(error.c_str());
  return select.Run();
}

// Plays a recorded session on the structure and prints the selection it leaves, as select
// prints it. 0 when the record played to its end, 2 when it could not be (the recorder's
// message names the line).
int Replay(const Arguments& args) {
  ZEMCliOptions given("replay");
  int status = 0;
  if (!ParseFiles("replay", args, 2, "a repository file and a session record", given, status)) return status;
  const Arguments& files = given.GetPositionals();
  const bool json = given.IsSet("--json");
  std::optional<QTemporaryDir> throwaway;  // removed when the replay ends
  if (given.IsSet("--no-history")) {
    if (given.IsSet("--prefs")) return Usage("--no-history runs without a preference folder: give it or --prefs, not both");
    throwaway.emplace(QDir::tempPath() + "/selectunder-prefs-XXXXXX");
    if (!throwaway->isValid()) return Report(ZEMUnicodeString("--no-history: cannot make a temporary folder"));
    setenv("SELECTUNDER_PREFS_DIR", QFile::encodeName(throwaway->path()).constData(), 1);
  }
  if (given.IsSet("--prefs")) {
    const std::string dir = given.GetValue("--prefs");
    if (dir.empty()) return Usage("--prefs needs a directory");
    if (!ZEMSysPaths::MakeDirectories(dir)) return Usage(("--prefs " + dir + ": not a directory that can be made").c_str());
    setenv("SELECTUNDER_PREFS_DIR", dir.c_str(), 1);
  }
  ZEMCliHost host;
  std::string error;
  if (!host.LoadModules(error) || !host.Open(files[0], error)) return Report(ZEMUnicodeString(error));
  ZEMUnicodeString why;
  auto record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(files[1].c_str(), why));
  if (!record) return Report(why);
  const HRESULT rc = host.Driver().Replay(record);
  host.ReportNewMessages();
  if (FAILED(rc)) return Report(host.Driver().GetLastError());
  host.PrintSelection(json);
  return 0;
}

struct Subcommand {
  const char* Name;
  const char* Synopsis;
  int (*Run)(const Arguments&);
};

const Subcommand kSubcommands[] = {
    {"select", ZEMCliSelect::Synopsis(), Select},
    {"replay",
     "replay DB RECORD [--json] [--prefs DIR | --no-history]\n"
     "                             play a recorded session on DB and print the selection",
     Replay},
    {"import",
     "import FILE DB [--strict] [--force] [--structure NAME] [--json]\n"
     "                             make the repository DB (a file or a postgresql:// URI) from "
     "the\n"
     "                             structure FILE (JSON, STEP, CSV; -: standard input); --force\n"
     "                             replaces an existing DB file",
     Import},
    {"export",
     "export FILE JSON [--strict] [--structure NAME] [--json]\n"
     "                             write the structure of FILE (a repository, JSON, STEP, CSV) to "
     "JSON\n"
     "                             (JSON -: standard output; FILE -: standard input)",
     Export},
    {"list", ZEMCliList::Synopsis(), ZEMCliList::Run},
    {"generate",
     "generate DB --nodes N --depth D --fanout F --seed S [--json]\n"
     "                             write a generated structure to DB",
     Generate},
};

// The subcommand being run, for the hint of a usage error; null before one is chosen.
const Subcommand* g_pRunning = nullptr;

// A usage error: the problem and where to read more, on standard error; exit status 2.
int Usage(const char* problem) {
  const std::string hint = g_pRunning ? std::string("try 'selectunder ") + g_pRunning->Name + " --help'"
                                      : std::string("try 'selectunder --help'");
  return ZEMCliReport::Error(problem, 2, hint);
}

// The help asked for: every subcommand's synopsis, or one's, on standard output.
int Help(const Subcommand* only) {
  std::printf("usage: selectunder SUBCOMMAND ARGUMENTS\n");
  for (const Subcommand& s : kSubcommands)
    if (!only || only == &s) std::printf("  selectunder %s\n", s.Synopsis);
  if (only) {
    std::printf("options:\n");
    for (const ZEMCliOptions::Option& o : ZEMCliOptions::For(only->Name)) {
      const std::string form = std::string("--") + o.Name + (o.ValueName ? std::string(" ") + o.ValueName : "");
      std::printf("  %-26s %s\n", form.c_str(), o.Help);
    }
  }
  if (!only) std::printf("  selectunder --version        print the version\n"
                         "'selectunder SUBCOMMAND --help' shows one subcommand; docs/cli.md has the whole reference.\n");
  return 0;
}

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }
}  // namespace

int main(int argc, char** argv) {
  g_pRunning = nullptr;
  if (argc < 2) return Usage("no subcommand");
  if (IsHelp(argv[1]) || !std::strcmp(argv[1], "help")) return ZEMCliOutput::Finish(Help(nullptr));
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("selectunder %s\n", SU_VERSION);
    return ZEMCliOutput::Finish(0);
  }
  Arguments args(argv + 2, argv + argc);
  for (const Subcommand& s : kSubcommands)
    if (!std::strcmp(argv[1], s.Name)) {
      g_pRunning = &s;
      // Help right after the subcommand: an option's value elsewhere may be "--help".
      if (!args.empty() && IsHelp(args[0].c_str())) return ZEMCliOutput::Finish(Help(&s));
      // Known before the options are read, so that a usage error is JSON too.
      ZEMCliReport::SetJson(ZEMCliOptions::Takes(s.Name, "json") && ZEMCliOptions::Mentions(s.Name, args, "--json"));
      return ZEMCliOutput::Finish(ZEMCliReport::End(s.Run(args)));
    }
  return Usage((std::string("unknown subcommand ") + argv[1]).c_str());
}

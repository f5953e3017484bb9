// selectunder: the command-line tool. Subcommands are rows of a table; each gets the
// arguments after its name and answers an exit code: 0 done, 1 failed (for select: the
// command refused; for all: the output could not be written), 2 bad arguments or bad input.
// docs/cli.md describes them.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/ZEMCliHost.h"
#include "app/cli/ZEMCliList.h"
#include "app/cli/ZEMCliOutput.h"
#include "app/cli/ZEMCliProgress.h"
#include "app/cli/ZEMCliSelect.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMStructureFile.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPaths.h"

namespace {

using Arguments = std::vector<std::string>;

int Usage(const char* problem);

int Report(const ZEMUnicodeString& error) {
  std::fprintf(stderr, "selectunder: %s\n", error.ConvertToChar());
  return 2;
}

QString Path(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// A failure to write the output: the message, then the exit status for it.
int WriteFailed(const std::string& error) {
  std::fprintf(stderr, "selectunder: %s\n", error.c_str());
  return ZEMCliOutput::WriteFailed;
}

// The arguments without "--strict", and whether it was given.
Arguments WithoutStrict(const Arguments& args, bool& oStrict) {
  Arguments rest;
  oStrict = false;
  for (const std::string& arg : args)
    if (arg == "--strict") oStrict = true;
    else rest.push_back(arg);
  return rest;
}

// Takes "--structure NAME" out of the arguments; false when the name is missing.
bool TakeStructure(Arguments& args, QString& oStructure) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--structure") continue;
    if (i + 1 >= args.size() || args[i + 1].empty()) return false;
    oStructure = QString::fromStdString(args[i + 1]);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    --i;
  }
  return true;
}

int Import(const Arguments& all) {
  ZEMPLMStructureFile::Options options;
  Arguments args = WithoutStrict(all, options.Strict);
  if (!TakeStructure(args, options.Structure)) return Usage("--structure needs a name");
  if (args.size() != 2) return Usage("import takes a structure file (JSON, STEP, CSV or a repository) and a repository file");
  std::string target;
  if (!ZEMCliOutput::CanReplace(args[1], target)) return WriteFailed(target);
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  bool imported;
  {
    ZEMCliProgress progress;  // erased before a message is printed
    progress.Install();
    imported = ZEMPLMStructureFile::ImportToFile(Path(args[0]), Path(args[1]), options, error, &warnings);
  }
  ZEMCliHost::PrintWarnings(warnings);
  return imported ? 0 : Report(error);
}

// Reads the structure (a repository, or a JSON, STEP or CSV file opened in memory) and writes
// it as JSON. 2 when the structure cannot be read, WriteFailed when the JSON cannot be written.
int Export(const Arguments& all) {
  ZEMPLMStructureFile::Options options;
  Arguments args = WithoutStrict(all, options.Strict);
  if (!TakeStructure(args, options.Structure)) return Usage("--structure needs a name");
  if (args.size() != 2) return Usage("export takes a structure file (a repository, JSON, STEP or CSV) and a JSON file");
  ZEMUnicodeString error;
  std::vector<std::string> warnings;
  std::unique_ptr<ZEMPLMRepository> repository;
  bool read;
  {
    ZEMCliProgress progress;
    progress.Install();
    read = ZEMPLMStructureFile::ImportToMemory(Path(args[0]), options, repository, error, &warnings);
  }
  ZEMCliHost::PrintWarnings(warnings);
  std::string text;
  if (!read || !ZEMPLMJsonExport::ExportText(*repository, text, error)) return Report(error);
  std::string why;
  return ZEMCliOutput::WriteFile(args[1], text, why) ? 0 : WriteFailed(why);
}

bool Number(const std::string& text, long long low, long long high, long long& oValue) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  oValue = std::strtoll(text.c_str(), &end, 10);
  return !errno && !*end && oValue >= low && oValue <= high;
}

int Generate(const Arguments& args) {
  if (args.empty() || args[0].rfind("--", 0) == 0) return Usage("generate takes a repository file first");
  ZEMPLMGenerator::Settings settings;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Usage(("missing value after " + args[i]).c_str());
    long long value = 0;
    const std::string& name = args[i];
    const std::string& text = args[i + 1];
    if (name == "--nodes" && Number(text, 1, 100000000, value)) settings.Nodes = value;
    else if (name == "--depth" && Number(text, 0, 1000, value)) settings.Depth = static_cast<int>(value);
    else if (name == "--fanout" && Number(text, 1, 100000, value)) settings.Fanout = static_cast<int>(value);
    else if (name == "--seed" && Number(text, 0, 0x7fffffffffffffffLL, value)) settings.Seed = static_cast<std::uint64_t>(value);
    else if (name == "--nodes" || name == "--depth" || name == "--fanout" || name == "--seed")
      return Usage((name + " has a wrong value: " + text).c_str());
    else return Usage(("unknown option " + name).c_str());
  }
  std::string target;
  if (!ZEMCliOutput::CanReplace(args[0], target)) return WriteFailed(target);
  ZEMUnicodeString error;
  if (!ZEMPLMGenerator::Generate(Path(args[0]), settings, error)) return Report(error);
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
  std::vector<std::string> files;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--prefs") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Usage("--prefs needs a directory");
      const std::string& dir = args[++i];
      if (!ZEMSysPaths::MakeDirectories(dir)) return Usage(("--prefs " + dir + ": not a directory that can be made").c_str());
      setenv("SELECTUNDER_PREFS_DIR", dir.c_str(), 1);
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(("unknown option " + args[i]).c_str());
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return Usage("replay takes a repository file and a session record");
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
    {"replay", "replay DB RECORD [--json] [--prefs DIR]\n"
               "                             play a recorded session on DB and print the selection",
     Replay},
    {"import", "import FILE DB [--strict] [--structure NAME]\n"
               "                             make the repository DB (a file or a postgresql:// URI) from the\n"
               "                             structure FILE (JSON, STEP, CSV)",
     Import},
    {"export", "export FILE JSON [--strict] [--structure NAME]\n"
               "                             write the structure of FILE (a repository, JSON, STEP, CSV) to JSON",
     Export},
    {"list", ZEMCliList::Synopsis(), ZEMCliList::Run},
    {"generate", "generate DB --nodes N --depth D --fanout F --seed S\n"
                 "                             write a generated structure to DB",
     Generate},
};

// The subcommand being run, for the hint of a usage error; null before one is chosen.
const Subcommand* g_pRunning = nullptr;

// A usage error: the problem and where to read more, on standard error; exit status 2.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "selectunder: %s\n", problem);
  if (g_pRunning)
    std::fprintf(stderr, "try 'selectunder %s --help'\n", g_pRunning->Name);
  else
    std::fprintf(stderr, "try 'selectunder --help'\n");
  return 2;
}

// The help asked for: every subcommand's synopsis, or one's, on standard output.
int Help(const Subcommand* only) {
  std::printf("usage: selectunder SUBCOMMAND ARGUMENTS\n");
  for (const Subcommand& s : kSubcommands)
    if (!only || only == &s) std::printf("  selectunder %s\n", s.Synopsis);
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
      return ZEMCliOutput::Finish(s.Run(args));
    }
  return Usage((std::string("unknown subcommand ") + argv[1]).c_str());
}

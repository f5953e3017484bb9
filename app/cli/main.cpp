// selectunder: the command-line tool. Subcommands are rows of a table; each gets the
// arguments after its name and answers an exit code: 0 done, 1 failed, 2 bad arguments
// or bad input.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMJsonImport.h"
#include "host/plm/ZEMPLMRepository.h"

namespace {

using Arguments = std::vector<std::string>;

int Usage(const char* problem);

int Report(const ZEMUnicodeString& error) {
  std::fprintf(stderr, "selectunder: %s\n", error.ConvertToChar());
  return 2;
}

QString Path(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

int Import(const Arguments& args) {
  if (args.size() != 2) return Usage("import takes a JSON file and a repository file");
  ZEMUnicodeString error;
  if (!ZEMPLMJsonImport::ImportToFile(Path(args[0]), Path(args[1]), error)) return Report(error);
  return 0;
}

int Export(const Arguments& args) {
  if (args.size() != 2) return Usage("export takes a repository file (or a JSON file) and a JSON file");
  ZEMUnicodeString error;
  QString source = Path(args[0]);
  if (source.endsWith(".json", Qt::CaseInsensitive)) {
    ZEMPLMRepository repository;
    std::string text;
    if (!ZEMPLMJsonImport::ImportToMemory(source, repository, error) ||
        !ZEMPLMJsonExport::ExportText(repository, text, error))
      return Report(error);
    FILE* out = std::fopen(args[1].c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "selectunder: %s: cannot write the file\n", args[1].c_str());
      return 1;
    }
    return 0;
  }
  if (!ZEMPLMJsonExport::ExportToFile(source, Path(args[1]), error)) return Report(error);
  return 0;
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
  ZEMUnicodeString error;
  if (!ZEMPLMGenerator::Generate(Path(args[0]), settings, error)) return Report(error);
  return 0;
}

struct Subcommand {
  const char* Name;
  const char* Synopsis;
  int (*Run)(const Arguments&);
};

const Subcommand kSubcommands[] = {
    {"import", "import JSON DB               make the repository DB from the structure JSON", Import},
    {"export", "export DB JSON               write the structure of DB (or of a JSON file) to JSON", Export},
    {"generate", "generate DB --nodes N --depth D --fanout F --seed S\n"
                 "                             write a generated structure to DB",
     Generate},
};

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "selectunder: %s\n", problem);
  std::fprintf(stderr, "usage: selectunder SUBCOMMAND ARGUMENTS\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(stderr, "  selectunder %s\n", s.Synopsis);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no subcommand");
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
    Usage(nullptr);
    return 0;
  }
  Arguments args(argv + 2, argv + argc);
  for (const Subcommand& s : kSubcommands)
    if (!std::strcmp(argv[1], s.Name)) return s.Run(args);
  return Usage((std::string("unknown subcommand ") + argv[1]).c_str());
}

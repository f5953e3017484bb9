#include "app/cli/ZEMCliList.h"

#include <QString>
#include <cstdio>

#include "host/plm/ZEMPLMRepositoryFactory.h"

const char* ZEMCliList::Synopsis() {
  return "list DB                      name the structures in DB (a repository file or a "
         "postgresql:// URI)";
}

int ZEMCliList::Run(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
    std::fprintf(stderr,
                 "selectunder: list takes a repository (a file or a postgresql:// URI)\n"
                 "try 'selectunder list --help'\n");
    return 2;
  }
  std::vector<std::string> names;
  ZEMUnicodeString error;
  if (!ZEMPLMRepositoryFactory::ListStructures(QString::fromLocal8Bit(args[0].c_str()), names,
                                               error)) {
    std::fprintf(stderr, "selectunder: %s\n", error.ConvertToChar());
    return 2;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return 0;
}

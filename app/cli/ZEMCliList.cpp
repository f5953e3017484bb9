/*
 * Checks that exactly one repository was named, asks the repository factory for its structure
 * names and prints them, with 2 as the exit status of each failure.
 */
#include "app/cli/ZEMCliList.h"

#include <QString>
#include <cstdio>

#include "app/cli/ZEMCliOptions.h"
#include "app/cli/ZEMCliReport.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"

const char* ZEMCliList::Synopsis() {
  return "list DB [--json]             name the structures in DB (a repository file or a "
         "postgresql:// URI)";
}

int ZEMCliList::Run(const std::vector<std::string>& args) {
  const char* const hint = "try 'selectunder list --help'";
  ZEMCliOptions given("list");
  std::string problem;
  if (!given.Parse(args, problem)) return ZEMCliReport::Error(problem, 2, hint);
  if (given.GetPositionals().size() != 1)
    return ZEMCliReport::Error("list takes a repository (a file or a postgresql:// URI)", 2, hint);
  std::vector<std::string> names;
  ZEMUnicodeString error;
  if (!ZEMPLMRepositoryFactory::ListStructures(
          QString::fromLocal8Bit(given.GetPositionals()[0].c_str()), names, error))
    return ZEMCliReport::Error(error.ToUtf8(), 2);
  // The output form comes from the report's own state, not from the parsed options. A repository
  // without structures prints nothing as text and an empty array as JSON.
  if (ZEMCliReport::IsJson())
    ZEMCliReport::Result({{"structures", names}});
  else
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return 0;
}

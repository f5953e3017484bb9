#pragma once
// selectunder list: the names of the structures a repository holds, one a line, or with
// --json as {"structures": [...]} (a server's database may hold several; a file holds one).
#include <string>
#include <vector>

class ZEMCliList {
 public:
  static const char* Synopsis();
  // 0 with the names printed; 2 on bad arguments or when the repository cannot be read.
  static int Run(const std::vector<std::string>& args);
};

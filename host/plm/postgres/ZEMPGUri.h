#pragma once
// Connection URIs as the user may see them: the same URI without its password, both the
// one in the user part (postgresql://user:secret@host/db) and a password= parameter.
#include <string>

class ZEMPGUri {
 public:
  static std::string WithoutPassword(const std::string& uri);
};

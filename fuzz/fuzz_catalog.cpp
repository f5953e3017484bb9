// Message catalogue parser: any bytes parse without a crash, every entry it keeps has a
// plain key, and a malformed line never hides the well-formed line after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/sys/ZEMMsgCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ZEMMsgCatalog::Entries entries;
  std::vector<std::string> problems;
  int skipped = ZEMMsgCatalog::ParseCatalog(text, entries, &problems);
  if (skipped < 0 || static_cast<std::size_t>(skipped) != problems.size()) std::abort();
  for (const auto& [key, value] : entries) {
    if (key.empty()) std::abort();
    for (char c : key)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '.' || c == '-'))
        std::abort();
    ZEMUnicodeString param("p");
    ZEMMsgCatalog::Substitute(value, &param, 1);
  }

  // A sound line appended after the input is always read.
  std::string withTail(text);
  withTail += "\nFuzzTail = \"tail\";\n";
  ZEMMsgCatalog::Entries tailEntries;
  ZEMMsgCatalog::ParseCatalog(withTail, tailEntries);
  auto tail = tailEntries.find("FuzzTail");
  if (tail == tailEntries.end() || tail->second != ZEMUnicodeString("tail")) std::abort();
  return 0;
}

// Preference file parser: any bytes parse without a crash, and whatever parses as a sound
// file is written back to a text that parses to exactly the same entries. An input that
// starts with '!' is framed by a valid first and last line, so the fuzzer spends its time on
// entry lines without having to find the header first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/sys/ZEMSysPreferenceRepository.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Repository = ZEMSysPreferenceRepository;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string framed;
  if (!input.empty() && input[0] == '!') {
    framed = "SelectUnderPreferences 1\n";
    framed += input.substr(1);
    framed += "\nend\n";
    input = framed;
  }
  std::string_view text = input;
  Repository::Entries entries;
  std::string problem;
  Repository::ParseStatus status = Repository::ParseFile(text, entries, &problem);
  if (status != Repository::ParseOk) {
    if (problem.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::string written = Repository::FormatFile(entries);
  Repository::Entries again;
  if (Repository::ParseFile(written, again) != Repository::ParseOk) std::abort();
  if (again != entries) std::abort();
  if (Repository::FormatFile(again) != written) std::abort();
  return 0;
}

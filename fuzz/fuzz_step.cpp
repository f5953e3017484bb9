// STEP reader: any bytes scan and map without a fault; a refused input always names the
// file and a line within it; an accepted one gives a document whose nodes all have a label
// and whose shared objects are written before they are named. An input starting with '!'
// is wrapped in a valid header and end, so that the fuzzer reaches the entities quickly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "host/plm/step/ZEMPLMStepReader.h"
#include "host/plm/step/ZEMStepLexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text[0] == '!')
    text = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n" + text.substr(1) + "\nENDSEC;\nEND-ISO-10303-21;\n";
  nlohmann::json document;
  ZEMUnicodeString error;
  if (!ZEMPLMStepReader::ReadText(text, "fuzz.stp", document, error)) {
    std::string message = error.ToUtf8();
    if (message.rfind("fuzz.stp:", 0) != 0) std::abort();
    std::size_t line = std::strtoull(message.c_str() + 9, nullptr, 10);
    std::size_t lines = ZEMStepLexer::LineAt(text, text.size());
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  if (!document.contains("root") || !document["root"].contains("reference")) std::abort();
  // Every node has a label; a shared object is named only after it was written in full.
  std::vector<const nlohmann::json*> pending{&document["root"]};
  std::set<std::string> written;
  while (!pending.empty()) {
    const nlohmann::json& node = *pending.back();
    pending.pop_back();
    if (!node["label"].is_string() || node["label"].get<std::string>().empty()) std::abort();
    const nlohmann::json& ref = node["reference"];
    if (ref.is_object() && ref.contains("id")) written.insert(ref["id"].get<std::string>());
    if (ref.is_string() && !written.count(ref.get<std::string>())) std::abort();
    if (node.contains("children"))
      for (auto it = node["children"].rbegin(); it != node["children"].rend(); ++it) pending.push_back(&*it);
  }
  return 0;
}

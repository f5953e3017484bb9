/*
 * Shared validation for repositories kept in files: ReadFileCounts fetches the two counts and
 * words the error, and ParseNodeCount turns the stored text into a usable number or refuses it.
 */
#include "host/plm/ZEMPLMRepository.h"

#include <charconv>
#include <limits>

ZEMPLMRepository::~ZEMPLMRepository() = default;

bool ZEMPLMRepository::ParseNodeCount(bool found, std::string_view text, std::int64_t& oCount) {
  oCount = 0;
  if (!found) return false;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), oCount);
  // The whole text must be digits that parse: "12x" is refused although oCount then holds 12. The
  // largest count accepted is 4294967294.
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && oCount >= 1 &&
         oCount < std::numeric_limits<std::uint32_t>::max();
}

bool ZEMPLMRepository::ReadFileCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, std::string& oText,
                                      ZEMUnicodeString& oError) {
  oNodeCount = oMaxObjectId = 0;
  bool found = false;
  if (!ReadInfo("nodeCount", oText, found) || !ReadMaxObjectId(oMaxObjectId)) {
    oError = Problem();
    return false;
  }
  if (!ParseNodeCount(found, oText, oNodeCount)) {
    oError = Problem("the file is damaged (the node count is missing or wrong)");
    return false;
  }
  return true;
}

#include "host/plm/postgres/ZEMPGUri.h"

std::string ZEMPGUri::WithoutPassword(const std::string& uri) {
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const std::size_t start = scheme + 3;
  std::size_t end = uri.find_first_of("/?#", start);
  if (end == std::string::npos) end = uri.size();
  std::string out = uri.substr(0, start);
  // The user part ends at the last '@' of the authority; the password follows its first ':'.
  const std::size_t at = uri.rfind('@', end == 0 ? 0 : end - 1);
  if (at != std::string::npos && at >= start) {
    const std::size_t colon = uri.find(':', start);
    const std::size_t userEnd = colon != std::string::npos && colon < at ? colon : at;
    if (userEnd > start) out += uri.substr(start, userEnd - start) + "@";
    out += uri.substr(at + 1, end - at - 1);
  } else {
    out += uri.substr(start, end - start);
  }
  // The path as it is, then the query without password parameters.
  const std::size_t query = uri.find('?', end);
  const std::size_t fragment = uri.find('#', end);
  const std::size_t queryEnd = fragment == std::string::npos ? uri.size() : fragment;
  if (query == std::string::npos || query > queryEnd) return out + uri.substr(end);
  out += uri.substr(end, query - end);
  std::string kept;
  for (std::size_t from = query + 1; from <= queryEnd;) {
    std::size_t amp = uri.find('&', from);
    if (amp == std::string::npos || amp > queryEnd) amp = queryEnd;
    const std::string pair = uri.substr(from, amp - from);
    const std::string key = pair.substr(0, pair.find('='));
    if (!pair.empty() && key != "password") kept += (kept.empty() ? "" : "&") + pair;
    from = amp + 1;
  }
  if (!kept.empty()) out += "?" + kept;
  return out + uri.substr(queryEnd);
}

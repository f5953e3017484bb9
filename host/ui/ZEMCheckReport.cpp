/*
 * Keeps failed checks in one process-wide list and passes each to an optional sink. Both live in
 * function-local statics, so they are built on first use.
 */
#include "host/ui/ZEMCheckReport.h"

#include <cstring>

namespace {
constexpr std::size_t kKept = 1000;

std::vector<ZEMCheckReport::Entry>& Store() {
  static std::vector<ZEMCheckReport::Entry> entries;
  return entries;
}
std::function<void(const ZEMCheckReport::Entry&)>& Sink() {
  static std::function<void(const ZEMCheckReport::Entry&)> sink;
  return sink;
}
}  // namespace

void ZEMCheckReport::Report(const char* check, const char* text) {
  Entry e{check ? check : "", text ? text : ""};
  auto& entries = Store();
  // Dropping the front keeps the order: with 1000 kept, the next report removes the oldest, and
  // Count no longer sees it.
  if (entries.size() >= kKept) entries.erase(entries.begin());
  entries.push_back(e);
  // The sink gets the local copy, which stays valid even if it calls Clear.
  if (Sink()) Sink()(e);
}

const std::vector<ZEMCheckReport::Entry>& ZEMCheckReport::Entries() { return Store(); }

int ZEMCheckReport::Count(const char* check) {
  int n = 0;
  for (const Entry& e : Store())
    if (check && e.check == check) ++n;
  return n;
}

void ZEMCheckReport::Clear() { Store().clear(); }

void ZEMCheckReport::SetSink(std::function<void(const Entry&)> sink) { Sink() = std::move(sink); }

// Session records: any bytes, replayed as a record file, give entries, an end or a failure
// that names its line, without a crash. Whatever the reader accepts is written back by the
// recorder and read again to the same entries and levels, and every line it accepts formats
// to a text that parses to the same entry and formats identically. A number the reader hands
// on must fit the int that the driver plays it as and the level store keeps, or it would be
// played silently as another number.
//
// An input that starts with '!' is framed by the header line and an end line, so the fuzzer
// spends its time on action lines.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/ZEMFuzzFiles.h"
#include "host/om/ZEMBaseUnknown.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/sys/ZEMRecord.h"

namespace {

using Entry = ZEMRecord::Entry;
using Arg = ZEMRecord::Arg;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "record: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

bool SameArgs(const Entry& a, const Entry& b) {
  if (a.verb != b.verb || a.args.size() != b.args.size()) return false;
  for (std::size_t i = 0; i < a.args.size(); ++i) {
    const Arg& x = a.args[i];
    const Arg& y = b.args[i];
    if (x.kind != y.kind) return false;
    if (x.kind == Arg::Text && !(x.text == y.text)) return false;
    if (x.kind == Arg::Number && x.number != y.number) return false;
    if (x.kind == Arg::Path) {
      if (x.path.size() != y.path.size()) return false;
      for (std::size_t p = 0; p < x.path.size(); ++p)
        if (!(x.path[p] == y.path[p])) return false;
    }
  }
  return true;
}

void CheckNumbers(const Entry& e) {
  for (const Arg& a : e.args)
    if (a.kind == Arg::Number && (a.number < INT_MIN || a.number > INT_MAX))
      Fail("a number that does not fit an int is accepted", ZEMRecord::Format(e));
}

// One line on its own: parse, format, parse again.
void CheckLine(const std::string& line) {
  Entry e;
  std::string why;
  if (!ZEMRecord::Parse(line, e, why)) {
    if (why.empty()) Fail("a refused line gets no reason", line);
    return;
  }
  const std::string written = ZEMRecord::Format(e);
  Entry again;
  if (!ZEMRecord::Parse(written, again, why)) Fail("an accepted line is refused once written back", line + "\n  written: " + written + "\n  why: " + why);
  if (!SameArgs(e, again)) Fail("an accepted line reads differently once written back", line + "\n  written: " + written);
  if (ZEMRecord::Format(again) != written) Fail("a line written back twice differs", written);
}

struct Replayed {
  std::vector<Entry> entries;
  ZEMRecord::Step last = ZEMRecord::Failed;
  ZEMVar<ZEMRecord> record;  // kept for its levels
};

Replayed Replay(const std::string& path) {
  Replayed out;
  ZEMUnicodeString error;
  out.record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  if (!out.record) {
    if (error.IsEmpty()) Fail("a refused record gets no message", path);
    return out;
  }
  for (int guard = 0; guard < 1 << 20; ++guard) {
    Entry e;
    out.last = out.record->ReadNext(e);
    if (out.last != ZEMRecord::GotEntry) break;
    out.entries.push_back(std::move(e));
  }
  if (out.last == ZEMRecord::Failed && (out.record->GetError().IsEmpty() || out.record->GetErrorLine() <= 0))
    Fail("a failed replay does not name its line", path);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SELECTUNDER_USAGE_LOG", "off", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text[0] == '!') text = std::string(ZEMRecord::Header) + "\n" + text.substr(1) + "\nend\n";
  const long liveAtStart = ZEMBaseUnknown::GetLiveObjectCount();

  // Every line on its own, as the reader sees it (a final carriage return taken off).
  std::map<std::string, long long> levelLines;  // the last value of each level line, as written
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CheckLine(line);
    start = end + 1;
  }

  const std::string path = ZEMFuzzFiles::Path("input.record");
  if (!ZEMFuzzFiles::Write(path, text)) ZEMFuzzFiles::Abort("cannot write " + path);
  {
    Replayed first = Replay(path);
    if (first.record) {
      for (const Entry& e : first.entries) CheckNumbers(e);
      // Levels: a level line the reader took in holds a number that fits the level store.
      std::map<std::string, long long> levels;
      {
        // The level lines before the point where the replay stopped, in order.
        std::size_t line = 0;
        const int stop = first.last == ZEMRecord::Failed ? first.record->GetErrorLine() : INT_MAX;
        for (std::size_t start = 0; start <= text.size() && static_cast<int>(++line) < stop;) {
          std::size_t end = text.find('\n', start);
          if (end == std::string::npos) end = text.size();
          std::string l = text.substr(start, end - start);
          if (!l.empty() && l.back() == '\r') l.pop_back();
          Entry e;
          std::string why;
          if (line > 1 && ZEMRecord::Parse(l, e, why) && e.verb == "level") {
            CheckNumbers(e);
            levels[e.args[0].text.ToUtf8()] = e.args[1].number;
          }
          if (line > 1 && ZEMRecord::Parse(l, e, why) && e.verb == "end") break;
          start = end + 1;
        }
      }
      // Levels are asked for by a C string: a name holding a zero byte cannot be asked for.
      std::erase_if(levels, [](const auto& level) { return level.first.find('\0') != std::string::npos; });
      for (const auto& [name, value] : levels) {
        int stored = 0;
        if (FAILED(first.record->GetSoftwareRecordLevel(name.c_str(), stored)) || stored != value)
          Fail("a level is stored with another value than its line says", name);
      }

      // Written back by the recorder and read again: the same entries and levels.
      const std::string copy = ZEMFuzzFiles::Path("copy.record");
      {
        ZEMUnicodeString error;
        auto capture = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(copy.c_str(), error));
        if (!capture) ZEMFuzzFiles::Abort("cannot write " + copy + ": " + error.ToUtf8());
        for (const auto& [name, value] : levels)
          if (!name.empty() && FAILED(capture->SetSoftwareRecordLevel(name.c_str(), static_cast<int>(value))))
            Fail("a level that was read cannot be written", name);
        for (const Entry& e : first.entries)
          if (FAILED(capture->Write(e))) Fail("an entry that was read cannot be written", ZEMRecord::Format(e));
        if (first.last == ZEMRecord::Ended) capture->Finish();
      }
      Replayed second = Replay(copy);
      if (!second.record) Fail("a written record is refused", ZEMFuzzFiles::Read(copy));
      if (second.entries.size() != first.entries.size()) Fail("a written record reads to another number of entries", ZEMFuzzFiles::Read(copy));
      for (std::size_t i = 0; i < first.entries.size(); ++i)
        if (!SameArgs(first.entries[i], second.entries[i]))
          Fail("a written record reads to other entries", ZEMRecord::Format(first.entries[i]));
      if (first.last == ZEMRecord::Ended && second.last != ZEMRecord::Ended) Fail("a written record does not end", ZEMFuzzFiles::Read(copy));
      for (const auto& [name, value] : levels) {
        int stored = 0;
        if (!name.empty() && (FAILED(second.record->GetSoftwareRecordLevel(name.c_str(), stored)) || stored != value))
          Fail("a written level reads back differently", name);
      }
    }
  }
  if (ZEMBaseUnknown::GetLiveObjectCount() != liveAtStart) Fail("host objects are left alive after the replay", "");
  return 0;
}

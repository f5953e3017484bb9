/*
 * Keeps preference texts in memory and on disk so that several processes can share one file. Reads
 * and plain writes touch only the in-memory map, while a set of changed keys remembers what the
 * next save must put on top of the file's current content. That save locks a companion file,
 * re-reads and parses the data file, merges, formats the result and replaces the file by rename.
 * Parsing tells a damaged file, which is moved aside, from one of a later format version, which
 * blocks the save.
 */
#include "host/sys/ZEMSysPreferenceRepository.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/sys/ZEMSysPaths.h"
#include "host/sys/ZEMTextEscape.h"

ZEM_IMPLEMENT_INTERFACE(ZEMSysPreferenceRepository)

namespace {

constexpr std::string_view kMagic = "SelectUnderPreferences";
constexpr std::string_view kEnd = "end";

ZEMSysPreferenceRepository::SaveHook g_BeforeRename = nullptr;

// The cache, by file path, so a change of directory gives another repository.
std::map<std::string, ZEMVar<ZEMSysPreferenceRepository>>& Cache() {
  static std::map<std::string, ZEMVar<ZEMSysPreferenceRepository>> cache;
  return cache;
}

class ZEMFileDescriptor {
 public:
  explicit ZEMFileDescriptor(int fd = -1) : _Fd(fd) {}
  // A copy would close the same descriptor a second time, perhaps after the number had been given
  // to another file.
  ZEMFileDescriptor(const ZEMFileDescriptor&) = delete;
  ZEMFileDescriptor& operator=(const ZEMFileDescriptor&) = delete;
  ~ZEMFileDescriptor() { Close(); }
  int Get() const { return _Fd; }
  bool IsOpen() const { return _Fd >= 0; }
  bool Close() {
    if (_Fd < 0) return true;
    // The member is set to -1 before the result is known, so the destructor does not close the
    // descriptor again even when close reports an error.
    int rc = ::close(std::exchange(_Fd, -1));
    return rc == 0;
  }

 private:
  int _Fd;
};

// An exclusive lock on <file>.lock, held while the object lives. The data file itself is
// replaced by rename, so it cannot carry the lock.
class ZEMLock {
 public:
  // flock ties the lock to this open of the file, so a second ZEMLock on the same path waits even
  // inside the same process. Code that runs while one is held must not lock that path again.
  explicit ZEMLock(const std::string& lockFile)
      : _File(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (!_File.IsOpen()) return;
    int rc;
    // A signal can interrupt the wait, in which case the lock was not obtained and the call is
    // repeated.
    do rc = ::flock(_File.Get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    _Locked = rc == 0;
  }
  ~ZEMLock() {
    if (_Locked) ::flock(_File.Get(), LOCK_UN);
  }
  bool IsLocked() const { return _Locked; }

 private:
  ZEMFileDescriptor _File;
  bool _Locked = false;
};

// 0 and the bytes, or the errno of the failure (ENOENT for a missing file).
int ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  ZEMFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return errno;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from the first byte not yet
  // written.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncing the directory makes the rename itself last through a power loss. A failure is ignored,
// because the target has already been replaced by then.
void SyncDirectory(const std::string& directory) {
  ZEMFileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) ::fsync(dir.Get());
}

// Writes `bytes` to `temp`, syncs it, lets the test hook stop the save, then renames it over
// `target`. The previous `target` stays whole until the rename.
HRESULT ReplaceFile(const std::string& target, const std::string& temp, const std::string& bytes) {
  ZEMFileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!file.IsOpen()) {
    qWarning("preferences: cannot write %s: %s", temp.c_str(), std::strerror(errno));
    return E_FAIL;
  }
  // The bytes must be on disk before the rename. Otherwise a crash could leave the target's name
  // on a file whose content was not yet written. Close is checked too, since it can report a late
  // write error.
  if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close()) {
    qWarning("preferences: cannot write %s: %s", temp.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return E_FAIL;
  }
  if (g_BeforeRename && !g_BeforeRename(temp.c_str())) return E_FAIL;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    qWarning("preferences: cannot replace %s: %s", target.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return E_FAIL;
  }
  SyncDirectory(DirectoryOf(target));
  return S_OK;
}

// Moves a damaged file out of the way, to <file>.damaged-<UTC time>[-n].
void KeepAside(const std::string& path, const std::string& problem) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::string aside = path + ".damaged-" + stamp;
  struct stat st {};
  // Two damaged files within one second would get the same stamp, so an existing name gets -2,
  // then -3 and so on. lstat also counts a dangling symbolic link as taken.
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0 && n < 1000; ++n)
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  if (::rename(path.c_str(), aside.c_str()) == 0)
    qWarning("preferences: %s is damaged (%s); kept as %s, starting empty", path.c_str(),
             problem.c_str(), aside.c_str());
  else
    qWarning("preferences: %s is damaged (%s) and cannot be moved aside: %s", path.c_str(),
             problem.c_str(), std::strerror(errno));
}

bool IsValidUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs when the decoder's result becomes a QString, so the text is needed before
  // hasError means anything. Stateless makes a sequence cut off at the end count as an error.
  QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

void AppendQuoted(std::string& out, std::string_view bytes, bool rawHighBytes) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control bytes are escaped so that an entry stays on one line. High bytes stay raw only
        // when the caller says so. Byte 0x1b gives \x1b: 0x1b >> 4 is 1, and 0x1b & 15 is 11, the
        // digit b.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !rawHighBytes)) {
          out += "\\x";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at `pos` into raw bytes; false on any fault.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& bytes) {
  // On success `pos` is just past the closing quote, where the caller goes on parsing. On failure
  // `bytes` may hold a part of the text.
  bytes.clear();
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    if (const int decoded = ZEMDecodeSimpleEscape(e); decoded >= 0) {
      bytes.push_back(static_cast<char>(decoded));
      continue;
    }
    // \xHH: any byte, as the writer escapes control bytes.
    if (e != 'x' || pos + 2 > line.size()) return false;
    int high = HexValue(line[pos]);
    int low = HexValue(line[pos + 1]);
    if (high < 0 || low < 0) return false;
    // \x1b gives 1 * 16 + 11 = 27. The result is a raw byte, so one UTF-8 character may be spelled
    // as several escapes.
    bytes.push_back(static_cast<char>(high * 16 + low));
    pos += 2;
  }
  return false;
}

void SkipBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

}  // namespace

ZEMSysPreferenceRepository::ZEMSysPreferenceRepository(const ZEMString& name,
                                                       const std::string& directory)
    : _Name(name), _Directory(directory), _FilePath(directory + "/" + name.Std() + ".prefs") {}

bool ZEMSysPreferenceRepository::IsValidName(const ZEMString& name) {
  const std::string& n = name.Std();
  if (n.empty() || n.size() > 200 || n == "." || n.find("..") != std::string::npos) return false;
  for (char ch : n) {
    auto c = static_cast<unsigned char>(ch);
    // NUL falls under the c < 0x20 test. The cast to unsigned keeps bytes from 0x80 up, such as
    // those of UTF-8 names, from looking negative and being refused here.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

ZEMSysPreferenceRepository* ZEMSysPreferenceRepository::GetPreferenceRepository(
    const ZEMString& name) {
  if (!IsValidName(name)) return nullptr;
  std::string directory = ZEMSysPaths::GetConfigDirectory().Std();
  if (directory.empty()) return nullptr;
  // Built the same way as the constructor builds _FilePath, so that the cache key is the path of
  // the file the repository uses.
  std::string path = directory + "/" + name.Std() + ".prefs";
  auto& cache = Cache();
  auto found = cache.find(path);
  if (found != cache.end()) return found->second.get();
  auto* repository = new ZEMSysPreferenceRepository(name, directory);
  if (!repository) return nullptr;
  repository->Load();
  cache.emplace(path, ZEMVar<ZEMSysPreferenceRepository>::Adopt(repository));
  return repository;
}

void ZEMSysPreferenceRepository::ReleaseAll() { Cache().clear(); }

void ZEMSysPreferenceRepository::SetBeforeRenameHook(SaveHook hook) { g_BeforeRename = hook; }

HRESULT ZEMSysPreferenceRepository::ReadPreference(const ZEMString& key,
                                                   ZEMUnicodeString& value) const {
  auto found = _Entries.find(key.Std());
  if (found == _Entries.end()) {
    value = ZEMUnicodeString();
    return E_FAIL;
  }
  value = found->second;
  return S_OK;
}

HRESULT ZEMSysPreferenceRepository::WritePreference(const ZEMString& key,
                                                    const ZEMUnicodeString& value) {
  _Entries[key.Std()] = value;
  // The key is marked even when the text is the same as before, so the next merged save puts it
  // over what another process may have stored.
  _Changed.insert(key.Std());
  return S_OK;
}

void ZEMSysPreferenceRepository::Load() {
  std::string path = _FilePath.Std();
  struct stat st {};
  // Checking before locking keeps a mere read from creating a lock file when there is nothing to
  // load.
  if (::stat(path.c_str(), &st) != 0) return;  // no file yet: empty
  ZEMLock lock(path + ".lock");
  if (!lock.IsLocked()) {
    // A read-only directory: read what is there, leave it as it is.
    std::string bytes;
    // Without the lock a damaged file is not moved aside. The entries are cleared because a failed
    // parse can leave those read before the fault.
    if (ReadWholeFile(path, bytes) == 0 && ParseFile(bytes, _Entries) != ParseOk) _Entries.clear();
    return;
  }
  ReadLocked(_Entries);
}

// True means that the caller may replace the file: it was read, is missing, or was found damaged
// and handed to KeepAside. A read error or a later version gives false, so content that could not
// be taken in is not overwritten.
bool ZEMSysPreferenceRepository::ReadLocked(Entries& entries) {
  entries.clear();
  std::string path = _FilePath.Std();
  std::string bytes;
  int error = ReadWholeFile(path, bytes);
  if (error == ENOENT) return true;
  if (error != 0) {
    qWarning("preferences: cannot read %s: %s", path.c_str(), std::strerror(error));
    return false;
  }
  std::string problem;
  switch (ParseFile(bytes, entries, &problem)) {
    case ParseOk:
      _NewerFile = false;
      return true;
    case ParseNewerVersion:
      entries.clear();
      // The flag limits the warning to the first sight of the newer file. Reading a file that
      // parses resets it.
      if (!_NewerFile)
        qWarning("preferences: %s was written by a later version (%s); it is left untouched",
                 path.c_str(), problem.c_str());
      _NewerFile = true;
      return false;
    case ParseDamaged:
      entries.clear();
      KeepAside(path, problem);
      return true;
  }
  return false;
}

HRESULT ZEMSysPreferenceRepository::SaveRepository(const char* path) {
  if (!path) return SaveMerged();
  if (!*path) return E_INVALIDARG;
  // _Changed is left as it is, so keys exported this way still count as unsaved for the
  // repository's own file.
  return ReplaceFile(path, std::string(path) + ".tmp", FormatFile(_Entries));
}

HRESULT ZEMSysPreferenceRepository::UpdatePreference(const ZEMString& key, const Change& change) {
  if (!change) return E_INVALIDARG;
  return SaveMerged(&key, &change);
}

// Order matters here: the directory must exist before the lock file can be created, and the lock
// must be held from the re-read to the rename, or a save by another process in between would be
// lost.
HRESULT ZEMSysPreferenceRepository::SaveMerged(const ZEMString* key, const Change* change) {
  // Without the file's content the change is made to what this process holds, so that it
  // sees its own change as it would after a failed save of a plain write.
  auto changeInMemory = [&] {
    if (key && change) WritePreference(*key, (*change)(_Entries[key->Std()]));
    return E_FAIL;
  };
  if (!ZEMSysPaths::MakeDirectories(_Directory)) {
    qWarning("preferences: cannot create the directory %s", _Directory.c_str());
    return changeInMemory();
  }
  std::string path = _FilePath.Std();
  ZEMLock lock(path + ".lock");
  if (!lock.IsLocked()) {
    qWarning("preferences: cannot lock %s.lock: %s", path.c_str(), std::strerror(errno));
    return changeInMemory();
  }
  Entries merged;
  if (!ReadLocked(merged)) return changeInMemory();
  // If the file now holds a=1 and b=3, and this process wrote a=5 while still remembering b=2, the
  // merge gives a=5 and b=3. Unmarked keys take the file's text.
  for (const std::string& changed : _Changed) merged[changed] = _Entries[changed];
  if (key && change) {
    // The lookup adds an empty text when the key is absent, which is what the change then
    // receives.
    ZEMUnicodeString& value = merged[key->Std()];
    value = (*change)(value);
    // Recorded before the file is replaced, so that after a failed save the new text is still held
    // here and marked for the next one.
    _Entries[key->Std()] = value;
    _Changed.insert(key->Std());
  }
  // Only the lock holder writes the temporary file, so one fixed name is enough, and a
  // leftover of an interrupted save is simply overwritten.
  HRESULT rc = ReplaceFile(path, path + ".tmp", FormatFile(merged));
  if (FAILED(rc)) return rc;
  // Reached only after a successful replacement. This is how texts saved by other processes enter
  // memory, and the marks can go because the file now holds those keys.
  _Entries = std::move(merged);
  _Changed.clear();
  return S_OK;
}

std::string ZEMSysPreferenceRepository::FormatFile(const Entries& entries) {
  std::string out;
  out += kMagic;
  out += ' ';
  out += std::to_string(FormatVersion);
  out += '\n';
  // The map is sorted by key, so equal entries give equal bytes. One entry reads "size" = "12".
  for (const auto& [key, value] : entries) {
    // A key that is not valid UTF-8 has its high bytes escaped, for example a lone 0xe9 as \xe9,
    // which keeps the whole file valid UTF-8. Values come from toUtf8 and can stay raw.
    AppendQuoted(out, key, IsValidUtf8(key));
    out += " = ";
    QByteArray utf8 = value.Qt().toUtf8();
    AppendQuoted(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                 true);
    out += '\n';
  }
  out += kEnd;
  out += '\n';
  return out;
}

ZEMSysPreferenceRepository::ParseStatus ZEMSysPreferenceRepository::ParseFile(
    std::string_view text, Entries& entries, std::string* problem) {
  auto fail = [&](int line, const std::string& why) {
    if (problem) *problem = "line " + std::to_string(line) + ": " + why;
    return ParseDamaged;
  };
  entries.clear();
  int lineNumber = 0;
  bool sawHeader = false;
  bool sawEnd = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(start, stop - start);
    start = stop + 1;
    ++lineNumber;
    // Accepts files with CRLF line ends. No text is lost by this, since the writer spells a
    // carriage return inside a text as \r.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!sawHeader) {
      // The length test comes before the index, so a line that is too short is refused without
      // reading past its end. At least one character must follow the blank.
      if (line.substr(0, kMagic.size()) != kMagic || line.size() <= kMagic.size() + 1 ||
          line[kMagic.size()] != ' ')
        return fail(lineNumber, "not a preference file");
      std::string_view number = line.substr(kMagic.size() + 1);
      int version = 0;
      for (char c : number) {
        // The bound is tested before multiplying, so the largest value reached is 100000 * 10 + 9
        // = 1000009, which fits an int.
        if (c < '0' || c > '9' || version > 100000) return fail(lineNumber, "bad version");
        version = version * 10 + (c - '0');
      }
      if (version < 1) return fail(lineNumber, "bad version");
      // Decided before the next lines are looked at, so that a syntax unknown here is not taken
      // for damage and the file moved aside.
      if (version > FormatVersion) {
        if (problem) *problem = "format version " + std::to_string(version);
        return ParseNewerVersion;
      }
      sawHeader = true;
      continue;
    }
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    // Blank lines and # comments are allowed even after the end line. They are not stored, so the
    // next save drops them.
    if (pos == line.size() || line[pos] == '#') continue;
    if (sawEnd) return fail(lineNumber, "text after the end line");
    if (line.substr(pos) == kEnd) {
      sawEnd = true;
      continue;
    }
    std::string key;
    std::string value;
    if (!ReadQuoted(line, pos, key)) return fail(lineNumber, "bad quoted key");
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=') return fail(lineNumber, "expected '='");
    ++pos;
    SkipBlanks(line, pos);
    if (!ReadQuoted(line, pos, value)) return fail(lineNumber, "bad quoted value");
    SkipBlanks(line, pos);
    if (pos != line.size()) return fail(lineNumber, "unexpected text after the value");
    // Checked after the escapes are decoded, since \xHH can produce invalid sequences. Keys are
    // not checked, because they are plain bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    if (decoder.hasError()) return fail(lineNumber, "the value is not valid UTF-8");
    // When a key occurs twice, the later line wins.
    entries[key] = ZEMUnicodeString(decoded);
  }
  if (!sawHeader) return fail(1, "empty file");
  // Without this a file cut off exactly between two lines would pass as complete, and the next
  // save would make the loss permanent.
  if (!sawEnd) return fail(lineNumber, "no end line (the file is cut short)");
  return ParseOk;
}

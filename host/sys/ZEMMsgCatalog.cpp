/*
 * Finds message texts by catalogue name and key in "msg/<language>/<catalog>.msg" under the
 * resource directory, and fills in their numbered parameters. A lookup walks the languages named
 * by the environment, in order of preference, and the first file that holds the key gives the
 * text. A file is read and parsed when first asked for, then served from a process-wide map until
 * that map is cleared. Parsing goes line by line, so a malformed line is reported and skipped
 * while the others still count.
 */
#include "host/sys/ZEMMsgCatalog.h"

#include <QStringDecoder>
#include <QtGlobal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/sys/ZEMSysPaths.h"
#include "host/sys/ZEMTextEscape.h"

namespace {

// Files are cached by full path, missing ones too (as null), for the life of the process.
using CatalogCache = std::map<std::string, std::shared_ptr<const ZEMMsgCatalog::Entries>>;

CatalogCache& Cache() {
  static CatalogCache cache;
  return cache;
}

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// Catalogue and language names become path parts: only plain names are accepted.
bool IsPlainName(std::string_view name) {
  // With '/' outside the key characters and a leading '.' refused, a name such as "../x" cannot
  // lead to another directory.
  if (name.empty() || name.size() > 128 || name[0] == '.' || name[0] == '-') return false;
  for (char c : name)
    if (!IsKeyChar(c)) return false;
  return true;
}

void SkipBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

bool IsCommentStart(std::string_view line, std::size_t pos) {
  return pos < line.size() &&
         (line[pos] == '#' || (line[pos] == '/' && pos + 1 < line.size() && line[pos + 1] == '/'));
}

// Parses one non-blank, non-comment line: Key = "text"; [comment]. Empty reason on success.
std::string ParseLine(std::string_view line, std::string& key, ZEMUnicodeString& value) {
  std::size_t pos = 0;
  SkipBlanks(line, pos);
  std::size_t keyStart = pos;
  while (pos < line.size() && IsKeyChar(line[pos])) ++pos;
  if (pos == keyStart) return "expected a key (letters, digits, '_', '.', '-')";
  // The key is set before the rest of the line is checked, so it means something only when the
  // returned reason is empty.
  key.assign(line.substr(keyStart, pos - keyStart));
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') return "expected '=' after the key";
  ++pos;
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '"') return "expected a quoted text after '='";
  ++pos;
  std::string bytes;
  bool closed = false;
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    if (pos >= line.size()) return "a '\\' ends the line";
    char e = line[pos++];
    const int decoded = ZEMDecodeSimpleEscape(e);
    if (decoded < 0) return std::string("unknown escape '\\") + e + "'";
    bytes.push_back(static_cast<char>(decoded));
  }
  if (!closed) return "the quoted text is not closed on its line";
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != ';') return "expected ';' after the text";
  ++pos;
  SkipBlanks(line, pos);
  if (pos < line.size() && !IsCommentStart(line, pos)) return "unexpected characters after ';'";
  // Tested on the decoded bytes, so a NUL is refused however it got there.
  if (bytes.find('\0') != std::string::npos) return "the text holds a NUL character";
  // Stateless makes a sequence cut off at the end of the text an error instead of input kept for a
  // next call. The conversion to QString does the decoding, so hasError() has to come after it.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoder.hasError()) return "the text is not valid UTF-8";
  value = ZEMUnicodeString(text);
  return {};
}

// Null means the file could not be opened; a file without one valid line gives an empty map
// instead.
std::shared_ptr<const ZEMMsgCatalog::Entries> LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream content;
  content << in.rdbuf();
  auto entries = std::make_shared<ZEMMsgCatalog::Entries>();
  std::vector<std::string> problems;
  ZEMMsgCatalog::ParseCatalog(content.str(), *entries, &problems);
  for (const std::string& problem : problems)
    qWarning("message catalogue %s: %s", path.c_str(), problem.c_str());
  return entries;
}

// The returned pointer is borrowed from the cache and holds until ClearCache. A null result is
// stored as well, so a file added later is not seen before then.
const ZEMMsgCatalog::Entries* Catalog(const std::string& path) {
  CatalogCache& cache = Cache();
  auto found = cache.find(path);
  if (found == cache.end()) found = cache.emplace(path, LoadFile(path)).first;
  return found->second.get();
}

void AddLanguage(std::vector<std::string>& languages, std::string_view value) {
  // "fr_FR.UTF-8@euro" -> "fr_FR", then "fr".
  std::string_view name = value.substr(0, value.find_first_of(".@"));
  // "C.UTF-8" is cut to "C" and so adds no language.
  if (name.empty() || name == "C" || name == "POSIX") return;
  auto add = [&](std::string_view lang) {
    if (!IsPlainName(lang)) return;
    // A language named twice keeps its first, more preferred place.
    for (const std::string& known : languages)
      if (known == lang) return;
    languages.emplace_back(lang);
  };
  add(name);
  std::size_t territory = name.find('_');
  if (territory != std::string_view::npos) add(name.substr(0, territory));
}

}  // namespace

// Adds to `entries` without emptying it and returns the number of lines skipped.
int ZEMMsgCatalog::ParseCatalog(std::string_view text, Entries& entries,
                                std::vector<std::string>* problems) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int skipped = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank and comment lines count too, so reported numbers match the file.
    ++lineNumber;
    // The file is read in binary, so CRLF endings leave a '\r' here; SkipBlanks does not pass it,
    // and even a blank line would be reported as lacking a key.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    if (pos == line.size() || IsCommentStart(line, pos)) continue;
    std::string key;
    ZEMUnicodeString value;
    std::string reason = ParseLine(line, key, value);
    if (!reason.empty()) {
      ++skipped;
      if (problems) problems->push_back("line " + std::to_string(lineNumber) + ": " + reason);
      continue;
    }
    // When a key is repeated, the last line wins.
    entries[key] = value;
  }
  return skipped;
}

// One pass from left to right: inserted text is not scanned again, so a parameter holding "%2"
// stays as it is. Only one digit is read: "%12" with the single parameter "7" gives "72".
ZEMUnicodeString ZEMMsgCatalog::Substitute(const ZEMUnicodeString& pattern,
                                           const ZEMUnicodeString* params, int paramCount) {
  const QString& in = pattern.Qt();
  if (!in.contains(QLatin1Char('%'))) return pattern;
  if (!params) paramCount = 0;
  QString out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    QChar c = in[i];
    if (c != QLatin1Char('%') || i + 1 >= in.size()) {
      out += c;
      continue;
    }
    QChar next = in[i + 1];
    if (next == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
    } else if (next >= QLatin1Char('1') && next <= QLatin1Char('9') &&
               next.unicode() - '0' <= paramCount) {
      out += params[next.unicode() - '1'].Qt();
      ++i;
    } else {
      // A '%' that matches no parameter is kept and the next character is handled normally: "%3"
      // with two parameters stays "%3".
      out += c;
    }
  }
  return out;
}

// LANGUAGE "de:fr_CA" with only LANG "en_US.UTF-8" set besides gives de, fr_CA, fr, en_US, en.
std::vector<std::string> ZEMMsgCatalog::GetLanguages() {
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      AddLanguage(languages, rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      AddLanguage(languages, value);
      // The first variable that is not empty decides, even when it adds nothing: LC_ALL=C hides
      // LANG.
      break;
    }
  }
  AddLanguage(languages, "en");
  return languages;
}

bool ZEMMsgCatalog::Lookup(const char* catalog, const char* key, ZEMUnicodeString& oText) {
  if (!catalog || !key || !IsPlainName(catalog)) return false;
  std::string resources = ZEMSysPaths::GetResourceDirectory().Std();
  if (resources.empty()) return false;
  for (const std::string& language : GetLanguages()) {
    const Entries* entries = Catalog(resources + "/msg/" + language + "/" + catalog + ".msg");
    // A missing file and a missing key both move on to the next language, so a partly translated
    // catalogue falls back key by key. `oText` is written only on success.
    if (!entries) continue;
    auto found = entries->find(key);
    if (found != entries->end()) {
      oText = found->second;
      return true;
    }
  }
  return false;
}

// The default text is returned as given, without substitution, unlike the defaults of
// BuildCountMessage.
ZEMUnicodeString ZEMMsgCatalog::BuildMessage(const char* catalog, const char* key,
                                             const ZEMUnicodeString* params, int paramCount,
                                             const ZEMUnicodeString& defaultText) {
  ZEMUnicodeString text;
  return Lookup(catalog, key, text) ? Substitute(text, params, paramCount) : defaultText;
}

ZEMUnicodeString ZEMMsgCatalog::BuildCountMessage(const char* catalog, const char* key, std::int64_t count,
                                                  const ZEMUnicodeString& defaultOne,
                                                  const ZEMUnicodeString& defaultOther) {
  const ZEMUnicodeString number(std::to_string(count));
  const bool one = count == 1;
  // A missing form falls back to the plain key, then to the default of the right form.
  ZEMUnicodeString text;
  // For the key "files", a count of 1 looks up "files.one", while 0, 5 or -1 look up
  // "files.other". The form is searched in every language before the plain key, so an English
  // "files.one" wins over a French "files".
  if (key && (Lookup(catalog, (std::string(key) + (one ? ".one" : ".other")).c_str(), text) ||
              Lookup(catalog, key, text)))
    return Substitute(text, &number, 1);
  return Substitute(one ? defaultOne : defaultOther, &number, 1);
}

// The next lookup reads the files again; entry pointers obtained from Catalog before this call are
// no longer valid.
void ZEMMsgCatalog::ClearCache() { Cache().clear(); }

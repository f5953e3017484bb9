#pragma once
// Message catalogues: the texts that the host and the module show, by catalogue and key.
//
// A catalogue "Name" is the UTF-8 file msg/<lang>/Name.msg under the resource directory
// (ZEMSysPaths::GetResourceDirectory). The languages tried are those of LANGUAGE, then of
// LC_ALL, LC_MESSAGES or LANG ("fr_FR.UTF-8" tries fr_FR, then fr), then always "en"; a key
// missing from one language's file is looked up in the next, so a partial translation falls
// back to English key by key. Files are parsed once per process. The file format and the
// placeholders are described in docs/catalogues.md.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/ZEMUnicodeString.h"

class ZEMMsgCatalog {
 public:
  using Entries = std::map<std::string, ZEMUnicodeString>;

  // The message of `key` in `catalog` with "%1".."%9" replaced by params[0..8] ("%%" gives
  // one '%'); a placeholder beyond paramCount stays as written. Inserted parameters are not
  // scanned again. When the catalogue or the key is missing (or either is null), the default
  // text as given.
  static ZEMUnicodeString BuildMessage(const char* catalog, const char* key,
                                       const ZEMUnicodeString* params, int paramCount,
                                       const ZEMUnicodeString& defaultText);

  // A message about `count` things in the plural form the count takes: the key with ".one"
  // appended for a count of 1, with ".other" for any other count, "%1" replaced by the count.
  // A catalogue without the forms is read at `key` itself; without that either, the default
  // of the count's form, filled in.
  static ZEMUnicodeString BuildCountMessage(const char* catalog, const char* key, std::int64_t count,
                                            const ZEMUnicodeString& defaultOne,
                                            const ZEMUnicodeString& defaultOther);

  // Parses the text of one catalogue file into `entries` (a later line for a key replaces an
  // earlier one). A malformed line is skipped and described in `problems` ("line N: ...")
  // when given; the rest is parsed. Returns the number of lines skipped.
  static int ParseCatalog(std::string_view text, Entries& entries,
                          std::vector<std::string>* problems = nullptr);

  // Puts "%1".."%9" of `pattern` in, as BuildMessage does.
  static ZEMUnicodeString Substitute(const ZEMUnicodeString& pattern,
                                     const ZEMUnicodeString* params, int paramCount);

  // The language directories tried, in order, as the environment gives them now; ends in "en".
  static std::vector<std::string> GetLanguages();

  // Forgets every parsed file, so the next message reads them again.
  static void ClearCache();

 private:
  // The text of `key` in the first language that has it; false when none has.
  static bool Lookup(const char* catalog, const char* key, ZEMUnicodeString& oText);
};

#pragma once
// The per-user preference store: texts under 8-bit keys, one file per repository name in
// the user's configuration directory (ZEMSysPaths::GetConfigDirectory). File format and
// guarantees: docs/preferences.md.
//
// Repositories are cached per process and owned by the host: GetPreferenceRepository hands
// out a borrowed pointer that stays valid until ReleaseAll. Callers do not release it.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "host/base/ZEMResult.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMUnicodeString.h"
#include "host/om/ZEMBaseUnknown.h"

class ZEMSysPreferenceRepository : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMSysPreferenceRepository)

 public:
  using Entries = std::map<std::string, ZEMUnicodeString>;

  // Version written in the first line of every file; a file of a later version is read as
  // empty and never overwritten.
  static constexpr int FormatVersion = 1;

  // The repository of that name, loaded from its file on first use (a missing file gives an
  // empty repository). Null when the name could reach outside the directory (see
  // IsValidName) or when there is no configuration directory. Borrowed: see above.
  static ZEMSysPreferenceRepository* GetPreferenceRepository(const ZEMString& name);
  // Drops the cache's references, unsaved changes included. For tests and shutdown.
  static void ReleaseAll();
  // A name is one plain file name: not empty, at most 200 bytes, no '/', '\\', "..",
  // NUL or other control character.
  static bool IsValidName(const ZEMString& name);

  // The text under `key`: S_OK; or E_FAIL and an empty text when the key is absent.
  HRESULT ReadPreference(const ZEMString& key, ZEMUnicodeString& value) const;
  // Sets the text under `key` in memory; SaveRepository makes it last.
  HRESULT WritePreference(const ZEMString& key, const ZEMUnicodeString& value);
  // With null: under the repository's lock, re-reads its file, puts the keys written here
  // since the last load or save on top, and replaces the file atomically; the repository
  // then also holds what other processes saved. With a path: writes all entries to that
  // file (atomically, no merge, no lock); the repository's own file is untouched.
  HRESULT SaveRepository(const char* path = nullptr);
  // Read, change and write of one key as a single step among processes: under the
  // repository's lock, re-reads the file, hands `change` the text now under `key` (what
  // another process saved last, or this process's unsaved write; empty when absent), writes
  // what it returns under `key` and saves as SaveRepository() does. `change` runs once, under
  // the lock, and must not use the repository. When the file cannot be read or replaced the
  // change is still made in memory (from the text held there) and the result is E_FAIL.
  using Change = std::function<ZEMUnicodeString(const ZEMUnicodeString& current)>;
  HRESULT UpdatePreference(const ZEMString& key, const Change& change);

  const ZEMString& GetName() const { return _Name; }
  const ZEMString& GetFilePath() const { return _FilePath; }

  // File text <-> entries. ParseFile returns ParseOk and fills `entries`, or another status
  // and a description of the first fault in `problem` (entries then unspecified).
  enum ParseStatus { ParseOk = 0, ParseDamaged = 1, ParseNewerVersion = 2 };
  static ParseStatus ParseFile(std::string_view text, Entries& entries,
                               std::string* problem = nullptr);
  static std::string FormatFile(const Entries& entries);

  // For tests: called during a save once the new text is written and synced to the
  // temporary file, before it replaces the file. Returning false abandons the save there,
  // leaving the temporary file, as a crash would. Null removes the hook.
  using SaveHook = bool (*)(const char* tempFile);
  static void SetBeforeRenameHook(SaveHook hook);

 private:
  ZEMSysPreferenceRepository(const ZEMString& name, const std::string& directory);
  ~ZEMSysPreferenceRepository() override = default;

  void Load();
  // The save of SaveRepository(); with a change, that change is made under the same lock.
  HRESULT SaveMerged(const ZEMString* key = nullptr, const Change* change = nullptr);
  // Reads the file under the lock already held: false when it must not be overwritten.
  bool ReadLocked(Entries& entries);

  ZEMString _Name;
  std::string _Directory;
  ZEMString _FilePath;
  Entries _Entries;
  std::set<std::string> _Changed;  // keys written since the last load or save
  bool _NewerFile = false;         // the file is of a later format version
};

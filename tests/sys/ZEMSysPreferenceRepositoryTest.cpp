/*
 * Exercises a store of key-value preferences that is held in memory and saved to one text file per
 * name. Tests write keys, save, and reload from disk to see what lasted. Others put bytes in the
 * file themselves, or change it behind a loaded repository, to check merging, the setting aside of
 * damaged files and the protection of later formats. Interrupted saves come from a hook that runs
 * before the rename, concurrent ones from forked children. The environment must name a
 * configuration directory before a repository is asked for, otherwise none is given out.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/sys/ZEMSysPreferenceRepository.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/sys/ZEMScopedEnv.h"
#include "tests/sys/ZEMUnicodeStringPrinter.h"

namespace {

using Repository = ZEMSysPreferenceRepository;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps carriage returns, NULs and invalid UTF-8 as they are, so contents can be
  // compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Exit status of a child process running `body`, or 128 + the signal that ended it.
template <class Body>
int RunInChild(Body body) {
  pid_t pid = fork();
  // _exit ends the child without running exit handlers or flushing buffers copied from the parent,
  // so the test program does not carry on twice.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every test gets a preference directory of its own.
class Preferences : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ASSERT_TRUE(_Dir.isValid());
    _Env.Set("SELECTUNDER_PREFS_DIR", Dir());
    // The hook is static and outlives a single test, so it is cleared before and after each one; a
    // test that stops early on a failed ASSERT cannot pass its hook on.
    Repository::SetBeforeRenameHook(nullptr);
  }
  void TearDown() override {
    Repository::SetBeforeRenameHook(nullptr);
    ZEMLeakCheckedTest::TearDown();
  }

  std::string Dir() const { return _Dir.path().toStdString(); }
  std::string FileOf(const std::string& name) const { return Dir() + "/" + name + ".prefs"; }
  // Hidden entries are included, so a stray lock or temporary file would also show up in the
  // checks for an empty directory.
  QStringList DirEntries() const {
    return QDir(_Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // The repository as a fresh process would see it: loaded again from its file.
  static Repository* Reload(const char* name) {
    // Without the release, the lookup would return the instance already in memory and the file
    // would not be read again. Use the returned pointer from here on and drop those obtained
    // earlier.
    Repository::ReleaseAll();
    return Repository::GetPreferenceRepository(name);
  }
  static ZEMUnicodeString Read(Repository* repository, const ZEMString& key) {
    // The marker makes a read that leaves its output alone visible; starting from an empty text,
    // it would look like a missing key. The result code is dropped, so tests that need it call
    // ReadPreference themselves.
    ZEMUnicodeString value("<unchanged>");
    repository->ReadPreference(key, value);
    return value;
  }

  QTemporaryDir _Dir;
  // Declared after _Dir and therefore destroyed first: the variables are restored before the
  // temporary directory is removed.
  ZEMScopedEnv _Env;
};

TEST_F(Preferences, OddKeysAndValuesRoundTripExactly) {
  // The entries aim at the file syntax: keys that look like the header, the end line or a comment,
  // and text with quotes, backslashes, equals signs and line breaks. Keys may be arbitrary bytes,
  // even invalid UTF-8, while values are Unicode text. An empty key and an empty value are both
  // legal.
  const std::pair<std::string, QString> cases[] = {
      {"plain", "value"},
      {"with\nnewline", "line one\nline two\r\n"},
      {"a=b", "x = y = z"},
      {"\"quoted\"", "say \"hi\" \"\""},
      {"back\\slash", "C:\\dir\\"},
      {"tab\tkey", "\t"},
      {"end", "end"},
      {"# not a comment", "# not a comment"},
      {"  spaced  ", "  spaced  "},
      {"SelectUnderPreferences 1", "SelectUnderPreferences 2"},
      {"Pièce.NoExtension;Nom", QString::fromUtf8("été;日本;\xF0\x9F\x99\x82")},
      {"\x01\x1f\x7f", QString::fromLatin1("ctl\x01\x1b\x7f")},
      {"\xff\xfe not UTF-8", "value"},
      {"empty value", ""},
      {"", "empty key"},
      {"nul", QString(QChar(0)) + "after a NUL"},
      {"long", QString(20000, QLatin1Char('x'))},
  };
  Repository* repository = Repository::GetPreferenceRepository("RoundTrip");
  ASSERT_NE(repository, nullptr);
  for (const auto& [key, value] : cases)
    EXPECT_EQ(repository->WritePreference(ZEMString(key), ZEMUnicodeString(value)), S_OK);
  ASSERT_EQ(repository->SaveRepository(), S_OK);

  repository = Reload("RoundTrip");
  ASSERT_NE(repository, nullptr);
  for (const auto& [key, value] : cases) {
    ZEMUnicodeString read;
    EXPECT_EQ(repository->ReadPreference(ZEMString(key), read), S_OK) << key;
    EXPECT_EQ(read, ZEMUnicodeString(value)) << key;
  }

  // Reading back alone would also pass if writer and reader shared a mistake, so the text itself
  // is checked: versioned header first, end line last, and key and value each in quotes, which
  // keeps the equals signs inside them apart from the separator.
  std::string text = ReadFile(FileOf("RoundTrip"));
  EXPECT_TRUE(text.starts_with("SelectUnderPreferences 1\n")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("\nend\n"));
  EXPECT_NE(text.find("\"a=b\" = \"x = y = z\"\n"), std::string::npos);
}

TEST_F(Preferences, AMissingKeyReadsAsAnEmptyText) {
  Repository* repository = Repository::GetPreferenceRepository("UNISelectUnder");
  ASSERT_NE(repository, nullptr);
  ZEMUnicodeString value("left over");
  // A missing key fails and also clears the output, so "left over" must be gone and a caller that
  // ignores the result sees an empty text.
  EXPECT_EQ(repository->ReadPreference("adv_selected_type", value), E_FAIL);
  EXPECT_TRUE(value.IsEmpty());
  // No save is needed for the same repository to read back what was written.
  repository->WritePreference("adv_selected_type", "Part");
  EXPECT_EQ(Read(repository, "adv_selected_type"), ZEMUnicodeString("Part"));
  EXPECT_EQ(Read(repository, "adv_selected_ext"), ZEMUnicodeString(""));
}

TEST_F(Preferences, OneRepositoryPerNameAndNoFileBeforeTheFirstSave) {
  Repository* a = Repository::GetPreferenceRepository("A");
  ASSERT_NE(a, nullptr);
  // Asking twice for a name gives the same object, so unsaved changes are shared by everyone in
  // the process who uses that name.
  EXPECT_EQ(Repository::GetPreferenceRepository("A"), a);
  Repository* b = Repository::GetPreferenceRepository("B");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  a->WritePreference("k", "in A");
  EXPECT_EQ(Read(b, "k"), ZEMUnicodeString(""));
  // Getting a repository and writing to it touch memory only; nothing appears on disk until a
  // save.
  EXPECT_TRUE(DirEntries().isEmpty()) << DirEntries().join(", ").toStdString();
  EXPECT_EQ(a->GetFilePath(), ZEMString(FileOf("A")));
}

TEST_F(Preferences, UnsavedChangesAreLostAndSavedOnesKept) {
  Repository* repository = Repository::GetPreferenceRepository("Keep");
  repository->WritePreference("saved", "1");
  // A null path means the repository's own file, the same as no argument; an empty path is an
  // error instead.
  ASSERT_EQ(repository->SaveRepository(nullptr), S_OK);
  repository->WritePreference("unsaved", "2");
  repository = Reload("Keep");
  EXPECT_EQ(Read(repository, "saved"), ZEMUnicodeString("1"));
  EXPECT_EQ(Read(repository, "unsaved"), ZEMUnicodeString(""));
}

// The name becomes part of a file name, so separators, control characters, "." and ".." are
// refused. Two dots are refused even inside a name, as in "a..b", while single dots, a leading
// dot, spaces and accented letters are accepted.
TEST_F(Preferences, NamesThatCouldReachOutsideTheDirectoryGiveNoRepository) {
  const std::string rejected[] = {
      "",
      "/etc/passwd",
      "a/b",
      "../outside",
      "..",
      ".",
      "a\\b",
      "a..b",
      "x\ny",
      "tab\tname",
      "\x7f",
      std::string("a\0b", 3),
      std::string(201, 'n'),
  };
  for (const std::string& name : rejected) {
    EXPECT_FALSE(Repository::IsValidName(ZEMString(name))) << name;
    EXPECT_EQ(Repository::GetPreferenceRepository(ZEMString(name)), nullptr) << name;
  }
  for (const char* name : {"UNISelectUnder", "a.b", "été", "with space", ".hidden-ok"}) {
    EXPECT_TRUE(Repository::IsValidName(name)) << name;
    EXPECT_NE(Repository::GetPreferenceRepository(name), nullptr) << name;
  }
  // The longest accepted length is 200 of these characters; the table above has 201 as the first
  // rejected one.
  EXPECT_NE(Repository::GetPreferenceRepository(std::string(200, 'n')), nullptr);
  EXPECT_TRUE(DirEntries().isEmpty());
  EXPECT_FALSE(Exists(_Dir.path().toStdString() + "/../outside.prefs"));
}

TEST_F(Preferences, NoConfigurationDirectoryGivesNoRepository) {
  // All three must go, because the lookup falls back from the first to the second and then to the
  // third.
  _Env.Unset("SELECTUNDER_PREFS_DIR");
  _Env.Unset("XDG_CONFIG_HOME");
  _Env.Unset("HOME");
  EXPECT_EQ(Repository::GetPreferenceRepository("UNISelectUnder"), nullptr);
}

TEST_F(Preferences, SavingCreatesAMissingDirectory) {
  std::string nested = Dir() + "/one/two";
  // Two levels are missing below the temporary directory, so creating only the last one would not
  // be enough.
  _Env.Set("SELECTUNDER_PREFS_DIR", nested);
  Repository* repository = Repository::GetPreferenceRepository("Nested");
  ASSERT_NE(repository, nullptr);
  repository->WritePreference("k", "v");
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_TRUE(Exists(nested + "/Nested.prefs"));
}

TEST_F(Preferences, ADamagedFileReadsAsEmptyAndIsKeptAside) {
  // Each entry breaks one rule of the format: header, end line, nothing after the end, quoting,
  // known escapes, valid UTF-8. An empty file is damaged too, since it lacks header and end line,
  // whereas an absent file is simply a repository without entries. Version 0 counts as damage, but
  // a version above 1 does not and is treated differently in a later test.
  const std::string damaged[] = {
      "garbage\n",
      "",
      "SelectUnderPreferences 1\n\"a\" = \"b\"\n",  // no end line: cut short
      "SelectUnderPreferences 1\n\"a\" = \"b",      // cut inside a line
      "SelectUnderPreferences 1\n\"a\" = \"\xff\"\nend\n",
      "SelectUnderPreferences 1\n\"a\" = \"\xED\xA0\x80\"\nend\n",  // an encoded surrogate
      "SelectUnderPreferences 1\n\"a\" = \"\\xc3\"\nend\n",         // escaped, still not UTF-8
      "SelectUnderPreferences 1\n\"a\" = \"\\q\"\nend\n",
      "SelectUnderPreferences 1\n\"a\" \"b\"\nend\n",
      "SelectUnderPreferences 1\nend\n\"a\" = \"b\"\n",
      "SelectUnderPreferences x\nend\n",
      "SelectUnderPreferences 0\nend\n",
      std::string("\0\x01\x02\xff binary", 11),
  };
  int index = 0;
  for (const std::string& bytes : damaged) {
    // A name per case keeps the search for set-aside files to this case's own, so exactly one
    // match can be required.
    std::string name = "Damaged" + std::to_string(index++);
    WriteFile(FileOf(name), bytes);
    Repository* repository = Reload(name.c_str());
    ASSERT_NE(repository, nullptr);
    EXPECT_EQ(Read(repository, "a"), ZEMUnicodeString("")) << name;
    // Loading alone moves the damaged file away, before any save. Its bytes must survive unchanged
    // under the new name, whose ending varies and is matched by a pattern.
    EXPECT_FALSE(Exists(FileOf(name))) << name;
    QStringList aside =
        QDir(_Dir.path()).entryList({QString::fromStdString(name) + ".prefs.damaged-*"});
    ASSERT_EQ(aside.size(), 1) << name;
    EXPECT_EQ(ReadFile(Dir() + "/" + aside[0].toStdString()), bytes) << name;

    // The repository works on: a save writes a sound file again.
    repository->WritePreference("a", "fresh");
    EXPECT_EQ(repository->SaveRepository(), S_OK);
    EXPECT_EQ(Read(Reload(name.c_str()), "a"), ZEMUnicodeString("fresh")) << name;
  }
}

TEST_F(Preferences, AFileDamagedAfterLoadingIsKeptAsideBySaving) {
  Repository* repository = Repository::GetPreferenceRepository("LaterDamage");
  repository->WritePreference("a", "1");
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  // The repository has already loaded a good file, so it is the save that comes upon the damage.
  WriteFile(FileOf("LaterDamage"), "scrambled");
  repository->WritePreference("b", "2");
  // The save starts from what the file holds and adds the keys written since the last save. The
  // damaged file contributes nothing and "a" is no longer pending, so only "b" reaches the new
  // file.
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(QDir(_Dir.path()).entryList({"LaterDamage.prefs.damaged-*"}).size(), 1);
  repository = Reload("LaterDamage");
  EXPECT_EQ(Read(repository, "b"), ZEMUnicodeString("2"));
  EXPECT_EQ(Read(repository, "a"), ZEMUnicodeString(""));  // lost with the damaged file
}

TEST_F(Preferences, AFileOfALaterVersionIsNeverOverwritten) {
  // The header says 2 while this code writes 1. Such a file is neither damaged nor understood, so
  // it is left in place: the save fails, the bytes stay the same and no set-aside copy appears.
  const std::string later = "SelectUnderPreferences 2\nwhatever a later version writes\n";
  WriteFile(FileOf("Later"), later);
  Repository* repository = Reload("Later");
  ASSERT_NE(repository, nullptr);
  repository->WritePreference("a", "b");
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  EXPECT_EQ(ReadFile(FileOf("Later")), later);
  EXPECT_TRUE(QDir(_Dir.path()).entryList({"Later.prefs.damaged-*"}).isEmpty());
}

TEST_F(Preferences, SavingMergesWhatOthersSavedSinceTheLoad) {
  Repository* mine = Repository::GetPreferenceRepository("Merge");
  mine->WritePreference("shared", "mine");
  mine->WritePreference("only.mine", "m");
  ASSERT_EQ(mine->SaveRepository(), S_OK);
  // The only key still pending when the second save starts; the first save settled "shared" and
  // "only.mine".
  mine->WritePreference("later.mine", "l");

  // Another process saves meanwhile: it changed "only.mine" and added its own key.
  Repository::Entries theirs;
  // Parsing and formatting directly, without the repository, stands for another process: the file
  // changes while "mine" knows nothing of it.
  ASSERT_EQ(Repository::ParseFile(ReadFile(FileOf("Merge")), theirs), Repository::ParseOk);
  theirs["only.mine"] = ZEMUnicodeString("changed by them");
  theirs["theirs"] = ZEMUnicodeString("t");
  WriteFile(FileOf("Merge"), Repository::FormatFile(theirs));

  ASSERT_EQ(mine->SaveRepository(), S_OK);
  // Only the keys written since the last save go on top; theirs are picked up.
  EXPECT_EQ(Read(mine, "theirs"), ZEMUnicodeString("t"));
  // The save brings the merged entries into memory as well, so the old value "m" is replaced by
  // theirs without a reload.
  EXPECT_EQ(Read(mine, "only.mine"), ZEMUnicodeString("changed by them"));
  Repository* reloaded = Reload("Merge");
  EXPECT_EQ(Read(reloaded, "theirs"), ZEMUnicodeString("t"));
  EXPECT_EQ(Read(reloaded, "later.mine"), ZEMUnicodeString("l"));
  EXPECT_EQ(Read(reloaded, "shared"), ZEMUnicodeString("mine"));
  EXPECT_EQ(Read(reloaded, "only.mine"), ZEMUnicodeString("changed by them"));
}

TEST_F(Preferences, ASaveStoppedBeforeTheRenameLeavesTheOldFileWhole) {
  Repository* repository = Repository::GetPreferenceRepository("Interrupted");
  repository->WritePreference("old", "kept");
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::string before = ReadFile(FileOf("Interrupted"));

  // Returning false stops the save after the new contents have been written to the .tmp file but
  // before it takes the place of the real one.
  Repository::SetBeforeRenameHook([](const char*) { return false; });
  repository->WritePreference("new", "lost");
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  // Cleared here, or the later save in this test would be stopped too.
  Repository::SetBeforeRenameHook(nullptr);

  // Only the rename replaces the real file, so a save that fails before it leaves every byte of
  // the old one.
  EXPECT_EQ(ReadFile(FileOf("Interrupted")), before);
  std::string temp = ReadFile(FileOf("Interrupted") + ".tmp");
  EXPECT_NE(temp.find("\"new\" = \"lost\""), std::string::npos);  // it was written, not renamed

  Repository* fresh = Reload("Interrupted");
  EXPECT_EQ(Read(fresh, "old"), ZEMUnicodeString("kept"));
  EXPECT_EQ(Read(fresh, "new"), ZEMUnicodeString(""));
  // The leftover does not get in the way of the next save.
  fresh->WritePreference("next", "saved");
  EXPECT_EQ(fresh->SaveRepository(), S_OK);
  // The successful save used up the leftover .tmp file rather than leaving it beside the result.
  EXPECT_FALSE(Exists(FileOf("Interrupted") + ".tmp"));
  EXPECT_EQ(Read(Reload("Interrupted"), "next"), ZEMUnicodeString("saved"));
}

TEST_F(Preferences, AProcessDyingInTheMiddleOfASaveLeavesTheOldFileAndNoLock) {
  Repository* repository = Repository::GetPreferenceRepository("Crash");
  repository->WritePreference("old", "kept");
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::string before = ReadFile(FileOf("Crash"));

  // The child starts with a copy of the parent's memory, so the hook it sets does not reach the
  // parent, whose own save below runs to its end.
  int status = RunInChild([] {
    Repository* r = Repository::GetPreferenceRepository("Crash");
    r->WritePreference("new", "never saved");
    // Ends the process between the writing and the rename. Status 42 proves that the hook was
    // reached; if the save returned instead, the status would be 1.
    Repository::SetBeforeRenameHook([](const char*) -> bool { _exit(42); });
    r->SaveRepository();
    return 1;  // not reached
  });
  ASSERT_EQ(status, 42);
  EXPECT_EQ(ReadFile(FileOf("Crash")), before);

  // The dead process's lock went with it: this save does not wait.
  repository = Reload("Crash");
  EXPECT_EQ(Read(repository, "new"), ZEMUnicodeString(""));
  repository->WritePreference("after", "crash");
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  repository = Reload("Crash");
  EXPECT_EQ(Read(repository, "old"), ZEMUnicodeString("kept"));
  EXPECT_EQ(Read(repository, "after"), ZEMUnicodeString("crash"));
}

TEST_F(Preferences, TwoProcessesSavingAtOnceLoseNeithersEntries) {
  constexpr int kRounds = 40;
  int start[2];
  // The pipe serves as a starting gate: nothing is ever written to it, and the children wait in
  // read until its last write end is closed.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    pid_t pid = fork();
    if (pid == 0) {
      // Each child must close its own copy of the write end, otherwise its read would never see
      // the end of the pipe and would block for good.
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) < 0) _exit(3);  // returns 0 once the parent lets go
      for (int round = 0; round < kRounds; ++round) {
        Repository* r = Repository::GetPreferenceRepository("Shared");
        if (!r) _exit(4);
        // The child's number is part of the key, so the two never write the same one and any
        // missing key is an entry lost by a save.
        std::string key = "child" + std::to_string(child) + ".key" + std::to_string(round);
        r->WritePreference(key, ZEMUnicodeString(std::to_string(round)));
        // The exit codes 3, 4 and 5 tell a failed read, a missing repository and a failed save
        // apart in the parent.
        if (r->SaveRepository() != S_OK) _exit(5);
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // both children start together
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  Repository::Entries entries;
  ASSERT_EQ(Repository::ParseFile(ReadFile(FileOf("Shared")), entries), Repository::ParseOk);
  // Two children with 40 keys each must leave 80 entries. The file is parsed directly first, then
  // read through a repository to check each value.
  EXPECT_EQ(entries.size(), 2u * kRounds);
  Repository* repository = Reload("Shared");
  for (int child = 0; child < 2; ++child)
    for (int round = 0; round < kRounds; ++round) {
      std::string key = "child" + std::to_string(child) + ".key" + std::to_string(round);
      EXPECT_EQ(Read(repository, key), ZEMUnicodeString(std::to_string(round))) << key;
    }
}

// The change starts from the file as it is at the save, not as this process loaded it, and
// the other keys written since the load are saved with it.
TEST_F(Preferences, AnUpdateChangesWhatTheFileHoldsNow) {
  Repository* mine = Repository::GetPreferenceRepository("Update");
  mine->WritePreference("list", "mine");
  ASSERT_EQ(mine->SaveRepository(), S_OK);
  // Left unsaved on purpose: the update below has to write it along with "list".
  mine->WritePreference("other", "pending");

  Repository::Entries theirs;
  ASSERT_EQ(Repository::ParseFile(ReadFile(FileOf("Update")), theirs), Repository::ParseOk);
  theirs["list"] = ZEMUnicodeString("theirs;mine");
  WriteFile(FileOf("Update"), Repository::FormatFile(theirs));

  // Records each value handed to the function, which shows both that it ran exactly once and that
  // it was given the file's text, not the "mine" held in memory.
  std::vector<std::string> seen;
  EXPECT_EQ(mine->UpdatePreference("list",
                                   [&](const ZEMUnicodeString& current) {
                                     seen.push_back(current.ToUtf8());
                                     return ZEMUnicodeString("new;") + current;
                                   }),
            S_OK);
  EXPECT_EQ(seen, (std::vector<std::string>{"theirs;mine"}));
  EXPECT_EQ(Read(mine, "list"), ZEMUnicodeString("new;theirs;mine"));
  Repository* reloaded = Reload("Update");
  EXPECT_EQ(Read(reloaded, "list"), ZEMUnicodeString("new;theirs;mine"));
  EXPECT_EQ(Read(reloaded, "other"), ZEMUnicodeString("pending"));

  // An absent key starts empty; this process's unsaved write of the key is what it changes.
  EXPECT_EQ(reloaded->UpdatePreference("fresh",
                                       [](const ZEMUnicodeString& current) {
                                         return current.IsEmpty() ? ZEMUnicodeString("was empty")
                                                                  : current;
                                       }),
            S_OK);
  // For the key being updated, a pending write goes before the file: the file holds
  // "new;theirs;mine", yet the function receives "unsaved" and the result is "unsaved;changed".
  reloaded->WritePreference("list", "unsaved");
  EXPECT_EQ(reloaded->UpdatePreference(
                "list", [](const ZEMUnicodeString& current) { return current + ";changed"; }),
            S_OK);
  reloaded = Reload("Update");
  EXPECT_EQ(Read(reloaded, "fresh"), ZEMUnicodeString("was empty"));
  EXPECT_EQ(Read(reloaded, "list"), ZEMUnicodeString("unsaved;changed"));
}

// A file that must not be overwritten: the change is made to what the process holds, the
// file stays as it is.
TEST_F(Preferences, AnUpdateThatCannotBeSavedIsKeptInMemory) {
  const std::string later = "SelectUnderPreferences 2\nwhatever a later version writes\n";
  WriteFile(FileOf("LaterUpdate"), later);
  Repository* repository = Reload("LaterUpdate");
  ASSERT_NE(repository, nullptr);
  repository->WritePreference("list", "held");
  // The failure concerns the file only. "held" still becomes "x;held" in memory, so a caller must
  // not take E_FAIL to mean that nothing changed and apply the same update again.
  EXPECT_EQ(
      repository->UpdatePreference(
          "list", [](const ZEMUnicodeString& current) { return ZEMUnicodeString("x;") + current; }),
      E_FAIL);
  EXPECT_EQ(Read(repository, "list"), ZEMUnicodeString("x;held"));
  EXPECT_EQ(ReadFile(FileOf("LaterUpdate")), later);
  // A missing function is reported as a bad argument, not as a failed save.
  EXPECT_EQ(repository->UpdatePreference("list", nullptr), E_INVALIDARG);
}

// Each child puts its own entries in front of one shared list, all at once: with the read,
// change and write under one lock, no entry is lost.
TEST_F(Preferences, ProcessesUpdatingOneKeyAtOnceLoseNoChange) {
  constexpr int kChildren = 4;
  constexpr int kRounds = 25;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    pid_t pid = fork();
    if (pid == 0) {
      // As in the test above, the child's copy of the write end has to go, or the read below would
      // not return.
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) < 0) _exit(3);  // returns 0 once the parent lets go
      // Fetched once and kept for all rounds, so what it holds goes stale as the others save; each
      // update has to take the list from the file again.
      Repository* r = Repository::GetPreferenceRepository("SharedList");
      if (!r) _exit(4);
      for (int round = 0; round < kRounds; ++round) {
        const std::string entry = "c" + std::to_string(child) + "r" + std::to_string(round);
        // Starting with c0r0, an update by the second child gives "c1r0;c0r0". Two processes
        // starting from the same old list would each write a result without the other's entry.
        HRESULT rc = r->UpdatePreference("list", [&](const ZEMUnicodeString& current) {
          return current.IsEmpty() ? ZEMUnicodeString(entry)
                                   : ZEMUnicodeString(entry) + ";" + current;
        });
        if (rc != S_OK) _exit(5);
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // No entry contains a semicolon, so splitting gives one part per update. 4 children with 25
  // rounds make 100 parts, and as the 100 distinct names are all found, none is lost or doubled.
  // The order depends on timing and is not checked.
  QStringList entries = Read(Reload("SharedList"), "list").Qt().split(u';');
  EXPECT_EQ(entries.size(), kChildren * kRounds);
  for (int child = 0; child < kChildren; ++child)
    for (int round = 0; round < kRounds; ++round) {
      const QString entry = QString("c%1r%2").arg(child).arg(round);
      EXPECT_TRUE(entries.contains(entry)) << entry.toStdString();
    }
}

TEST_F(Preferences, SavingToAPathWritesACopyAndLeavesItsOwnFile) {
  Repository* repository = Repository::GetPreferenceRepository("Export");
  repository->WritePreference("k", "v");
  std::string copy = Dir() + "/copy.txt";
  ASSERT_EQ(repository->SaveRepository(copy.c_str()), S_OK);
  // Saving to a path leaves the repository's own file alone; it does not exist yet, as no plain
  // save has happened.
  EXPECT_FALSE(Exists(FileOf("Export")));
  Repository::Entries entries;
  ASSERT_EQ(Repository::ParseFile(ReadFile(copy), entries), Repository::ParseOk);
  EXPECT_EQ(entries["k"], ZEMUnicodeString("v"));
  EXPECT_EQ(repository->SaveRepository(""), E_INVALIDARG);
  // The change is still pending for its own place.
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(Read(Reload("Export"), "k"), ZEMUnicodeString("v"));
}

// Works on text in memory without the fixture, as parsing needs neither a directory nor the
// environment.
TEST(PreferenceFile, AcceptsCommentsBlankLinesAndCarriageReturns) {
  Repository::Entries entries;
  std::string problem;
  // The repeated key is allowed and the later line replaces the earlier one, hence a single entry.
  // Carriage returns, indentation, tabs around the equals sign and blank lines after the end line
  // are accepted too.
  EXPECT_EQ(
      Repository::ParseFile("SelectUnderPreferences 1\r\n# note\n\n  \"a\"\t=\t\"\\x41\\x42\"  \r\n"
                            "\"a\" = \"second wins\"\nend\n\n",
                            entries, &problem),
      Repository::ParseOk)
      << problem;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries["a"], ZEMUnicodeString("second wins"));
  // The end line needs no line break after it. Each \x escape takes two hexadecimal digits, so
  // \x41\x42 reads as AB.
  EXPECT_EQ(Repository::ParseFile("SelectUnderPreferences 1\n\"b\" = \"\\x41\\x42\"\nend", entries),
            Repository::ParseOk);
  EXPECT_EQ(entries["b"], ZEMUnicodeString("AB"));
  // One digit followed by the closing quote is damage, and the problem text names the line,
  // counted from 1 with the header as the first.
  EXPECT_EQ(
      Repository::ParseFile("SelectUnderPreferences 1\n\"b\" = \"\\x4\"\nend\n", entries, &problem),
      Repository::ParseDamaged);
  EXPECT_NE(problem.find("line 2"), std::string::npos) << problem;
}

}  // namespace

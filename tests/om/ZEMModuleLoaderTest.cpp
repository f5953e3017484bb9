/*
 * Tests loading plug-in libraries at run time, from finding files in the search folders to
 * creating the objects they register. The Loader cases load one real plug-in through its path,
 * then reach its exported functions by symbol name and its class through the dictionary. Counters
 * inside the plug-in show how often its registration and meta-class code ran. The failure cases
 * compare the loader's and the dictionary's lists before and after, and the search cases work on
 * environment variables and temporary folders without loading anything.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMMetaClass.h"
#include "host/om/ZEMModuleLoader.h"
#include "tests/om/plugin/ZEMTestPluginExports.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

const ZEMUnicodeString kPlugin(ZEM_TEST_PLUGIN_PATH);
const ZEMUnicodeString kBrokenPlugin(ZEM_TEST_BROKEN_PLUGIN_PATH);

template <class F>
F Symbol(const char* name) {
  // FindSymbol returns a bare address, so nothing checks that F matches the real function. The
  // caller must name the right type.
  return reinterpret_cast<F>(ZEMModuleLoader::FindSymbol(kPlugin, name));
}

// The counter lives in the plug-in and is read through an exported function, so it counts calls
// made inside the library itself.
int RegistrationCalls() {
  return Symbol<ZEMTestPluginCountFunction>(ZEMTestPluginRegistrationCallsName)();
}

// Loads the test plug-in the way the host loads a module: at run time, by path.
class Loader : public ZEMLeakCheckedTest {
 protected:
  // Runs before each case. From the second case in a process on, the library is already loaded and
  // Load must still answer S_OK with no message.
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    ZEMUnicodeString message;
    ASSERT_EQ(ZEMModuleLoader::Load(kPlugin, &message), S_OK) << message.ToUtf8();
    ASSERT_TRUE(message.IsEmpty());
  }
  void TearDown() override {
    // Disarms any allocation failure that a case left pending, for instance after stopping early,
    // so that it cannot hit the next case.
    ZEMBaseUnknown::FailAllocations(0, 0);
    ZEMLeakCheckedTest::TearDown();
  }
};

// Several threads ask for the plug-in's meta-class at once (first of the cases that use it,
// so that a run of the whole program sees the first use too), some through the static
// retrieval, some through GetMetaObject on an object of their own: it is made once.
TEST_F(Loader, MetaClassIsMadeOnceUnderConcurrentFirstUse) {
  // A process makes this meta-class only once, so the first use cannot be repeated and the case
  // has nothing to observe if it comes later.
  if (Symbol<ZEMTestPluginCountFunction>(ZEMTestPluginMetaSetName)())
    GTEST_SKIP() << "an earlier case in this process made the meta-class already";
  auto metaObject = Symbol<ZEMTestPluginMetaFunction>(ZEMTestPluginMetaObjectName);
  ZEMBaseUnknown::MetaObject();  // the base's meta-class is not what this case counts
  const int metaClassesBefore = fct_MetaObjectCount();

  constexpr int kThreads = 12;
  // The objects are made before the threads start, so the threads compete only for the meta-class
  // and not for object creation.
  std::vector<ZEMBaseUnknown_var> objects;
  for (int i = 0; i < kThreads / 2; ++i)
    objects.push_back(
        ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName)));
  // Sized in advance and never resized while threads run. Each thread writes only its own element,
  // so no lock is needed.
  std::vector<ZEMMetaClass*> seen(kThreads, nullptr);
  // Holds every thread until all twelve have arrived, which makes their first requests overlap as
  // closely as possible.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Odd threads use the static retrieval and even ones an object: thread 3 calls metaObject,
      // while thread 10 asks objects[5]. The six objects thus serve the six even threads, one
      // each.
      seen[i] = i % 2 ? metaObject() : objects[i / 2]->GetMetaObject();
    });
  // Joining first makes sure that all results are written before they are read below.
  for (std::thread& t : threads) t.join();

  ASSERT_NE(seen[0], nullptr);
  for (ZEMMetaClass* meta : seen) EXPECT_EQ(meta, seen[0]);
  EXPECT_EQ(Symbol<ZEMTestPluginCountFunction>(ZEMTestPluginRetrievalsName)(), 1);
  EXPECT_EQ(fct_MetaObjectCount(), metaClassesBefore + 1);
}

TEST_F(Loader, LoadingWalksTheTableOnceAndRecordsWhatTheLibraryRegistered) {
  // Stays 1 even after several cases have called Load in their SetUp, because a repeated load does
  // not register again.
  EXPECT_EQ(RegistrationCalls(), 1);
  ZEMModuleLoader::Library library;
  ASSERT_TRUE(ZEMModuleLoader::GetLoaded(kPlugin, library));
  EXPECT_EQ(library._Path.Qt(), QFileInfo(kPlugin.Qt()).canonicalFilePath());
  EXPECT_EQ(library._ModuleCount, 1);
  EXPECT_TRUE(library._HasMarker);
  ASSERT_EQ(library._ClassNames.Size(), 1);
  EXPECT_EQ(library._ClassNames[1], ZEMTestPluginClassName);

  // The entry names the plug-in as its module.
  bool found = false;
  for (const ZEMFillDictionary::Entry& e : ZEMFillDictionary::ListRegistered())
    if (e._ClassName == ZEMTestPluginClassName) {
      found = true;
      // Both sides are compared in canonical form, since the entry may spell the path differently
      // from the loader's record.
      EXPECT_EQ(QFileInfo(QString::fromUtf8(e._Module.CastToCharPtr())).canonicalFilePath(),
                library._Path.Qt());
    }
  EXPECT_TRUE(found);
  // The factory entered is the plug-in's exported one.
  EXPECT_EQ(reinterpret_cast<void*>(ZEMFillDictionary::Lookup(ZEMTestPluginClassName)),
            ZEMModuleLoader::FindSymbol(kPlugin, ZEMTestPluginFactoryName));
}

TEST_F(Loader, LoadingTheSameLibraryAgainWalksNothing) {
  // Taken after the SetUp load, so the plug-in is already in this number and it must not grow.
  const int loaded = ZEMModuleLoader::ListLoaded().Size();
  QFileInfo file(kPlugin.Qt());
  // The same file under other spellings: a detour through "..", and a symbolic link.
  const QString detour =
      file.absolutePath() + "/../" + file.dir().dirName() + "/" + file.fileName();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString link = dir.filePath("libLinked.so");
  ASSERT_TRUE(QFile::link(file.absoluteFilePath(), link));
  // For a library at /x/dir/lib.so the detour reads /x/dir/../dir/lib.so. All three spellings lead
  // to one file and must count as one library.
  for (const QString& path : {kPlugin.Qt(), detour, link}) {
    ZEMUnicodeString message;
    EXPECT_EQ(ZEMModuleLoader::Load(path, &message), S_OK)
        << path.toStdString() << ": " << message.ToUtf8();
  }
  EXPECT_EQ(RegistrationCalls(), 1);
  EXPECT_EQ(ZEMModuleLoader::ListLoaded().Size(), loaded);
}

TEST_F(Loader, ObjectsAreCreatedByClassName) {
  ZEMBaseUnknown_var withoutArgument =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName));
  int argument = 7;
  ZEMBaseUnknown_var withArgument =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName, &argument));
  ASSERT_TRUE(withoutArgument);
  ASSERT_TRUE(withArgument);
  EXPECT_NE(withoutArgument.get(), withArgument.get());
  EXPECT_EQ(withoutArgument->RefCount(), 1u);
  // These pointers are borrowed from the two handles, which outlive the loop.
  for (ZEMBaseUnknown* object : {withoutArgument.get(), withArgument.get()}) {
    EXPECT_STREQ(object->IsA(), ZEMTestPluginClassName);
    EXPECT_EQ(object->IsAKindOf(ZEMTestPluginClassName), 1);
    EXPECT_EQ(object->IsAKindOf("ZEMBaseUnknown"), 1);
    EXPECT_EQ(object->IsAKindOf("ZEMTestPluginObjectX"), 0);
    EXPECT_EQ(object->IsAKindOf(nullptr), 0);
  }
}

TEST_F(Loader, AFailingAllocatorGivesNoObject) {
  const long live = ZEMBaseUnknown::GetLiveObjectCount();
  // Only the next allocation fails. The first CreateByName uses that up, so the second one
  // succeeds without a reset.
  ZEMBaseUnknown::FailAllocations(0, 1);
  EXPECT_EQ(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName), nullptr);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
  ZEMBaseUnknown_var next =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName));
  EXPECT_TRUE(next) << "only one allocation was to fail";
}

TEST_F(Loader, MetaClassDescribesThePluginClassAndItsBase) {
  auto metaObject = Symbol<ZEMTestPluginMetaFunction>(ZEMTestPluginMetaObjectName);
  ZEMBaseUnknown_var object =
      ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(ZEMTestPluginClassName));
  ASSERT_TRUE(object);
  ZEMMetaClass* meta = object->GetMetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(object->GetMetaObject(), meta);
  // The static retrieval and the object's virtual call must agree on one meta-class.
  EXPECT_EQ(metaObject(), meta);
  EXPECT_STREQ(meta->IsA(), ZEMTestPluginClassName);
  EXPECT_EQ(meta->GetKind(), ZEMMetaClass::Implementation);
  EXPECT_EQ(meta->GetBase(), ZEMBaseUnknown::MetaObject());
  EXPECT_STREQ(meta->GetLateType(), "ZEMNull");
  EXPECT_STREQ(meta->GetFramework(), "ZEMTestPluginFramework");
  EXPECT_GT(meta->GetObjectSize(), sizeof(ZEMBaseUnknown));
  // The plug-in's counter covers the whole process, so it is 1 whether this case or an earlier one
  // used the meta-class first.
  EXPECT_EQ(Symbol<ZEMTestPluginCountFunction>(ZEMTestPluginRetrievalsName)(), 1);
}

// Loads that fail leave no trace: no record, no entry, no module object, no call.
using LoaderFailure = ZEMLeakCheckedTest;

TEST_F(LoaderFailure, MissingOrInvalidLibrariesGiveAClearMessageAndLoadNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath("libText.so");
  {
    // The inner block closes the file, so its text is on disk before Load tries to read it.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library\n");
  }
  struct Case {
    QString path;
    std::string because;  // part of the message, from us or from the dynamic linker
  };
  const std::vector<Case> cases = {
      {dir.filePath("libMissing.so"), "no such file"},
      {QString(), "no such file"},
      {dir.path(), "not a file"},
      {text, "libText.so"},
      {kBrokenPlugin.Qt(), "ZEMTestBrokenPlugin_Missing"},
  };
  // Taken before the loop and compared after it, because other cases may already have added
  // libraries and entries.
  const int loaded = ZEMModuleLoader::ListLoaded().Size();
  const int entries = ZEMFillDictionary::ListRegistered().Size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ZEMUnicodeString message;
    EXPECT_EQ(ZEMModuleLoader::Load(c.path, &message), E_FAIL);
    const std::string said = message.ToUtf8();
    // The message starts with the path exactly as it was passed in, so the empty path appears as a
    // pair of quotes with nothing between.
    EXPECT_NE(said.find("cannot load module library \"" + c.path.toStdString() + "\": "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(c.because), std::string::npos) << said;
    // Loads the same path a second time, which also shows that a failed attempt is not remembered
    // as a loaded library.
    EXPECT_EQ(ZEMModuleLoader::Load(c.path), E_FAIL) << "no message wanted is fine too";
  }
  EXPECT_EQ(ZEMModuleLoader::ListLoaded().Size(), loaded);
  EXPECT_EQ(ZEMFillDictionary::ListRegistered().Size(), entries);
  EXPECT_EQ(ZEMFillDictionary::Lookup("ZEMTestBrokenObject"), nullptr);
  EXPECT_EQ(ZEMOMModule::PendingCount(), 0) << "the refused library ran no static initialisation";
  ZEMModuleLoader::Library record;
  // The refused library must be unknown by path as well: it has no record, and symbols cannot be
  // looked up in it.
  EXPECT_FALSE(ZEMModuleLoader::GetLoaded(kBrokenPlugin, record));
  EXPECT_EQ(ZEMModuleLoader::FindSymbol(kBrokenPlugin, "ZEMModuleMarker"), nullptr);
}

// Sets or clears an environment variable for one case.
class ScopedEnv {
 public:
  // Copies the old value before changing anything, because the pointer from getenv may become
  // invalid once the variable is set. A null value removes the variable, while an empty string
  // sets it to empty.
  ScopedEnv(const char* name, const char* value) : _Name(name) {
    if (const char* old = std::getenv(name)) _Old = old, _HadOld = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restores the earlier state even when a case leaves early through a failed assertion.
  ~ScopedEnv() {
    if (_HadOld)
      setenv(_Name.c_str(), _Old.c_str(), 1);
    else
      unsetenv(_Name.c_str());
  }

 private:
  std::string _Name, _Old;
  // Needed because an empty _Old could mean either that the variable was empty or that it was not
  // set.
  bool _HadOld = false;
};

using SearchPath = ZEMLeakCheckedTest;

// The host libraries and the modules share one private folder, <libdir>/selectunder.
TEST_F(SearchPath, DefaultsToTheHostLibrarysOwnFolder) {
  // The cast gives both elements the same type, without which the list's type could not be
  // deduced. An unset variable and an empty one must both lead to the default.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("SELECTUNDER_MODULE_PATH", value);
    ZEMListValZEMUnicodeString folders = ZEMModuleLoader::GetSearchPath();
    ASSERT_EQ(folders.Size(), 1);
    QFileInfo folder(folders[1].Qt());
    EXPECT_EQ(folder.fileName(), "selectunder");
    // Finding the host library there shows that the folder is the real one and not just one with
    // the right name.
    EXPECT_TRUE(QFileInfo(folder.absoluteFilePath() + "/libzemhost.so").exists())
        << folder.absoluteFilePath().toStdString();
  }
}

TEST_F(SearchPath, VariableOverridesWithColonSeparatedFolders) {
  // Splitting at the colons gives four parts, two of them empty. The empty ones are dropped, while
  // the space and the trailing slash of the other folder are kept.
  ScopedEnv env("SELECTUNDER_MODULE_PATH", "/opt/a::/opt/b c/:");
  ZEMListValZEMUnicodeString folders = ZEMModuleLoader::GetSearchPath();
  ASSERT_EQ(folders.Size(), 2);
  EXPECT_EQ(folders[1], "/opt/a");
  EXPECT_EQ(folders[2], "/opt/b c/");
}

TEST_F(SearchPath, FindsSharedLibrariesOfEachFolderInNameOrder) {
  QTemporaryDir first, second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  // Opening a file for writing creates it, and empty files are enough because the search does not
  // load them. The last two names do not end in .so and must be left out.
  for (const char* name : {"libB.so", "libA.so", "notes.txt", "libC.so.1"}) {
    QFile file(first.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // A folder with a library's name must not be listed.
  ASSERT_TRUE(QDir(first.path()).mkdir("libFolder.so"));
  {
    QFile file(second.filePath("libA.so"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The missing folder and the empty name add nothing and do not stop the search before the last
  // folder.
  ZEMListValZEMUnicodeString found = ZEMModuleLoader::FindLibraries(
      {first.path(), first.filePath("missing"), ZEMUnicodeString(), second.path()});
  // Sorting applies within each folder and the folder order comes first: A and B of the first,
  // then A of the second. The same file name in two folders is listed twice.
  ASSERT_EQ(found.Size(), 3);
  EXPECT_EQ(found[1].Qt(), first.filePath("libA.so"));
  EXPECT_EQ(found[2].Qt(), first.filePath("libB.so"));
  EXPECT_EQ(found[3].Qt(), second.filePath("libA.so"));
}

// The host's own libraries share the folder with the modules and are never loaded as one;
// a library whose name only resembles theirs is a module like any other.
TEST_F(SearchPath, LeavesTheHostsOwnLibrariesOut) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"libzemhost.so", "libzemhostqt.so", "libzemhostx.so", "libM.so"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ZEMListValZEMUnicodeString found = ZEMModuleLoader::FindLibraries({folder.path()});
  // Both host libraries are gone, while libzemhostx.so stays, so the names are compared whole and
  // not by their beginning.
  ASSERT_EQ(found.Size(), 2);
  EXPECT_EQ(found[1].Qt(), folder.filePath("libM.so"));
  EXPECT_EQ(found[2].Qt(), folder.filePath("libzemhostx.so"));
}

}  // namespace

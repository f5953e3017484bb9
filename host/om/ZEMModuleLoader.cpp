#include "host/om/ZEMModuleLoader.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "host/om/ZEMFillDictionary.h"
#include "host/om/ZEMOMModule.h"

// The file names of the host's own libraries, colon-separated (the build sets them).
#ifndef SU_HOST_LIBRARIES
#define SU_HOST_LIBRARIES "libzemhost.so:libzemhostqt.so"
#endif

namespace {
struct LoadedLibrary {
  ZEMModuleLoader::Library record;
  void* handle;  // from dlopen; never closed
};

// Never destroyed, like the libraries it describes.
std::vector<LoadedLibrary>& Loaded() {
  static auto* loaded = new std::vector<LoadedLibrary>;
  return *loaded;
}

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// The host's own libraries share the module folder; they are linked, never loaded as modules.
bool IsHostLibrary(const QString& fileName) {
  static const QStringList names =
      QStringLiteral(SU_HOST_LIBRARIES).split(u':', Qt::SkipEmptyParts);
  return names.contains(fileName);
}

LoadedLibrary* FindLoaded(const QString& canonicalPath) {
  if (canonicalPath.isEmpty()) return nullptr;
  for (LoadedLibrary& l : Loaded())
    if (l.record._Path.Qt() == canonicalPath) return &l;
  return nullptr;
}

LoadedLibrary& Record(const QString& canonicalPath, void* handle) {
  if (LoadedLibrary* l = FindLoaded(canonicalPath)) return *l;
  LoadedLibrary l{{}, handle};
  l.record._Path = canonicalPath;
  if (handle) {
    auto marker = reinterpret_cast<ZEMModuleMarkerFunction>(dlsym(handle, ZEMModuleMarkerName));
    l.record._HasMarker = marker && marker() == 1;
  }
  Loaded().push_back(l);
  return Loaded().back();
}

// Walks every module built since the last walk and credits each to the library holding
// it (usually the one just loaded; a dependency it pulled in may hold its own).
void WalkNewModules(const QString& loadedPath, void* loadedHandle) {
  while (ZEMOMModule* module = ZEMOMModule::TakePending()) {
    QString where = Canonical(QString::fromUtf8(module->GetLibraryPath().CastToCharPtr()));
    // A module object outside any file (built on the heap) belongs to the library loading.
    if (where.isEmpty()) where = loadedPath;
    void* handle = where == loadedPath ? loadedHandle : nullptr;
    if (!handle && !where.isEmpty())
      handle = dlopen(where.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    int before = ZEMFillDictionary::ListRegistered().Size();
    module->Walk();
    if (where.isEmpty()) continue;
    ZEMListVal<ZEMFillDictionary::Entry> entries = ZEMFillDictionary::ListRegistered();
    LoadedLibrary& library = Record(where, handle);
    ++library.record._ModuleCount;
    for (int i = before + 1; i <= entries.Size(); ++i)
      library.record._ClassNames.Append(entries[i]._ClassName);
  }
}

void SetMessage(ZEMUnicodeString* pMessage, const QString& text) {
  if (pMessage) *pMessage = text;
}
}  // namespace

HRESULT ZEMModuleLoader::Load(const ZEMUnicodeString& path, ZEMUnicodeString* pMessage) {
  SetMessage(pMessage, QString());
  const QString shown = path.Qt();
  QFileInfo file(shown);
  if (shown.isEmpty() || !file.exists()) {
    SetMessage(pMessage,
               QStringLiteral("cannot load module library \"%1\": no such file").arg(shown));
    return E_FAIL;
  }
  if (!file.isFile()) {
    SetMessage(pMessage,
               QStringLiteral("cannot load module library \"%1\": not a file").arg(shown));
    return E_FAIL;
  }
  const QString canonical = file.canonicalFilePath();
  if (FindLoaded(canonical)) return S_OK;

  // Modules built before this load (by libraries the program links) are walked first, so
  // that what the new library enters is credited to it alone.
  WalkNewModules(QString(), nullptr);
  dlerror();
  void* handle = dlopen(canonical.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    SetMessage(pMessage, QStringLiteral("cannot load module library \"%1\": %2")
                             .arg(shown, QString::fromUtf8(why ? why : "unknown error")));
    return E_FAIL;
  }
  WalkNewModules(canonical, handle);
  Record(canonical, handle);
  return S_OK;
}

ZEMListValZEMUnicodeString ZEMModuleLoader::GetSearchPath() {
  ZEMListValZEMUnicodeString folders;
  const QString variable = qEnvironmentVariable("SELECTUNDER_MODULE_PATH");
  if (!variable.isEmpty()) {
    for (const QString& folder : variable.split(u':', Qt::SkipEmptyParts)) folders.Append(folder);
    return folders;
  }
  Dl_info host{};
  if (dladdr(reinterpret_cast<void*>(&ZEMModuleLoader::GetSearchPath), &host) && host.dli_fname)
    folders.Append(QFileInfo(QString::fromUtf8(host.dli_fname)).absolutePath());
  return folders;
}

ZEMListValZEMUnicodeString ZEMModuleLoader::FindLibraries(
    const ZEMListValZEMUnicodeString& folders) {
  ZEMListValZEMUnicodeString libraries;
  for (const ZEMUnicodeString& folder : folders) {
    QDir dir(folder.Qt());
    if (folder.IsEmpty() || !dir.exists()) continue;
    const QStringList names =
        dir.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names)
      if (!IsHostLibrary(name)) libraries.Append(dir.filePath(name));
  }
  return libraries;
}

ZEMListVal<ZEMModuleLoader::Library> ZEMModuleLoader::ListLoaded() {
  ZEMListVal<Library> list;
  for (const LoadedLibrary& l : Loaded()) list.Append(l.record);
  return list;
}

bool ZEMModuleLoader::GetLoaded(const ZEMUnicodeString& path, Library& library) {
  const LoadedLibrary* l = FindLoaded(Canonical(path.Qt()));
  if (!l) return false;
  library = l->record;
  return true;
}

void* ZEMModuleLoader::FindSymbol(const ZEMUnicodeString& path, const char* name) {
  const LoadedLibrary* l = FindLoaded(Canonical(path.Qt()));
  if (!l || !l->handle || !name) return nullptr;
  return dlsym(l->handle, name);
}

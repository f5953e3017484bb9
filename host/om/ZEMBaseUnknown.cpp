#include "host/om/ZEMBaseUnknown.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "host/base/ZEMSmallObjectPool.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMMetaClass.h"

namespace {
// Filled during static initialisation of the host and of each module; guarded for modules
// loaded from another thread.
std::map<std::string, const IID*>& InterfaceRegistry() {
  static std::map<std::string, const IID*> registry;
  return registry;
}
std::mutex& InterfaceRegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool ZEMRegisterInterface(const IID& iid) {
  if (!iid.name) return false;
  std::lock_guard<std::mutex> lock(InterfaceRegistryLock());
  return InterfaceRegistry().emplace(iid.name, &iid).second;
}

const IID* ZEMFindInterface(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(InterfaceRegistryLock());
  auto it = InterfaceRegistry().find(name);
  return it == InterfaceRegistry().end() ? nullptr : it->second;
}

ZEM_IMPLEMENT_INTERFACE(ZEMBaseUnknown)

long ZEMBaseUnknown::_LiveObjects = 0;

namespace {
// Allocation failure injection for tests: skip this many, then fail that many.
std::atomic<int> g_FailSkip{0};
std::atomic<int> g_FailCount{0};

// The weak blocks of the live objects that have one. Made on first use and never destroyed:
// objects may die in other static destructors. UI thread only, as the objects.
using WeakBlocks = std::unordered_map<const ZEMBaseUnknown*, ZEMWeakBlock*>;
WeakBlocks* g_pWeakBlocks = nullptr;
}  // namespace

// Every host object carries it: a table pointer, the count and the flag.
static_assert(sizeof(ZEMBaseUnknown) == 16, "the counted base outgrew its two words");

void ZEMBaseUnknown::DropWeakBlock() {
  auto it = g_pWeakBlocks->find(this);
  ZEMWeakBlock* block = it->second;
  g_pWeakBlocks->erase(it);
  block->object = nullptr;
  if (block->weakRefs == 0) delete block;
  _HasWeakBlock = false;
}

HRESULT ZEMBaseUnknown::QueryInterface(const IID& iid, void** ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = iid.cast ? iid.cast(this) : nullptr;
  if (!*ppv) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ZEMBaseUnknown* ZEMBaseUnknown::GetImpl(int) { return this; }

ZEMMetaClass* ZEMBaseUnknown::MetaObject() {
  static std::atomic<ZEMMetaClass*> slot{nullptr};
  return ZEMRetrieveMetaOnce(slot, [] {
    return fct_RetrieveMetaObject("ZEMBaseUnknown", ZEMMetaClass::Implementation, nullptr,
                                  "ZEMNull", "System", sizeof(ZEMBaseUnknown));
  });
}

ZEMMetaClass* ZEMBaseUnknown::GetMetaObject() const { return MetaObject(); }

const char* ZEMBaseUnknown::IsA() const { return GetMetaObject()->IsA(); }

int ZEMBaseUnknown::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

void* ZEMBaseUnknown::operator new(std::size_t size) noexcept {
  if (g_FailCount.load() > 0) {
    if (g_FailSkip.load() > 0) {
      --g_FailSkip;
    } else {
      --g_FailCount;
      return nullptr;
    }
  }
  return ZEMSmallObjectPool::Allocate(size);
}

void ZEMBaseUnknown::Destroy() { delete this; }

void ZEMBaseUnknown::operator delete(void* p, std::size_t size) noexcept { ZEMSmallObjectPool::Free(p, size); }

void ZEMBaseUnknown::FailAllocations(int skip, int count) {
  g_FailSkip = skip;
  g_FailCount = count;
}

ZEMWeakBlock* ZEMBaseUnknown::WeakBlock() {
  if (_HasWeakBlock) return g_pWeakBlocks->find(this)->second;
  auto* block = new (std::nothrow) ZEMWeakBlock{this, 0};
  if (!block) return nullptr;
  try {
    if (!g_pWeakBlocks) g_pWeakBlocks = new WeakBlocks;
    g_pWeakBlocks->emplace(this, block);
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  _HasWeakBlock = true;
  return block;
}

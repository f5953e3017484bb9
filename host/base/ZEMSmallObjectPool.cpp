#include "host/base/ZEMSmallObjectPool.h"

#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZEM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZEM_POISON(p, n) ((void)(p), (void)(n))
#define ZEM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Slots lie back to back from a chunk's start, which malloc aligns to 16: a slot whose size
// is a multiple of 16 stays so aligned, any other is aligned to 8, all its object can need.
constexpr std::size_t kStep = ZEMSmallObjectPool::kStep;
constexpr std::size_t kClasses = ZEMSmallObjectPool::kLargest / kStep;
// A class's first chunk is small, the next ones 64 KiB: a size of which a program makes a
// few objects (a dozen shown nodes) holds 4 KiB, not 64, and a class never holds more than
// one chunk's room (and those 4 KiB) unused.
constexpr std::size_t kFirstChunkBytes = 4 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
static_assert(kFirstChunkBytes >= ZEMSmallObjectPool::kLargest, "a chunk holds a slot of each class");


struct Chunk {
  void* Memory;
  std::size_t Bytes;
};

struct Pool {
  std::size_t NextChunkBytes[kClasses];  // of each class's next chunk
  std::vector<Chunk> Chunks;
  std::size_t ChunkBytes = 0;  // of all the chunks
};

// Made on first use and never destroyed, with the lists: objects may be given back from
// other static destructors; its chunks are released whenever the last object goes.
Pool* g_pPool = nullptr;

}  // namespace

constinit ZEMSmallObjectPool::Lists ZEMSmallObjectPool::_Lists;

void* ZEMSmallObjectPool::AllocateElsewhere(std::size_t size) noexcept {
  if (size == 0) size = 1;
  if (size > kLargest) return std::malloc(size);
  if (!g_pPool) [[unlikely]] {
    g_pPool = new (std::nothrow) Pool;
    if (!g_pPool) return nullptr;
    for (std::size_t& bytes : g_pPool->NextChunkBytes) bytes = kFirstChunkBytes;
  }
  Pool& pool = *g_pPool;
  const std::size_t slotSize = (size + kStep - 1) / kStep * kStep;
  const std::size_t at = slotSize / kStep - 1;
  Class& c = _Lists.Classes[at];
  void* slot = c.Given;
  if (slot) {
    ZEM_UNPOISON(slot, slotSize);
    c.Given = *static_cast<void**>(slot);
  } else {
    if (c.Next == c.End) {
      const std::size_t bytes = pool.NextChunkBytes[at];
      void* chunk = std::malloc(bytes);
      if (!chunk) return nullptr;
      try {
        pool.Chunks.push_back(Chunk{chunk, bytes});
      } catch (const std::bad_alloc&) {
        std::free(chunk);
        return nullptr;
      }
      pool.ChunkBytes += bytes;
      pool.NextChunkBytes[at] = kChunkBytes;
      c.Next = static_cast<char*>(chunk);
      c.End = c.Next + bytes / slotSize * slotSize;
    }
    slot = c.Next;
    c.Next += slotSize;
  }
  ZEM_UNPOISON(slot, slotSize);
  ++_Lists.Live;
  return slot;
}

void ZEMSmallObjectPool::FreeElsewhere(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    std::free(p);
    return;
  }
  const std::size_t slotSize = (size + kStep - 1) / kStep * kStep;
  const std::size_t at = slotSize / kStep - 1;
  if (--_Lists.Live == 0) {
    // Nothing handed out is alive: every chunk goes back to the system.
    for (const Chunk& chunk : g_pPool->Chunks) {
      ZEM_UNPOISON(chunk.Memory, chunk.Bytes);
      std::free(chunk.Memory);
    }
    g_pPool->Chunks.clear();
    g_pPool->ChunkBytes = 0;
    for (std::size_t& bytes : g_pPool->NextChunkBytes) bytes = kFirstChunkBytes;
    _Lists = Lists();
    return;
  }
  void*& given = _Lists.Classes[at].Given;
  *static_cast<void**>(p) = given;
  given = p;
  ZEM_POISON(p, slotSize);
}

std::size_t ZEMSmallObjectPool::GetLiveCount() noexcept { return _Lists.Live; }

std::size_t ZEMSmallObjectPool::GetChunkCount() noexcept { return g_pPool ? g_pPool->Chunks.size() : 0; }

std::size_t ZEMSmallObjectPool::GetChunkBytes() noexcept { return g_pPool ? g_pPool->ChunkBytes : 0; }

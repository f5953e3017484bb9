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
constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = ZEMSmallObjectPool::kLargest / kStep;
// A class's first chunk is small, the next ones 64 KiB: a size of which a program makes a
// few objects (a dozen shown nodes) holds 4 KiB, not 64, and a class never holds more than
// one chunk's room (and those 4 KiB) unused.
constexpr std::size_t kFirstChunkBytes = 4 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
static_assert(kFirstChunkBytes >= ZEMSmallObjectPool::kLargest, "a chunk holds a slot of each class");

// The slots given back are linked through their first word (every slot holds a pointer):
// handing one out or taking it back is two moves, with nothing to grow or to fail.
struct SizeClass {
  void* Given = nullptr;  // slots given back, the last one first; null when none
  char* Next = nullptr;   // the untouched rest of this class's current chunk
  char* End = nullptr;
  std::size_t ChunkBytes = kFirstChunkBytes;  // of the next chunk
};

struct Chunk {
  void* Memory;
  std::size_t Bytes;
};

struct Pool {
  SizeClass Classes[kClasses];
  std::vector<Chunk> Chunks;
  std::size_t ChunkBytes = 0;  // of all the chunks
  std::size_t Live = 0;

  // Nothing handed out is alive: every chunk goes back to the system.
  void Release() {
    for (const Chunk& chunk : Chunks) {
      ZEM_UNPOISON(chunk.Memory, chunk.Bytes);
      std::free(chunk.Memory);
    }
    Chunks.clear();
    ChunkBytes = 0;
    for (SizeClass& c : Classes) c = SizeClass();
  }
};

// Made on first use and never destroyed: objects may be given back from other static
// destructors; its chunks are released whenever the last object goes. A plain pointer, not a
// function's static: one thread only, and no guard to test on every call.
Pool* g_pPool = nullptr;

inline Pool& ThePool() {
  if (!g_pPool) [[unlikely]]
    g_pPool = new Pool;
  return *g_pPool;
}

}  // namespace

void* ZEMSmallObjectPool::Allocate(std::size_t size) noexcept {
  if (size == 0) size = 1;
  if (size > kLargest) return std::malloc(size);
  Pool& pool = ThePool();
  const std::size_t slotSize = (size + kStep - 1) / kStep * kStep;
  SizeClass& c = pool.Classes[slotSize / kStep - 1];
  void* slot = c.Given;
  if (slot) {
    ZEM_UNPOISON(slot, slotSize);
    c.Given = *static_cast<void**>(slot);
  } else {
    if (c.Next == c.End) {
      const std::size_t bytes = c.ChunkBytes;
      void* chunk = std::malloc(bytes);
      if (!chunk) return nullptr;
      try {
        pool.Chunks.push_back(Chunk{chunk, bytes});
      } catch (const std::bad_alloc&) {
        std::free(chunk);
        return nullptr;
      }
      pool.ChunkBytes += bytes;
      c.ChunkBytes = kChunkBytes;
      c.Next = static_cast<char*>(chunk);
      c.End = c.Next + bytes / slotSize * slotSize;
    }
    slot = c.Next;
    c.Next += slotSize;
  }
  ZEM_UNPOISON(slot, slotSize);
  ++pool.Live;
  return slot;
}

void ZEMSmallObjectPool::Free(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    std::free(p);
    return;
  }
  Pool& pool = ThePool();
  const std::size_t slotSize = (size + kStep - 1) / kStep * kStep;
  SizeClass& c = pool.Classes[slotSize / kStep - 1];
  if (--pool.Live == 0) {
    pool.Release();
    return;
  }
  *static_cast<void**>(p) = c.Given;
  c.Given = p;
  ZEM_POISON(p, slotSize);
}

std::size_t ZEMSmallObjectPool::GetLiveCount() noexcept { return ThePool().Live; }

std::size_t ZEMSmallObjectPool::GetChunkCount() noexcept { return ThePool().Chunks.size(); }

std::size_t ZEMSmallObjectPool::GetChunkBytes() noexcept { return ThePool().ChunkBytes; }

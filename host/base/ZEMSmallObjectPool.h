#pragma once
// Memory for the host's small objects: its counted objects and the lists it hands out, of
// which a walk over a tree makes and drops several for each node (a path, the list of the
// graph nodes that show a node). Sizes up to kLargest bytes come in classes of 8 bytes, so
// a 40-byte node takes 40. Each class keeps the slots given back to it and hands out the last
// one first, so a walk reuses the same few warm slots instead of asking malloc each time, and
// objects made one after the other (the nodes of a session, in tree order) lie side by side
// in chunks: a class's first is 4 KiB, the next ones 64 KiB.
// The chunks belong to the pool and are all released as soon as nothing allocated from it is
// alive; a larger size goes to malloc. One thread only: host objects live on the UI thread.
// Under AddressSanitizer a slot given back is poisoned until it is handed out again.
//
// Taking a slot given back and giving one back while others stay alive are inline (a few
// moves each): a walk does both several times a node, and a call cost as much as the work.
#include <cstddef>

class ZEMSmallObjectPool {
 public:
  static constexpr std::size_t kLargest = 512;
  // The classes' step: sizes are rounded up to a multiple of it.
  static constexpr std::size_t kStep = 8;

  // Room for `size` bytes, aligned for any object of that size (an object's alignment divides
  // its size: a multiple of 16 gets 16, any other size 8); null when no memory is left.
  static void* Allocate(std::size_t size) noexcept {
#if !defined(__SANITIZE_ADDRESS__)
    if (size - 1 < kLargest) {
      Class& c = _Lists.Classes[(size - 1) / kStep];
      void* slot = c.Given;
      if (slot) {
        c.Given = *static_cast<void**>(slot);
      } else if (c.Next != c.End) {
        slot = c.Next;
        c.Next += (size + kStep - 1) / kStep * kStep;
      } else {
        return AllocateElsewhere(size);
      }
      ++_Lists.Live;
      return slot;
    }
#endif
    return AllocateElsewhere(size);
  }
  // Gives back what Allocate handed out for the same `size`; null is ignored.
  static void Free(void* p, std::size_t size) noexcept {
#if !defined(__SANITIZE_ADDRESS__)
    // The last slot alive goes the long way: its going releases the chunks.
    if (p && size - 1 < kLargest && _Lists.Live > 1) {
      void*& given = _Lists.Classes[(size - 1) / kStep].Given;
      *static_cast<void**>(p) = given;
      given = p;
      --_Lists.Live;
      return;
    }
#endif
    FreeElsewhere(p, size);
  }

  // Slots handed out and not given back, and the chunks held now (their count and bytes).
  static std::size_t GetLiveCount() noexcept;
  static std::size_t GetChunkCount() noexcept;
  static std::size_t GetChunkBytes() noexcept;

 private:
  // A size class: the slots given back, linked through their first word (every slot holds
  // a pointer), the last one first; and the untouched rest of its current chunk.
  struct Class {
    void* Given = nullptr;
    char* Next = nullptr;
    char* End = nullptr;
  };
  // The classes and the count of slots handed out.
  struct Lists {
    Class Classes[kLargest / kStep];
    std::size_t Live = 0;
  };
  // Zero before any code runs and with nothing to destroy, so that objects given back from
  // other static destructors find it; a slot of a chunk is handed out only once the pool has
  // made the chunk.
  static Lists _Lists;

  // The rest of each: a new chunk, malloc for a large size, the pool's end.
  static void* AllocateElsewhere(std::size_t size) noexcept;
  static void FreeElsewhere(void* p, std::size_t size) noexcept;
};

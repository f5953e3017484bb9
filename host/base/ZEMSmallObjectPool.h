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
#include <cstddef>

class ZEMSmallObjectPool {
 public:
  static constexpr std::size_t kLargest = 512;

  // Room for `size` bytes, aligned for any object of that size (an object's alignment divides
  // its size: a multiple of 16 gets 16, any other size 8); null when no memory is left.
  static void* Allocate(std::size_t size) noexcept;
  // Gives back what Allocate handed out for the same `size`; null is ignored.
  static void Free(void* p, std::size_t size) noexcept;

  // Slots handed out and not given back, and the chunks held now (their count and bytes).
  static std::size_t GetLiveCount() noexcept;
  static std::size_t GetChunkCount() noexcept;
  static std::size_t GetChunkBytes() noexcept;
};

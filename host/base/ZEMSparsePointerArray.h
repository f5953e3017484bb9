#pragma once
// Pointers by position, null until set. A chunk of ChunkSize pointers is made only when one
// of its positions is first set non-null, so that a large array of which few positions are
// ever set costs a pointer per chunk; reading is two loads, as in ZEMChunkedArray. The
// array holds the pointers only: what they point to belongs to the caller.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

template <class T, unsigned Shift = 10>
class ZEMSparsePointerArray {
 public:
  static constexpr std::size_t ChunkSize = std::size_t{1} << Shift;

  std::size_t size() const { return _Size; }
  bool empty() const { return _Size == 0; }
  // The pointer at i (below size()), null when none was set.
  T* operator[](std::size_t i) const {
    T* const* chunk = _Chunks[i >> Shift].get();
    return chunk ? chunk[i & (ChunkSize - 1)] : nullptr;
  }
  // Sets the pointer at i (below size()). False, and nothing changed, when no memory is left
  // for its chunk.
  bool Set(std::size_t i, T* p) noexcept {
    std::unique_ptr<T*[]>& chunk = _Chunks[i >> Shift];
    if (!chunk) {
      if (!p) return true;
      chunk.reset(new (std::nothrow) T*[ChunkSize]());
      if (!chunk) return false;
    }
    chunk[i & (ChunkSize - 1)] = p;
    return true;
  }
  // One null position more.
  void push_back(std::nullptr_t) { resize(_Size + 1); }
  // Keeps the first n positions, or adds null ones up to n; throws std::bad_alloc, as a
  // vector does, when the chunks' directory cannot grow.
  void resize(std::size_t n) {
    if (n < _Size && (n & (ChunkSize - 1)) != 0) {
      // The kept chunk's positions beyond n must read null when the array grows again.
      if (T** chunk = _Chunks[n >> Shift].get())
        std::fill(chunk + (n & (ChunkSize - 1)), chunk + ChunkSize, nullptr);
    }
    _Chunks.resize((n + ChunkSize - 1) >> Shift);
    _Size = n;
  }
  // Empties the array and gives its memory back.
  void clear() {
    _Chunks = std::vector<std::unique_ptr<T*[]>>();
    _Size = 0;
  }
  std::size_t GetMemoryBytes() const {
    std::size_t bytes = _Chunks.capacity() * sizeof(_Chunks[0]);
    for (const auto& chunk : _Chunks)
      if (chunk) bytes += ChunkSize * sizeof(T*);
    return bytes;
  }

 private:
  std::vector<std::unique_ptr<T*[]>> _Chunks;  // null for a chunk of which nothing was set
  std::size_t _Size = 0;
};

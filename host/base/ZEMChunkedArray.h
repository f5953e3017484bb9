#pragma once
// An array that grows in chunks of ChunkSize elements instead of doubling one block: a large
// array holds at most one chunk it does not use (a doubled vector up to as much again as it
// holds), and growing never moves what it holds. The first chunk grows by doubling up to
// ChunkSize, so a small array costs what a vector costs. Elements are reached by position,
// as in a vector; there are no iterators.
#include <algorithm>
#include <cstddef>
#include <vector>

template <class T, unsigned Shift = 10>
class ZEMChunkedArray {
 public:
  static constexpr std::size_t ChunkSize = std::size_t{1} << Shift;

  std::size_t size() const { return _Size; }
  bool empty() const { return _Size == 0; }
  T& operator[](std::size_t i) { return _Chunks[i >> Shift][i & (ChunkSize - 1)]; }
  const T& operator[](std::size_t i) const { return _Chunks[i >> Shift][i & (ChunkSize - 1)]; }
  T& back() { return _Chunks.back().back(); }
  const T& back() const { return _Chunks.back().back(); }

  void push_back(const T& value) {
    if (_Chunks.empty() || _Chunks.back().size() == ChunkSize) {
      _Chunks.emplace_back();
      // A first chunk starts small; the next ones are the full size at once.
      _Chunks.back().reserve(_Chunks.size() == 1 ? std::min<std::size_t>(4, ChunkSize) : ChunkSize);
    }
    std::vector<T>& chunk = _Chunks.back();
    if (chunk.size() == chunk.capacity()) chunk.reserve(std::min(2 * chunk.size(), ChunkSize));
    chunk.push_back(value);
    ++_Size;
  }
  // Appends n elements, which may straddle chunks (read them back with Run or Copy).
  void append(const T* data, std::size_t n) {
    while (n > 0) {
      if (_Chunks.empty() || _Chunks.back().size() == ChunkSize) {
        push_back(*data++);
        --n;
        continue;
      }
      std::vector<T>& chunk = _Chunks.back();
      const std::size_t room = ChunkSize - chunk.size();
      const std::size_t take = std::min(n, room);
      if (chunk.capacity() < chunk.size() + take)
        chunk.reserve(std::min(std::max(2 * chunk.capacity(), chunk.size() + take), ChunkSize));
      chunk.insert(chunk.end(), data, data + take);
      _Size += take;
      data += take;
      n -= take;
    }
  }
  // The elements [from, from + n) in place when they lie in one chunk, else null (and null
  // for n of 0).
  const T* Run(std::size_t from, std::size_t n) const {
    if (n == 0 || ((from ^ (from + n - 1)) >> Shift) != 0) return nullptr;
    return &(*this)[from];
  }
  // Copies the elements [from, from + n) to `out`.
  void Copy(std::size_t from, std::size_t n, T* out) const {
    for (std::size_t i = 0; i < n; ++i) out[i] = (*this)[from + i];
  }
  // Keeps the first n elements, or adds value-initialised ones up to n.
  void resize(std::size_t n) {
    while (_Size < n) push_back(T());
    if (n == _Size) return;
    _Chunks.resize((n + ChunkSize - 1) >> Shift);
    if (!_Chunks.empty()) _Chunks.back().resize(n - ((_Chunks.size() - 1) << Shift));
    _Size = n;
  }
  // Empties the array and gives its memory back.
  void clear() {
    _Chunks = std::vector<std::vector<T>>();
    _Size = 0;
  }
  std::size_t GetMemoryBytes() const {
    std::size_t bytes = _Chunks.capacity() * sizeof(std::vector<T>);
    for (const std::vector<T>& chunk : _Chunks) bytes += chunk.capacity() * sizeof(T);
    return bytes;
  }

 private:
  std::vector<std::vector<T>> _Chunks;  // all full but the last
  std::size_t _Size = 0;
};

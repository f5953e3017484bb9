#pragma once
// The host's lists: ordered, 1-based. A search that finds nothing gives position 0.
// A position outside 1..Size() is a programming error and throws std::out_of_range.
#include <QVarLengthArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/base/ZEMSmallObjectPool.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMUnicodeString.h"

// The first few values live inside the list itself: most lists the host hands out (the
// values of an object, the children of a node, the graph nodes showing an object) are short
// and made once per node of a walk, so they then cost no allocation.
template <class T>
class ZEMListVal {
  // Up to 320 bytes inside: eight texts (ZEMUnicodeString) fit.
  static constexpr qsizetype kInline = std::max<qsizetype>(1, std::min<qsizetype>(8, 320 / sizeof(T)));

 public:
  ZEMListVal() = default;
  ZEMListVal(std::initializer_list<T> values) : _Items(values) { Touch(); }
  ZEMListVal(const ZEMListVal&) = default;
  ZEMListVal(ZEMListVal&&) = default;
  ZEMListVal& operator=(const ZEMListVal&) = default;
  ZEMListVal& operator=(ZEMListVal&&) = default;
  // A list of texts that hold nothing ends them without a look at each one.
  ~ZEMListVal() {
    if constexpr (kTexts)
      if (_HoldsNothing.Value) _Items.Forget();
  }

  // A list made with new (as the host hands them out, one per node of a walk) comes from the
  // small-object pool; one that holds more than its inline values keeps those on the heap.
  static void* operator new(std::size_t size) {
    void* p = ZEMSmallObjectPool::Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* p, std::size_t size) noexcept { ZEMSmallObjectPool::Free(p, size); }

  int Size() const { return static_cast<int>(_Items.size()); }
  bool IsEmpty() const { return _Items.empty(); }
  T& operator[](int position) {
    Touch();
    return _Items[Index(position)];
  }
  const T& operator[](int position) const {
    Touch();
    return _Items[Index(position)];
  }

  ZEMListVal& Append(const T& value) {
    Touch();
    _Items.append(value);
    return *this;
  }
  ZEMListVal& Append(T&& value) {
    Touch();
    _Items.append(std::move(value));
    return *this;
  }
  // Appends the `count` values from `values` on, copied in one go.
  // `values` must not be the list's own.
  ZEMListVal& Append(const T* values, int count) {
    if (count <= 0) return *this;
    Touch();
    if constexpr (kTexts) {
      _Items.reserve(_Items.size() + count);
      ZEMUnicodeString::CopyTo(values, static_cast<std::size_t>(count), _Items.data() + _Items.size());
      _Items.Grown(count);
    } else {
      _Items.append(values, count);
    }
    return *this;
  }
  // Appends `count` values, the i-th (i = 0 .. count - 1, in that order) being make(i), which
  // must not throw nor change the list. Room is made once, and each value is made straight in
  // its place: no temporary moved in, no room test per value.
  template <class Make>
  void AppendMade(int count, Make&& make) {
    if (count <= 0) return;
    Touch();
    _Items.reserve(_Items.size() + count);
    T* room = _Items.data() + _Items.size();
    for (int i = 0; i < count; ++i) new (room + i) T(make(i));
    _Items.Grown(count);
  }
  // Appends the `count` texts from `values` on, which hold no count and no made form
  // (HoldsNothing: permanent or empty texts, such as a layout's attribute names): copied as
  // their bytes in one go, and a list that held only such texts still ends without a look
  // at each one. `values` must not be the list's own.
  ZEMListVal& AppendHoldingNothing(const T* values, int count)
    requires std::is_same_v<T, ZEMUnicodeString>
  {
    if (count <= 0) return *this;
    Q_ASSERT(std::all_of(values, values + count, [](const T& value) { return value.HoldsNothing(); }));
    _Items.reserve(_Items.size() + count);
    std::memcpy(static_cast<void*>(_Items.data() + _Items.size()), static_cast<const void*>(values),
                static_cast<std::size_t>(count) * sizeof(T));
    _Items.Grown(count);
    return *this;
  }
  ZEMListVal& Append(const ZEMListVal& values) {
    if (&values == this) {
      const ZEMListVal copy(values);  // appending to itself: read from a copy as room is made
      return Append(copy);
    }
    return Append(values._Items.constData(), values.Size());
  }
  ZEMListVal& operator+=(const T& value) { return Append(value); }
  // Inserts so that the value ends up at `position`; Size() + 1 appends.
  void InsertBefore(int position, const T& value) {
    const qsizetype at = position == Size() + 1 ? _Items.size() : Index(position);
    Touch();
    T copy(value);  // `value` may be one of the list's own, moved as room is made
    _Items.insert(_Items.cbegin() + at, std::move(copy));
  }
  void RemovePosition(int position) { _Items.erase(_Items.cbegin() + Index(position)); }
  // Removes the first equal value; its position, or 0 when there is none.
  int RemoveValue(const T& value) {
    int at = Locate(value);
    if (at) RemovePosition(at);
    return at;
  }
  void RemoveAll() { _Items.clear(); }
  // Room for `count` values in all, so that appending up to that many allocates once.
  void Reserve(int count) {
    if (count > 0) _Items.reserve(count);
  }
  // First position at or after `from` holding an equal value; 0 when there is none or
  // when `from` lies beyond the end.
  int Locate(const T& value, int from = 1) const {
    if (from < 1) from = 1;
    for (int i = from; i <= Size(); ++i)
      if (_Items[i - 1] == value) return i;
    return 0;
  }
  void Swap(int a, int b) { std::swap((*this)[a], (*this)[b]); }
  // Sorts by a comparison of two values given by pointer (int (*)(T*, T*) or with const
  // pointers) that answers negative, zero or positive. Callers must not rely on the order
  // of values the comparison finds equal. A comparison that is not a consistent order
  // gives some permutation of the values, never lost or repeated ones.
  template <class Compare>
  void QuickSort(Compare compare) {
    Touch();  // the comparison may make a text's made form
    // A bottom-up merge sort of our own: the standard sorts may read outside the range when
    // the comparison contradicts itself; this one only ever takes the next value of one of
    // two runs.
    const std::size_t n = static_cast<std::size_t>(_Items.size());
    if (n < 2) return;
    std::vector<T> items(std::make_move_iterator(_Items.begin()), std::make_move_iterator(_Items.end()));
    std::vector<T> merged;
    merged.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
      merged.clear();
      for (std::size_t low = 0; low < n; low += 2 * width) {
        std::size_t a = low, mid = std::min(low + width, n), b = mid, high = std::min(low + 2 * width, n);
        while (a < mid && b < high)
          merged.push_back(std::move(compare(&items[b], &items[a]) < 0 ? items[b++] : items[a++]));
        while (a < mid) merged.push_back(std::move(items[a++]));
        while (b < high) merged.push_back(std::move(items[b++]));
      }
      items.swap(merged);
    }
    std::move(items.begin(), items.end(), _Items.begin());
  }

  friend bool operator==(const ZEMListVal& a, const ZEMListVal& b) {
    return a._Items.size() == b._Items.size() && std::equal(a._Items.begin(), a._Items.end(), b._Items.begin());
  }

  auto begin() {
    Touch();
    return _Items.begin();
  }
  auto end() {
    Touch();
    return _Items.end();
  }
  auto begin() const {
    Touch();
    return _Items.begin();
  }
  auto end() const {
    Touch();
    return _Items.end();
  }
  // A copy of the values, for code that works with standard containers.
  std::vector<T> Std() const { return std::vector<T>(_Items.begin(), _Items.end()); }

 private:
  static constexpr bool kTexts = std::is_same_v<T, ZEMUnicodeString>;
  // Of a list of texts: whether none of them may hold a count or a made form, so that its end
  // has nothing to do for them. True while texts come only through AppendHoldingNothing;
  // whatever else adds texts or hands out a text (even as const: a text makes its made form
  // on a const call) sets it false for good.
  struct HoldsNothingFlag {
    mutable bool Value = true;
  };
  struct NoFlag {};
  void Touch() const noexcept {
    if constexpr (kTexts) _HoldsNothing.Value = false;
  }
  // Inline, with the throw out of the way: every read by position goes through it.
  qsizetype Index(int position) const {
    if (static_cast<unsigned>(position) - 1u >= static_cast<unsigned>(Size())) [[unlikely]]
      OutOfRange();
    return position - 1;
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void OutOfRange() { throw std::out_of_range("host list position"); }
  // QVarLengthArray that can take values made in its room past the end (AppendMade).
  class Items : public QVarLengthArray<T, kInline> {
   public:
    using QVarLengthArray<T, kInline>::QVarLengthArray;
    // The `count` values after the end have been made in place: they belong to the array now.
    void Grown(qsizetype count) noexcept { this->s += count; }
    // The values are left to end with nothing done for them: the array's end then only frees
    // its heap room, if any.
    void Forget() noexcept { this->s = 0; }
  };
  Items _Items;
  [[no_unique_address]] std::conditional_t<kTexts, HoldsNothingFlag, NoFlag> _HoldsNothing;
};

// Lists of raw pointers: the list does not own what it points to; the caller says who does.
template <class T>
using ZEMListPtr = ZEMListVal<T*>;

using ZEMListValZEMUnicodeString = ZEMListVal<ZEMUnicodeString>;
using ZEMListValZEMString = ZEMListVal<ZEMString>;
using ZEMRawCollint = ZEMListVal<int>;
using ZEMRawCollint64 = ZEMListVal<std::int64_t>;
using ZEMRawCollPV = ZEMListVal<void*>;

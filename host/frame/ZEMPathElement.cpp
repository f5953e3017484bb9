#include "host/frame/ZEMPathElement.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "host/base/ZEMSmallObjectPool.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPathElement)

ZEMPathElement::ZEMPathElement(const std::vector<ZEMBaseUnknown*>& topToLeaf) {
  // A path too long for its room and no memory left stays empty: there is no way to fail here.
  if (topToLeaf.size() > kInside && !Reserve(static_cast<std::uint32_t>(topToLeaf.size()))) return;
  for (ZEMBaseUnknown* object : topToLeaf)
    if (object) {
      object->AddRef();
      _pElements[_Size++] = object;
    }
}

ZEMPathElement::~ZEMPathElement() {
  // Read once: a release may end an object, which the compiler cannot tell from this path.
  ZEMBaseUnknown** const objects = _pElements;
#pragma GCC unroll 4
  for (ZEMBaseUnknown **at = objects, **end = objects + _Size; at != end; ++at) (*at)->Release();
  if (objects != _Inside) std::free(objects);
}

void* ZEMPathElement::operator new(std::size_t size) noexcept { return ZEMBaseUnknown::operator new(size); }

// A path's end gives its room straight back to the pool, its size known here.
void ZEMPathElement::operator delete(void* p, std::size_t size) noexcept { ZEMSmallObjectPool::Free(p, size); }

bool ZEMPathElement::Reserve(std::uint32_t count) {
  if (count <= _Capacity) return true;
  const std::uint32_t capacity = count < 2 * _Capacity ? 2 * _Capacity : count;
  auto* room = static_cast<ZEMBaseUnknown**>(std::malloc(capacity * sizeof(ZEMBaseUnknown*)));
  if (!room) return false;
  if (_Size) std::memcpy(room, _pElements, _Size * sizeof(ZEMBaseUnknown*));
  if (_pElements != _Inside) std::free(_pElements);
  _pElements = room;
  _Capacity = capacity;
  return true;
}

int ZEMPathElement::Locate(const ZEMBaseUnknown* object) const {
  for (std::uint32_t i = 0; i < _Size; ++i)
    if (_pElements[i] == object) return static_cast<int>(i);
  return -1;
}

HRESULT ZEMPathElement::InsertAt(std::size_t at, ZEMBaseUnknown* object) {
  if (!object) return E_INVALIDARG;
  const std::uint32_t index = static_cast<std::uint32_t>(at);
  if (index < _Size && _pElements[index] == object) return S_FALSE;
  if (index > 0 && _pElements[index - 1] == object) return S_FALSE;
  if (!Reserve(_Size + 1)) return E_OUTOFMEMORY;
  if (index < _Size)
    std::memmove(_pElements + index + 1, _pElements + index, (_Size - index) * sizeof(ZEMBaseUnknown*));
  _pElements[index] = object;
  ++_Size;
  object->AddRef();
  // Keep the cursor on the element it pointed at.
  if (_Cursor >= 0 && static_cast<std::uint32_t>(_Cursor) >= index) ++_Cursor;
  return S_OK;
}

HRESULT ZEMPathElement::AddFatherElement(ZEMBaseUnknown* object, ZEMBaseUnknown* reference) {
  if (!object) return E_INVALIDARG;
  if (!reference) return InsertAt(0, object);
  int at = Locate(reference);
  if (at < 0) return E_FAIL;
  return InsertAt(static_cast<std::size_t>(at), object);
}

HRESULT ZEMPathElement::AddChildElementElsewhere(ZEMBaseUnknown* object, ZEMBaseUnknown* reference) {
  if (!object) return E_INVALIDARG;
  if (!reference) return InsertAt(_Size, object);  // the same leaf, or a full room
  int at = Locate(reference);
  if (at < 0) return E_FAIL;
  return InsertAt(static_cast<std::size_t>(at) + 1, object);
}

ZEMVar<ZEMPathElement> ZEMPathElement::Clone() const {
  // Not value-initialised: every member has its own initialiser, so nothing is cleared twice.
  auto copy = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement);
  if (!copy) return copy;
  const std::uint32_t size = _Size;
  if (size < kInside) [[likely]] {
    // Room for one more inside (a clone is usually made to take a child below its leaf): the
    // whole inside room is copied as one block of fixed size, what lies past the size with it
    // (_pElements has room for kInside in any case), so that no copy waits on the size.
    std::memcpy(copy->_Inside, _pElements, sizeof(_Inside));
  } else {
    if (!copy->Reserve(size + 1)) return nullptr;
    std::memcpy(copy->_pElements, _pElements, size * sizeof(ZEMBaseUnknown*));
  }
  ZEMBaseUnknown* const* objects = copy->_pElements;
#pragma GCC unroll 4
  for (std::uint32_t i = 0; i < size; ++i) objects[i]->AddRef();
  copy->_Size = size;
  return copy;
}

bool ZEMPathElement::IsEqual(const ZEMPathElement* other) const {
  if (!other) return false;
  if (other == this) return true;
  if (other->_Size != _Size) return false;
  for (std::uint32_t i = 0; i < _Size; ++i)
    if (_pElements[i] != other->_pElements[i]) return false;
  return true;
}

std::size_t ZEMPathElement::Hash() const {
  std::size_t h = 1469598103934665603ull;
  for (std::uint32_t i = 0; i < _Size; ++i) {
    h ^= std::hash<const void*>()(_pElements[i]);
    h *= 1099511628211ull;
  }
  return h;
}

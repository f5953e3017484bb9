/*
 * Keeps objects in the order they were added, with an index from hash to position beside them.
 * Paths match by content, other objects by identity. Look-ups take the candidates under a hash
 * from the index and confirm each against the stored element, so both containers must change
 * together.
 */
#include "host/frame/ZEMSO.h"

#include <functional>

#include "host/frame/ZEMPathElement.h"

ZEM_IMPLEMENT_INTERFACE(ZEMSO)

ZEMBaseUnknown* ZEMSO::operator[](int position) const {
  if (position < 0 || position >= GetSize()) return nullptr;
  return _Elements[static_cast<std::size_t>(position)].get();
}

ZEMPathElement* ZEMSO::GetPathElement(int position) const {
  return dynamic_cast<ZEMPathElement*>((*this)[position]);
}

std::size_t ZEMSO::HashOf(ZEMBaseUnknown* object, ZEMPathElement** path) {
  *path = dynamic_cast<ZEMPathElement*>(object);
  return *path ? (*path)->Hash() : std::hash<const void*>()(object);
}

bool ZEMSO::Same(ZEMBaseUnknown* a, ZEMPathElement* aPath, ZEMBaseUnknown* b) {
  if (a == b) return true;
  return aPath && aPath->IsEqual(dynamic_cast<ZEMPathElement*>(b));
}

int ZEMSO::Locate(ZEMBaseUnknown* object) const {
  if (!object) return -1;
  ZEMPathElement* path = nullptr;
  std::size_t h = HashOf(object, &path);
  int found = -1;
  auto range = _Index.equal_range(h);
  // Entries under one hash come in no promised order, and a nonzero flag lets duplicates in, so
  // the lowest position is kept: equal objects at 0 and 3 give 0.
  for (auto it = range.first; it != range.second; ++it)
    if (Same(object, path, _Elements[static_cast<std::size_t>(it->second)].get()))
      if (found < 0 || it->second < found) found = it->second;
  return found;
}

HRESULT ZEMSO::AddElement(ZEMBaseUnknown* object, int flag) {
  if (!object) return E_INVALIDARG;
  ZEMPathElement* path = nullptr;
  std::size_t h = HashOf(object, &path);
  if (flag == 0) {
    auto range = _Index.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
      if (Same(object, path, _Elements[static_cast<std::size_t>(it->second)].get())) return S_FALSE;
  }
  // The size before the append is the new element's position, so the index entry goes first.
  _Index.emplace(h, GetSize());
  _Elements.emplace_back(object);
  return S_OK;
}

void ZEMSO::Empty() {
  _Index.clear();
  _Elements.clear();
}

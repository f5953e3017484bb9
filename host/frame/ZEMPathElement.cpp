#include "host/frame/ZEMPathElement.h"

#include <functional>

ZEM_IMPLEMENT_INTERFACE(ZEMPathElement)

ZEMPathElement::ZEMPathElement(const std::vector<ZEMBaseUnknown*>& topToLeaf) {
  _Elements.reserve(static_cast<qsizetype>(topToLeaf.size()));
  for (ZEMBaseUnknown* object : topToLeaf)
    if (object) {
      object->AddRef();
      _Elements.append(object);
    }
}

ZEMPathElement::~ZEMPathElement() {
  for (ZEMBaseUnknown* object : _Elements) object->Release();
}

int ZEMPathElement::Locate(const ZEMBaseUnknown* object) const {
  for (qsizetype i = 0; i < _Elements.size(); ++i)
    if (_Elements[i] == object) return static_cast<int>(i);
  return -1;
}

HRESULT ZEMPathElement::InsertAt(std::size_t at, ZEMBaseUnknown* object) {
  if (!object) return E_INVALIDARG;
  const qsizetype index = static_cast<qsizetype>(at);
  if (index < _Elements.size() && _Elements[index] == object) return S_FALSE;
  if (index > 0 && _Elements[index - 1] == object) return S_FALSE;
  if (index == _Elements.size()) _Elements.append(object);  // a new leaf, the usual case
  else _Elements.insert(_Elements.cbegin() + index, object);
  object->AddRef();
  // Keep the cursor on the element it pointed at.
  if (_Cursor >= 0 && _Cursor >= index) ++_Cursor;
  return S_OK;
}

HRESULT ZEMPathElement::AddFatherElement(ZEMBaseUnknown* object, ZEMBaseUnknown* reference) {
  if (!object) return E_INVALIDARG;
  if (!reference) return InsertAt(0, object);
  int at = Locate(reference);
  if (at < 0) return E_FAIL;
  return InsertAt(static_cast<std::size_t>(at), object);
}

HRESULT ZEMPathElement::AddChildElement(ZEMBaseUnknown* object, ZEMBaseUnknown* reference) {
  if (!object) return E_INVALIDARG;
  if (!reference) {
    // A new leaf, as a walk adds one to each clone: only the element above can be the same.
    if (!_Elements.isEmpty() && _Elements.back() == object) return S_FALSE;
    _Elements.append(object);
    object->AddRef();
    return S_OK;  // the cursor stays: it points above the new leaf or past the top
  }
  int at = Locate(reference);
  if (at < 0) return E_FAIL;
  return InsertAt(static_cast<std::size_t>(at) + 1, object);
}

ZEMVar<ZEMPathElement> ZEMPathElement::Clone() const {
  // Not value-initialised: every member has its own initialiser, so nothing is cleared twice.
  auto copy = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement);
  if (!copy) return copy;
  // Room for one more: a clone is usually made to take a child below its leaf.
  copy->_Elements.reserve(_Elements.size() + 1);
  copy->_Elements.append(_Elements.constData(), _Elements.size());
  for (ZEMBaseUnknown* object : copy->_Elements) object->AddRef();
  return copy;
}

bool ZEMPathElement::IsEqual(const ZEMPathElement* other) const {
  if (!other) return false;
  if (other == this) return true;
  if (other->_Elements.size() != _Elements.size()) return false;
  for (qsizetype i = 0; i < _Elements.size(); ++i)
    if (_Elements[i] != other->_Elements[i]) return false;
  return true;
}

std::size_t ZEMPathElement::Hash() const {
  std::size_t h = 1469598103934665603ull;
  for (const auto& e : _Elements) {
    h ^= std::hash<const void*>()(e);
    h *= 1099511628211ull;
  }
  return h;
}

#include "host/frame/ZEMNavigGraphNode.h"

#include <new>
#include <utility>

#include "host/base/ZEMSmallObjectPool.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMInterfaceTable.h"
#include "host/frame/ZEMNavigController.h"

ZEM_IMPLEMENT_INTERFACE(ZEMIGraphNode)
ZEM_IMPLEMENT_INTERFACE(ZEMNavigGraphNode)

ZEMNavigGraphNode::ZEMNavigGraphNode(ZEMNavigController* controller, ZEMNavigGraphNode* father,
                                     ZEMBaseUnknown* node)
    : _pController(controller), _pFather(father), _pNode(node) {}

HRESULT ZEMNavigGraphNode::QueryInterface(const IID& iid, void** ppv) {
  HRESULT rc = E_NOINTERFACE;
  if (ZEMInterfaceTable<ZEMNavigGraphNode, ZEMIGraphNode, ZEMNavigGraphNode, ZEMBaseUnknown, ZEMINavigateObject>::Find(
          this, iid, ppv, rc))
    return rc;
  return ZEMBaseUnknown::QueryInterface(iid, ppv);
}

ZEMIGraphNode* ZEMNavigGraphNode::GetChildGraphNode(int position) {
  if (position < 1 || position > GetChildCount()) return nullptr;
  return _Children[static_cast<std::size_t>(position - 1)].get();
}

ZEMNavigGraphNode::ChildList::ChildList(ChildList&& other) noexcept
    : _pItems(std::exchange(other._pItems, nullptr)),
      _Size(std::exchange(other._Size, 0)),
      _Capacity(std::exchange(other._Capacity, 0)) {}

ZEMNavigGraphNode::ChildList& ZEMNavigGraphNode::ChildList::operator=(ChildList&& other) noexcept {
  if (this != &other) {
    clear();
    _pItems = std::exchange(other._pItems, nullptr);
    _Size = std::exchange(other._Size, 0);
    _Capacity = std::exchange(other._Capacity, 0);
  }
  return *this;
}

void ZEMNavigGraphNode::ChildList::reserve(std::size_t n) {
  if (n <= _Capacity) return;
  if (n > UINT32_MAX) throw std::bad_alloc();
  auto* items = static_cast<Child*>(ZEMSmallObjectPool::Allocate(n * sizeof(Child)));
  if (!items) throw std::bad_alloc();
  // A counted pointer moved from is null: the old block needs no destruction after.
  for (std::uint32_t i = 0; i < _Size; ++i) new (items + i) Child(std::move(_pItems[i]));
  if (_pItems) ZEMSmallObjectPool::Free(_pItems, _Capacity * sizeof(Child));
  _pItems = items;
  _Capacity = static_cast<std::uint32_t>(n);
}

void ZEMNavigGraphNode::ChildList::push_back(const Child& child) {
  if (_Size == _Capacity) reserve(_Capacity ? 2 * static_cast<std::size_t>(_Capacity) : 4);
  new (_pItems + _Size) Child(child);
  ++_Size;
}

void ZEMNavigGraphNode::ChildList::clear() {
  // Taken out first: releasing a child may reach this list again.
  Child* items = std::exchange(_pItems, nullptr);
  const std::uint32_t size = std::exchange(_Size, 0), capacity = std::exchange(_Capacity, 0);
  for (std::uint32_t i = 0; i < size; ++i) items[i].~Child();
  if (items) ZEMSmallObjectPool::Free(items, capacity * sizeof(Child));
}

int ZEMNavigGraphNode::GetPosition() {
  if (!_pFather) return 0;
  const auto& siblings = _pFather->_Children;
  const auto at = static_cast<std::size_t>(_Position - 1);
  if (_Position > 0 && at < siblings.size() && siblings[at].get() == this) return _Position;
  // Numbers all the siblings in one pass, so that asking each of them then costs one check.
  // A node the father dropped is not among them and keeps its last place.
  for (std::size_t i = 0; i < siblings.size(); ++i)
    siblings[i]->_Position = static_cast<int>(i + 1);
  return _Position;
}

HRESULT ZEMNavigGraphNode::Expand() {
  if (_Expanded) return S_FALSE;
  if (!_ChildrenListed && _pController) _pController->ListChildren(this);
  _Expanded = true;
  if (_pController) _pController->OnExpandChanged(this);
  return S_OK;
}

HRESULT ZEMNavigGraphNode::Collapse() {
  if (!_Expanded) return S_FALSE;
  _Expanded = false;  // the children stay listed: expanding again is free
  if (_pController) _pController->OnExpandChanged(this);
  return S_OK;
}

HRESULT ZEMNavigGraphNode::MarkNodeStep1(int on) {
  if (on) {
    _MarkArmed = true;
    return S_OK;
  }
  _MarkArmed = false;
  if (_Marked) {
    _Marked = false;
    if (_pController) _pController->OnMarkRemoved(this);
  }
  return S_OK;
}

HRESULT ZEMNavigGraphNode::MarkNodeStep2(int color) {
  _MarkColor = color;
  return S_OK;
}

HRESULT ZEMNavigGraphNode::MarkNodeStep3(int on) {
  if (!on) return S_FALSE;
  if (!_MarkArmed) return E_UNEXPECTED;
  _MarkArmed = false;
  _Marked = true;
  ++_MarkCount;
  if (_pController) _pController->OnMarkShown(this);
  return S_OK;
}

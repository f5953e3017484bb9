#include "host/frame/ZEMNavigGraphNode.h"

#include <new>
#include <unordered_map>
#include <utility>

#include "host/base/ZEMSmallObjectPool.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMInterfaceTable.h"
#include "host/frame/ZEMNavigController.h"

ZEM_IMPLEMENT_INTERFACE(ZEMIGraphNode)
ZEM_IMPLEMENT_INTERFACE(ZEMNavigGraphNode)

ZEMNavigGraphNode::ZEMNavigGraphNode(ZEMNavigController* controller, ZEMNavigGraphNode* father,
                                     ZEMBaseUnknown* node)
    : _pFather(father),
      _pNode(node),
      _IsRoot(father == nullptr),
      _InTree(controller != nullptr),
      _ChildrenListed(false),
      _Expanded(false),
      _MarkArmed(false),
      _Marked(false),
      _HasRare(false) {
  if (_IsRoot) _pRootController = controller;
}

ZEMNavigController* ZEMNavigGraphNode::Controller() const {
  if (!_InTree) return nullptr;
  const ZEMNavigGraphNode* g = this;
  while (!g->_IsRoot) g = g->_pFather;  // the fathers of a node in the tree are in it too
  return g->_pRootController;
}

namespace {
// The graph nodes' rare records, by node; a node's record goes with the node.
std::unordered_map<const ZEMNavigGraphNode*, ZEMNavigGraphNode::Rare>& RareRecords() {
  static std::unordered_map<const ZEMNavigGraphNode*, ZEMNavigGraphNode::Rare> records;
  return records;
}
}  // namespace

ZEMNavigGraphNode::~ZEMNavigGraphNode() {
  if (_HasRare) RareRecords().erase(this);
}

const ZEMNavigGraphNode::Rare* ZEMNavigGraphNode::FindRare() const {
  if (!_HasRare) return nullptr;
  auto it = RareRecords().find(this);
  return it == RareRecords().end() ? nullptr : &it->second;
}

ZEMNavigGraphNode::Rare* ZEMNavigGraphNode::MakeRare() {
  try {
    Rare* rare = &RareRecords()[this];
    _HasRare = true;
    return rare;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ZEMNavigGraphNode::TrimRare() {
  const Rare* rare = FindRare();
  if (rare && !rare->NextShown && rare->MarkColor == 0 && rare->MarkCount == 0) {
    RareRecords().erase(this);
    _HasRare = false;
  }
}

void ZEMNavigGraphNode::SetNextShown(ZEMNavigGraphNode* next) {
  if (!next && !_HasRare) return;
  // Without memory for the record the other graph node is not found from this one, as a
  // node whose making failed is not.
  if (Rare* rare = MakeRare()) rare->NextShown = next;
  TrimRare();
}

int ZEMNavigGraphNode::GetMarkColor() {
  const Rare* rare = FindRare();
  return rare ? rare->MarkColor : 0;
}

int ZEMNavigGraphNode::GetMarkCount() {
  const Rare* rare = FindRare();
  return rare ? rare->MarkCount : 0;
}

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
  if (_IsRoot) return 0;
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
  ZEMNavigController* controller = Controller();
  if (!_ChildrenListed && controller) controller->ListChildren(this);
  _Expanded = true;
  if (controller) controller->OnExpandChanged(this);
  return S_OK;
}

HRESULT ZEMNavigGraphNode::Collapse() {
  if (!_Expanded) return S_FALSE;
  _Expanded = false;  // the children stay listed: expanding again is free
  if (ZEMNavigController* controller = Controller()) controller->OnExpandChanged(this);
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
    if (ZEMNavigController* controller = Controller()) controller->OnMarkRemoved(this);
  }
  return S_OK;
}

HRESULT ZEMNavigGraphNode::MarkNodeStep2(int color) {
  if (color == 0 && !_HasRare) return S_OK;
  Rare* rare = MakeRare();
  if (!rare) return E_OUTOFMEMORY;
  rare->MarkColor = color;
  TrimRare();
  return S_OK;
}

HRESULT ZEMNavigGraphNode::MarkNodeStep3(int on) {
  if (!on) return S_FALSE;
  if (!_MarkArmed) return E_UNEXPECTED;
  Rare* rare = MakeRare();
  if (!rare) return E_OUTOFMEMORY;
  _MarkArmed = false;
  _Marked = true;
  ++rare->MarkCount;
  if (ZEMNavigController* controller = Controller()) controller->OnMarkShown(this);
  return S_OK;
}

// Every shown node of a tree is one: keep it in the pool's 64-byte class.
static_assert(sizeof(ZEMNavigGraphNode) <= 64, "a graph node outgrew its pool class");

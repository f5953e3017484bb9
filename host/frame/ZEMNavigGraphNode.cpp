#include "host/frame/ZEMNavigGraphNode.h"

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

/*
 * Edits an ordered set of selected objects and tells listeners about it. The set is edited before
 * Changed is called, so a listener that reads the selection sees the final content. Callers count
 * positions from 1, the set from 0.
 */
#include "host/frame/ZEMCSO.h"

#include "host/frame/ZEMPathElement.h"

ZEM_IMPLEMENT_INTERFACE(ZEMCSO)

ZEMCSO::ZEMCSO()
    : ZEMCommand("CSO"),
      _pElements(ZEMVar<ZEMSO>::Adopt(new ZEMSO(0))),
      _pChanged(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMCSOChanged"))) {}

ZEMBaseUnknown* ZEMCSO::GetElement(int position) const { return (*_pElements)[position - 1]; }

void ZEMCSO::Changed() {
  // Counted before sending, so a listener already reads the new number.
  ++_ChangeCount;
  if (_pChanged) SendNotification(_pChanged);
}

void ZEMCSO::Empty(int notify) {
  if (_pElements->GetSize() == 0) return;
  _pElements->Empty();
  if (notify) Changed();
}

HRESULT ZEMCSO::AddElement(ZEMBaseUnknown* object, int notify) {
  HRESULT rc = _pElements->AddElement(object, 0);
  if (rc == S_OK && notify) Changed();
  return rc;
}

HRESULT ZEMCSO::AddSO(ZEMSO* set, int mode) {
  if (!set || (mode != 0 && mode != 1)) return E_INVALIDARG;
  bool changed = false;
  if (mode == 1) {
    // Build the new content aside so that an unchanged selection stays silent.
    auto next = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    if (!next) return E_OUTOFMEMORY;
    for (int i = 0; i < set->GetSize(); ++i) next->AddElement((*set)[i], 0);
    changed = next->GetSize() != _pElements->GetSize();
    // Elements match when they are the same object or equal paths at the same position. Going from
    // A, B to B, A counts as a change: the sizes agree, but B is located at 1, not 0.
    for (int i = 0; !changed && i < next->GetSize(); ++i) {
      ZEMBaseUnknown* mine = (*_pElements)[i];
      ZEMPathElement* path = next->GetPathElement(i);
      changed = !(mine == (*next)[i] || (path && _pElements->Locate(path) == i));
    }
    _pElements = next;
  } else {
    for (int i = 0; i < set->GetSize(); ++i)
      if (_pElements->AddElement((*set)[i], 0) == S_OK) changed = true;
  }
  if (changed) Changed();
  return S_OK;
}

ZEMVar<ZEMSO> ZEMCSO::CopyToSO() const {
  auto copy = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  if (copy)
    for (int i = 0; i < _pElements->GetSize(); ++i) copy->AddElement((*_pElements)[i], 1);
  return copy;
}

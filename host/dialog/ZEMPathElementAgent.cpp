/*
 * Turns a pick into the agent's value: a picked path is kept when its leaf offers an accepted
 * interface, and keeping at least one marks the agent as valued. Accepted interfaces are held as
 * identifiers, or as names looked up again at each test. Re-arming drops the stored paths before
 * the base class's own re-arming runs.
 */
#include "host/dialog/ZEMPathElementAgent.h"

#include <algorithm>

#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPathElementAgent)

ZEMPathElementAgent::ZEMPathElementAgent(const char* name, const char* elementType, int behaviour,
                                         int mode)
    : ZEMDialogAgent(name, behaviour, mode) {
  if (elementType && *elementType) AddElementType(elementType);
}

ZEMPathElementAgent::~ZEMPathElementAgent() = default;

void ZEMPathElementAgent::AddElementType(const IID& iid) {
  // Identifiers are stored and compared by address, so the one passed in must outlive the agent.
  if (std::find(_Types.begin(), _Types.end(), &iid) == _Types.end()) _Types.push_back(&iid);
}

void ZEMPathElementAgent::AddElementType(const char* interfaceName) {
  if (!interfaceName || !*interfaceName) return;
  if (const IID* iid = ZEMFindInterface(interfaceName))
    AddElementType(*iid);
  else
    _TypeNames.emplace_back(interfaceName);
}

bool ZEMPathElementAgent::IsAcceptable(ZEMBaseUnknown* object) const {
  if (!object) return false;
  auto offers = [object](const IID* iid) {
    void* p = nullptr;
    if (FAILED(object->QueryInterface(*iid, &p)) || !p) return false;
    object->Release();  // the reference QueryInterface gave
    return true;
  };
  for (const IID* iid : _Types)
    if (offers(iid)) return true;
  // A name found here is not moved to _Types, so the lookup is repeated for each object tested.
  for (const std::string& name : _TypeNames)
    if (const IID* iid = ZEMFindInterface(name.c_str()); iid && offers(iid)) return true;
  return false;
}

ZEMBaseUnknown* ZEMPathElementAgent::GetElementValue() const {
  if (!_pValues || _pValues->GetSize() != 1) return nullptr;
  ZEMPathElement* path = _pValues->GetPathElement(0);
  return path ? path->GetLeaf() : nullptr;
}

void ZEMPathElementAgent::InitializeAcquisition() {
  _pValues = nullptr;
  ZEMDialogAgent::InitializeAcquisition();
}

const char* ZEMPathElementAgent::GetResourceFilename(int index) const {
  return index <= 0 ? "ZEMPathElementAgent" : ZEMDialogAgent::GetResourceFilename(index - 1);
}

HRESULT ZEMPathElementAgent::OfferPick(ZEMSO* paths) {
  if (!paths || IsOutputSet() || (GetBehaviour() & OnlyByProgram)) return S_FALSE;
  auto taken = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  if (!taken) return E_OUTOFMEMORY;
  for (int i = 0; i < paths->GetSize(); ++i) {
    ZEMVar<ZEMPathElement> path = paths->GetPathElement(i);
    if (!path) {
      ZEMBaseUnknown* bare = (*paths)[i];
      path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({bare}));
    }
    if (!path || !IsAcceptable(path->GetLeaf())) continue;
    taken->AddElement(path, 0);
    // Without MultiAcquisition the first acceptable path ends the search; with it, the pick's
    // order is kept.
    if (!(GetBehaviour() & MultiAcquisition)) break;
  }
  if (taken->GetSize() == 0) return S_FALSE;
  // The paths are stored before the agent is marked valued, because the valuation can run an
  // action that reads them through GetListOfValues.
  _pValues = taken;
  return SetValued(nullptr);
}

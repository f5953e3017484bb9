#pragma once
// An agent valued by a pick of tree nodes: the user picks one or several nodes of the current
// window's tree, or the command starts with a current selection and the agent is a client of
// it (ZEMStateCommand::AddCSOClient). It takes the picked paths whose leaf offers one of its
// element types (an interface, named at construction or added by identifier) and ignores the
// others; a pick with none of them leaves it armed.
#include <string>
#include <vector>

#include "host/dialog/ZEMDialogAgent.h"
#include "host/om/ZEMInterfaceId.h"

class ZEMPathElement;

class ZEMPathElementAgent : public ZEMDialogAgent {
  ZEM_DECLARE_INTERFACE(ZEMPathElementAgent)
 public:
  // `elementType` names an accepted interface by its class name (null: none yet).
  ZEMPathElementAgent(const char* name, const char* elementType = nullptr, int behaviour = 0,
                      int mode = 0);

  void AddElementType(const IID& iid);
  void AddElementType(const char* interfaceName);
  // True when `object` offers one of the element types.
  bool IsAcceptable(ZEMBaseUnknown* object) const;

  // The leaf of the picked path when a single object was picked, else null; borrowed.
  ZEMBaseUnknown* GetElementValue() const;
  // The picked paths (ZEMPathElement, positions from 0), borrowed; null while armed.
  ZEMSO* GetListOfValues() const { return _pValues.get(); }

  void InitializeAcquisition() override;
  const char* GetResourceFilename(int index) const override;
  // Takes the paths of the pick whose leaf is acceptable (all of them with MultiAcquisition,
  // else the first); a bare object in the pick counts as a path of one. S_FALSE when it is
  // valued already, takes no pick (OnlyByProgram) or finds nothing to take.
  HRESULT OfferPick(ZEMSO* paths) override;

 protected:
  ~ZEMPathElementAgent() override;

 private:
  std::vector<const IID*> _Types;       // identifiers added or resolved
  std::vector<std::string> _TypeNames;  // names not resolved yet (their library may load later)
  ZEMVar<ZEMSO> _pValues;               // counted, null while armed
};

#pragma once
// The current selection of an editor: an ordered set of objects (the paths the user or a
// command selected) that the front-end highlights. An object is held once (paths compared as
// paths). After every change the selection sends its change notification
// (GetChangeNotification), nested in the call; a call that changes nothing sends nothing.
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMSO.h"

class ZEMCSO : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMCSO)
 public:
  ZEMCSO();

  int GetSize() const { return _pElements->GetSize(); }
  // The element at `position`, counted from 1, borrowed; null outside 1..GetSize().
  ZEMBaseUnknown* GetElement(int position) const;
  bool IsSelected(ZEMBaseUnknown* object) const { return _pElements->Contains(object); }

  // Removes every element; notifies when `notify` is not 0 and something was removed.
  void Empty(int notify = 1);
  // Adds `object` at the end unless it is selected already (S_FALSE); notifies when `notify`
  // is not 0 and the object was added.
  HRESULT AddElement(ZEMBaseUnknown* object, int notify = 1);
  // Mode 1: the selection afterwards holds exactly the objects of `set`, in its order.
  // Mode 0: the objects of `set` not selected yet are added after the others.
  // One notification for the whole change. E_INVALIDARG for a null set or another mode.
  HRESULT AddSO(ZEMSO* set, int mode = 1);
  // A new set holding the selected objects in order, one reference for the caller.
  ZEMVar<ZEMSO> CopyToSO() const;

  // The notification sent after each change: listen to it with AddAnalyseNotificationCB.
  ZEMNotification* GetChangeNotification() const { return _pChanged; }
  // Number of change notifications sent so far (front-ends and tests read it).
  int GetChangeCount() const { return _ChangeCount; }

 protected:
  ~ZEMCSO() override = default;

 private:
  void Changed();

  ZEMVar<ZEMSO> _pElements;           // counted
  ZEMVar<ZEMNotification> _pChanged;  // counted
  int _ChangeCount = 0;
};

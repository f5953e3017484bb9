#pragma once
// The navigation tree view of a window: what a front-end renders. It owns the tree's
// controller (the model), reports the tree's changes to its observers, keeps what the tree
// was last centred on (ZEMQazCenterGraph) and relays the changes of the selection it
// highlights (WatchSelection).
#include <vector>

#include "host/dialog/ZEMCommand.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMCSO;
class ZEMIGraphNode;
class ZEMNavigController;
class ZEMNavigTreeObserver;
class ZEMSO;

class ZEMNavigBox : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMNavigBox)
 public:
  // A view with its controller, or without one (a view that shows no tree model yet).
  explicit ZEMNavigBox(bool withController = true, const char* name = "NavigBox");

  ZEMNavigController* GetController() const { return _pController.get(); }  // borrowed, or null

  // The observers are borrowed; adding one twice adds it once.
  void AddObserver(ZEMNavigTreeObserver* observer);
  void RemoveObserver(ZEMNavigTreeObserver* observer);

  // Relays the change notifications of `cso` (null: none) as OnSelectionChanged.
  void WatchSelection(ZEMCSO* cso);
  ZEMCSO* GetWatchedSelection() const;  // borrowed, or null

  // Records a centring: the graph nodes brought into view (may be empty, e.g. for a view
  // without controller) and the objects centred on; tells the observers.
  void SetCentering(std::vector<ZEMIGraphNode*> nodes, ZEMSO* objects);
  // A new list that the caller deletes of the graph nodes last centred on (empty before).
  ZEMListValZEMBaseUnknown_var* GetCenteredNodes() const;
  // The objects last centred on (borrowed, or null before) and how many centrings were made.
  ZEMSO* GetCenteredObjects() const { return _pCenteredObjects.get(); }
  int GetCenterCount() const { return _CenterCount; }

  // Raised by the controller and the services of the tree; observers hear them nested.
  void NotifyRootChanged();
  void NotifyExpanded(ZEMIGraphNode* node, bool expanded);
  void NotifyChildrenChanged(ZEMIGraphNode* node);
  void NotifyMarkChanged(ZEMIGraphNode* node);

 protected:
  ~ZEMNavigBox() override;

 private:
  template <class F>
  void ForEachObserver(F f);
  void OnSelectionChangedCB(ZEMCommand* sender, ZEMNotification* n, ZEMCommandClientData data);

  ZEMVar<ZEMNavigController> _pController;        // counted
  std::vector<ZEMNavigTreeObserver*> _Observers;  // borrowed
  ZEMBaseUnknown_WR _WatchedSelection;            // weak
  ZEMCallback _SelectionCallback = 0;
  ZEMListValZEMBaseUnknown_var _CenteredNodes;  // counted graph nodes
  ZEMVar<ZEMSO> _pCenteredObjects;              // counted
  int _CenterCount = 0;
};

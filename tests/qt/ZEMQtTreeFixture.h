#pragma once
// A host context whose current window shows a small bike structure in a ZEMQtTreeView:
//   Bike / Frame (Tube, Fork), Wheel (Rim, Spoke), Seat
#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/qt/ZEMQtTreeModel.h"
#include "host/qt/ZEMQtTreeView.h"
#include "tests/qt/ZEMQtTestNode.h"
#include "tests/support/ZEMTestFixture.h"

class ZEMQtTreeFixture : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pContext = std::make_unique<ZEMScopedHostContext>();
    _pBike = ZEMVar<ZEMQtTestNode>::Adopt(new ZEMQtTestNode("Bike"));
    ZEMQtTestNode* frame = _pBike->Add("Frame");
    frame->Add("Tube");
    frame->Add("Fork");
    ZEMQtTestNode* wheel = _pBike->Add("Wheel");
    wheel->Add("Rim");
    wheel->Add("Spoke");
    _pBike->Add("Seat");
    Controller()->SetRoot(_pBike);
    _pView = std::make_unique<ZEMQtTreeView>();
    _pView->setNavigBox((*_pContext)->GetNavigBox());
    _pView->resize(300, 400);
    _pView->show();
  }
  void TearDown() override {
    _pView.reset();
    _pContext.reset();
    _pBike = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZEMLeakCheckedTest::TearDown();
  }

  ZEMNavigController* Controller() const { return (*_pContext)->GetNavigController(); }
  ZEMNavigBox* Box() const { return (*_pContext)->GetNavigBox(); }
  ZEMCSO* CSO() const { return (*_pContext)->GetCSO(); }
  ZEMQtTreeModel* Model() const { return _pView->treeModel(); }
  ZEMIGraphNode* Root() const { return Controller()->GetRootGraphNode(); }
  // The graph node reached from the root through child positions (1-based), listing on
  // the way by expanding.
  ZEMIGraphNode* Node(std::initializer_list<int> positions) const {
    ZEMIGraphNode* g = Root();
    for (int p : positions) {
      g->Expand();
      g = g->GetChildGraphNode(p);
    }
    return g;
  }
  // Selects the paths of these graph nodes as the host's current selection.
  void SelectInHost(std::initializer_list<ZEMIGraphNode*> nodes) {
    auto set = ZEMVar<ZEMSO>::Adopt(new ZEMSO());
    for (ZEMIGraphNode* g : nodes) set->AddElement(Controller()->GetPathOfGraphNode(g));
    CSO()->AddSO(set, 1);
  }

  std::unique_ptr<ZEMScopedHostContext> _pContext;
  ZEMVar<ZEMQtTestNode> _pBike;  // counted
  std::unique_ptr<ZEMQtTreeView> _pView;
};

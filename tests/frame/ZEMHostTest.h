#pragma once
// Fixture of tests that need a host: a fresh host context, current for the test, shut down
// before the leak check.
#include <memory>
#include <vector>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "tests/support/ZEMTestFixture.h"

class ZEMHostTest : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pHost = std::make_unique<ZEMScopedHostContext>();
  }
  void TearDown() override {
    _pHost.reset();
    ZEMLeakCheckedTest::TearDown();
  }

  ZEMHostContext& Host() { return **_pHost; }
  ZEMNavigController* Tree() { return Host().GetNavigController(); }
  ZEMCSO* CSO() { return Host().GetCSO(); }

  // The first graph node that shows `node` in the current tree, borrowed; null when none.
  ZEMIGraphNode* Shown(ZEMBaseUnknown* node) {
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(node));
    if (!list || list->IsEmpty()) return nullptr;
    return dynamic_cast<ZEMIGraphNode*>((*list)[1].get());  // the tree keeps it alive
  }
  void Expand(ZEMBaseUnknown* node) {
    ZEMIGraphNode* g = Shown(node);
    ASSERT_NE(g, nullptr);
    g->Expand();
  }

  std::unique_ptr<ZEMScopedHostContext> _pHost;
};

/*
 * Checks which nodes a path element agent accepts from a pick, and how long it keeps them. Picks
 * are built as selections of paths and offered to agents that differ in element type and
 * acquisition mode. An agent that has a value refuses further picks until InitializeAcquisition
 * clears it.
 */
#include <gtest/gtest.h>

#include "host/dialog/ZEMPathElementAgent.h"
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class PathAgent : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    top = ZEMTestTreeNode::Make("top");
    ui = ZEMTestTreeNode::Make("ui");
    plain = ZEMTestTreeNode::Make("plain", false);
  }
  void TearDown() override {
    // Members outlive TearDown, so the nodes are let go here, before the base class finishes its
    // own.
    top = ui = plain = nullptr;
    ZEMLeakCheckedTest::TearDown();
  }
  // Each leaf gets its own path under top. As top is made the same way as ui, the results also
  // show that the leaf decides: a path ending in plain gives no value although top stands above
  // it.
  ZEMVar<ZEMSO> PickOf(std::vector<ZEMBaseUnknown*> leaves) {
    auto so = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    for (ZEMBaseUnknown* leaf : leaves)
      so->AddElement(ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({top, leaf})), 0);
    return so;
  }
  ZEMVar<ZEMTestTreeNode> top, ui, plain;
};

TEST_F(PathAgent, ElementTypesByNameAndByIdentifier) {
  struct Case {
    const char* name;
    const IID* extra;
    bool takesUI, takesPlain;
  } cases[] = {
      {"ZEMIImmUITreeNode", nullptr, true, false},
      {"ZEMNoSuchInterface", nullptr, false, false},  // a name nobody registered
      {nullptr, &ZEMINavigateObject::ClassId(), true, true},
      {nullptr, &ZEMIImmFakeIdentifier::ClassId(), false, false},
  };
  for (const Case& c : cases) {
    // A row without a name must have an identifier, since the trace reads it here.
    SCOPED_TRACE(c.name ? c.name : c.extra->name);
    auto agent = ZEMVar<ZEMPathElementAgent>::Adopt(new ZEMPathElementAgent("n", c.name));
    if (c.extra) agent->AddElementType(*c.extra);
    EXPECT_EQ(agent->IsAcceptable(ui), c.takesUI);
    EXPECT_EQ(agent->IsAcceptable(plain), c.takesPlain);
    // The pick holds both nodes, so accepting either one is enough for S_OK.
    EXPECT_EQ(agent->OfferPick(PickOf({plain, ui})) == S_OK, c.takesUI || c.takesPlain);
  }
}

TEST_F(PathAgent, TakesTheFirstOrEveryAcceptedNodeAndForgetsThemWhenRearmed) {
  auto ui2 = ZEMTestTreeNode::Make("ui2");
  auto single =
      ZEMVar<ZEMPathElementAgent>::Adopt(new ZEMPathElementAgent("s", "ZEMIImmUITreeNode"));
  auto multi = ZEMVar<ZEMPathElementAgent>::Adopt(
      new ZEMPathElementAgent("m", "ZEMIImmUITreeNode", ZEMDialogAgent::MultiAcquisition));
  // The plain node comes first and is skipped. The single agent then stops at ui, while the
  // multiple one takes ui and ui2.
  ASSERT_EQ(single->OfferPick(PickOf({plain, ui, ui2})), S_OK);
  ASSERT_EQ(multi->OfferPick(PickOf({plain, ui, ui2})), S_OK);
  EXPECT_EQ(single->GetElementValue(), ui.get());
  EXPECT_EQ(multi->GetListOfValues()->GetSize(), 2);
  // With two values there is no single element to return, so the answer is null; the one-node pick
  // further down gives ui again.
  EXPECT_EQ(multi->GetElementValue(), nullptr);
  EXPECT_EQ(multi->OfferPick(PickOf({ui})), S_FALSE);  // valued: takes nothing more
  multi->InitializeAcquisition();
  EXPECT_FALSE(multi->IsOutputSet());
  EXPECT_EQ(multi->GetListOfValues(), nullptr);
  // A bare object in a pick counts as a path of one; a program-only agent takes no pick.
  auto bare = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
  bare->AddElement(ui, 0);
  EXPECT_EQ(multi->OfferPick(bare), S_OK);
  EXPECT_EQ(multi->GetElementValue(), ui.get());
  // The type would fit ui, so the refusal comes from the acquisition mode alone.
  auto button = ZEMVar<ZEMPathElementAgent>::Adopt(
      new ZEMPathElementAgent("b", "ZEMIImmUITreeNode", ZEMDialogAgent::OnlyByProgram));
  EXPECT_EQ(button->OfferPick(PickOf({ui})), S_FALSE);
}

}  // namespace

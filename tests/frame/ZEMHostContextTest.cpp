/*
 * Checks that the static accessors of editor, frame, layout and tree services answer from the
 * innermost live ZEMScopedHostContext, and that picking graph nodes fills that context's
 * selection. The first two tests open their scopes themselves, so the first can also look at the
 * state before and after them. The pick test gets its context from ZEMHostTest.
 */
#include <gtest/gtest.h>

#include "host/frame/ZEMApplicationFrame.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmLayout.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "tests/frame/ZEMHostTest.h"
#include "tests/frame/ZEMTestTreeNode.h"

namespace {

using HostContext = ZEMLeakCheckedTest;

TEST_F(HostContext, StaticsReadTheCurrentContextAndScopesNest) {
  EXPECT_EQ(ZEMFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(ZEMApplicationFrame::GetFrame(), nullptr);
  EXPECT_EQ(ZEMFrmLayout::GetCurrentLayout(), nullptr);
  EXPECT_EQ(ZEMFrmLayout::applicationWindow(), nullptr);
  {
    ZEMScopedHostContext outer;
    EXPECT_EQ(ZEMFrmEditor::GetCurrentEditor(), outer->GetEditor());
    ASSERT_NE(ZEMApplicationFrame::GetFrame(), nullptr);
    EXPECT_EQ(ZEMFrmLayout::applicationWindow(), outer->GetFrame()->GetMainWindow());
    ASSERT_NE(ZEMFrmLayout::GetCurrentLayout()->GetCurrentWindow(), nullptr);
    {
      ZEMScopedHostContext inner;
      EXPECT_EQ(ZEMFrmEditor::GetCurrentEditor(), inner->GetEditor());
      EXPECT_NE(inner->GetEditor(), outer->GetEditor());
    }
    // The end of the inner scope brings back the outer context, not null.
    EXPECT_EQ(ZEMFrmEditor::GetCurrentEditor(), outer->GetEditor());
  }
  EXPECT_EQ(ZEMHostContext::GetCurrent(), nullptr);
}

TEST_F(HostContext, PiecesTakenAwayReadAsNull) {
  ZEMScopedHostContext host;
  host->SetEditor(nullptr);
  EXPECT_EQ(ZEMFrmEditor::GetCurrentEditor(), nullptr);
  // The selection goes with the editor: nothing else was taken away, yet GetCSO() is null now.
  EXPECT_EQ(host->GetCSO(), nullptr);
  // A window without tree offers no tree interface.
  auto plain = ZEMVar<ZEMFrmWindow>::Adopt(new ZEMFrmWindow("Plain", false));
  host->GetLayout()->AddWindow(plain);
  // With the plain window current, the controller lookup below yields null although the context is
  // still there.
  EXPECT_EQ(host->GetLayout()->SetCurrentWindow(plain), S_OK);
  EXPECT_FALSE(ZEMQueryVar<ZEMIWindowWithGraph>(plain.get()));
  EXPECT_EQ(ZEMImmNavTreeServices::GetCurrentController(), nullptr);
  host->SetLayout(nullptr);
  EXPECT_EQ(ZEMFrmLayout::GetCurrentLayout(), nullptr);
}

class HostPick : public ZEMHostTest {};

TEST_F(HostPick, WithoutCommandAPickBecomesTheSelection) {
  auto root = ZEMTestTreeNode::Make("root");
  ZEMTestTreeNode* a = root->AddChild("a");
  ZEMTestTreeNode* b = root->AddChild("b");
  auto contents = ZEMTestTreeNode::Make("document");
  Host().GetEditor()->SetEditedContents(contents);
  Tree()->SetRoot(root);
  // Without this a and b have no graph nodes yet, and Shown() would return null for both.
  Expand(root);
  // b goes first although a is the first child, so element 1 (counting from 1) tells pick order
  // from tree order.
  EXPECT_EQ(Host().Pick({Shown(b), Shown(a)}), S_OK);
  ASSERT_EQ(CSO()->GetSize(), 2);
  auto* first = dynamic_cast<ZEMPathElement*>(CSO()->GetElement(1));
  ASSERT_NE(first, nullptr);
  // The edited contents head the path although the tree starts at root: {root, b} in the tree is
  // selected as {document, root, b}.
  auto expected = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({contents, root, b}));
  EXPECT_TRUE(first->IsEqual(expected));
  // A graph node of no tree picks nothing.
  EXPECT_EQ(Host().Pick({nullptr}), E_FAIL);
  // The failed pick leaves the earlier selection in place.
  EXPECT_EQ(CSO()->GetSize(), 2);
}

}  // namespace

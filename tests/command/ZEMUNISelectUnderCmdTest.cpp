// The command's own steps: resource names, lifecycle answers, the usage probe, the type
// discovery order, the walk's paths and the result set, and Apply without values.
#include "command/ZEMUNISelectUnderCmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommand.h"
#include "host/dialog/ZEMPathElementAgent.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/frame/ZEMSO.h"
#include "host/plm/ZEMPLMTypeDescriptor.h"
#include "tests/command/ZEMSelectUnderTestHost.h"
#include "tests/command/ZEMTestSelectUnderCmd.h"
#include "tests/frame/ZEMTestTreeNode.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using Cmd = ZEMTestSelectUnderCmd;

TEST(ZEMUNISelectUnderCmdNames, ResourceFilesComeBeforeTheBaseOnes) {
  auto cmd = ZEMVar<Cmd>::Adopt(new Cmd());
  EXPECT_STREQ(cmd->GetResourceFilename(0), "ZEMUNISelectUnderCmd");
  EXPECT_STREQ(cmd->GetResourceFilename(-1), "ZEMUNISelectUnderCmd");
  EXPECT_STREQ(cmd->GetResourceFilename(1), cmd->ZEMDialogAgent::GetResourceFilename(0));
  EXPECT_STREQ(cmd->GetResourceFilename(2), cmd->ZEMDialogAgent::GetResourceFilename(1));
}

class ZEMUNISelectUnderCmdTest : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pHost = std::make_unique<ZEMSelectUnderTestHost>();
    std::string error;
    ASSERT_TRUE(_pHost->Open("scenarios/data/structure.json", error)) << error;
    _pCmd = ZEMVar<Cmd>::Adopt(new Cmd());
  }
  void TearDown() override {
    _pCmd = nullptr;
    _pHost.reset();
    ZEMDelayedDestruction::Run();
    ZEMLeakCheckedTest::TearDown();
  }
  std::vector<std::string> Names(const ZEMListPtrZEMPLMType& types) {
    std::vector<std::string> names;
    for (ZEMPLMType* t : types) names.push_back(t->GetName().Std());
    return names;
  }

  std::unique_ptr<ZEMSelectUnderTestHost> _pHost;
  ZEMVar<Cmd> _pCmd;
};

TEST_F(ZEMUNISelectUnderCmdTest, LifecycleAnswersAndCancelWithoutPanel) {
  EXPECT_EQ(_pCmd->Activate(nullptr, nullptr), ZEMStatusChangeRCCompleted);
  EXPECT_EQ(_pCmd->Desactivate(nullptr, nullptr), ZEMStatusChangeRCCompleted);
  // Cancel on a command whose panel is already gone only asks for the delayed destruction,
  // which takes over the creation reference.
  ZEMBaseUnknown_WR weak(_pCmd.get());
  EXPECT_EQ(_pCmd->Cancel(nullptr, nullptr), ZEMStatusChangeRCCompleted);
  EXPECT_TRUE(ZEMDelayedDestruction::IsRequested(_pCmd.get()));
  _pCmd.Detach();
  ZEMDelayedDestruction::Run();
  EXPECT_TRUE(weak.IsGone());
}

TEST_F(ZEMUNISelectUnderCmdTest, EachCommandReportsOneUse) {
  std::string log = ::testing::TempDir() + "su-usage-" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  setenv("SELECTUNDER_USAGE_LOG", log.c_str(), 1);
  { auto other = ZEMVar<Cmd>::Adopt(new Cmd()); }
  { auto another = ZEMVar<Cmd>::Adopt(new Cmd()); }
  setenv("SELECTUNDER_USAGE_LOG", "off", 1);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(log.c_str());
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines)
    EXPECT_NE(line.find("\tusage\tcommand\tARQPRFI_PF_SelectUnder\t"), std::string::npos) << line;
}

// Frame: Bolt.1 (Bolt, instance Inst), Nut.1 (Nut), Bracket (Assembly) > Bolt.2 and the
// collapsed Clamp (Assembly) > Bolt.4. Part, the shared supertype of Bolt and Nut, comes
// first and once; a reference's type comes before its instance's; a node's types after its
// descendants'; every descendant counts, collapsed or not.
TEST_F(ZEMUNISelectUnderCmdTest, TypesBelowTheRootsInWalkOrderSupertypesFirst) {
  _pCmd->_pRootNodes->Append(_pHost->Node({"Frame"}));
  ZEMListPtrZEMPLMType types;
  EXPECT_EQ(_pCmd->CollectChildTypes(&types), S_OK);
  EXPECT_EQ(Names(types), (std::vector<std::string>{"Part", "Bolt", "Inst", "Nut", "Assembly"}));
  for (ZEMPLMType* t : types) t->Release();

  // Filtered types give nothing, their children still do.
  _pCmd->_pRootNodes->RemoveAll();
  _pCmd->_pRootNodes->Append(_pHost->Root());
  types.RemoveAll();
  EXPECT_EQ(_pCmd->CollectChildTypes(&types), S_OK);
  EXPECT_EQ(Names(types), (std::vector<std::string>{"Part", "Bolt", "Inst", "Nut", "Assembly", "Sheet"}));
  for (ZEMPLMType* t : types) t->Release();
}

// Cases (command/data/matching.json) holds Items, a Tool whose supertype is Item, an Other
// and a Shape: Item, met itself and as the Tool's supertype, is offered once, in the
// supertypes' place.
TEST_F(ZEMUNISelectUnderCmdTest, ATypeThatIsAlsoASupertypeIsOfferedOnce) {
  _pCmd = nullptr;
  _pHost = std::make_unique<ZEMSelectUnderTestHost>();
  std::string error;
  ASSERT_TRUE(_pHost->Open("command/data/matching.json", error)) << error;
  _pCmd = ZEMVar<Cmd>::Adopt(new Cmd());
  _pCmd->_pRootNodes->Append(_pHost->Root());
  ZEMListPtrZEMPLMType types;
  EXPECT_EQ(_pCmd->CollectChildTypes(&types), S_OK);
  EXPECT_EQ(Names(types), (std::vector<std::string>{"Item", "ItemInst", "Tool", "Other", "Shape"}));
  for (ZEMPLMType* t : types) t->Release();
}

TEST_F(ZEMUNISelectUnderCmdTest, CoreTypeNames) {
  struct {
    const char* type;
    const char* core;
  } cases[] = {{"Bolt", "PLMCoreReference"}, {"Inst", "PLMCoreInstance"}, {"FolderInst", "PLMCoreInstance"},
               {"PLMPort", "PLMPort"}, {"PLMConnection", "PLMConnection"}, {"PLMCoreRepInstance", "PLMCoreRepInstance"}};
  for (const auto& c : cases) {
    ZEMString name("unchanged");
    _pCmd->GetCoreTypeName(ZEMPLMTypeId(ZEMString(c.type)), name);
    EXPECT_EQ(name, ZEMString(c.core)) << c.type;
  }
  ZEMString name("unchanged");
  _pCmd->GetCoreTypeName(ZEMPLMTypeId(ZEMString("NoSuchType")), name);
  EXPECT_EQ(name, ZEMString("unchanged"));
}

TEST_F(ZEMUNISelectUnderCmdTest, ApplyWithoutValuesShowsItsMessageAndChangesNothing) {
  ZEMAutoDriver driver;  // answers the message window
  _pCmd->BuildGraph();
  ZEMCSO* cso = _pHost->Host().GetCSO();
  _pCmd->_pCSO = cso;
  _pCmd->_pRootNodes->Append(_pHost->Root());
  auto path = ZEMImmNavTreeServices::GetPathUI(_pHost->Root());
  cso->AddElement(path, 1);
  const int changes = cso->GetChangeCount();
  EXPECT_TRUE(_pCmd->ApplyAction(nullptr));
  ASSERT_EQ(driver.GetMessages().size(), 1u);
  EXPECT_EQ(driver.GetMessages()[0].name, "SelectUnder_NoAttrValue");
  EXPECT_EQ(driver.GetMessages()[0].title.ToUtf8(), "Select Under");
  EXPECT_EQ(cso->GetChangeCount(), changes);
  EXPECT_EQ(cso->GetSize(), 1);
  _pCmd->Cancel(nullptr, nullptr);
  ZEMDelayedDestruction::Withdraw(_pCmd.get());
}

// A tree node that runs a hook when its children are listed.
class ZEMHookedTreeNode : public ZEMTestTreeNode {
 public:
  using ZEMTestTreeNode::ZEMTestTreeNode;
  ZEMListValZEMBaseUnknown_var* ListChildren() override {
    if (_OnList) _OnList();
    return ZEMTestTreeNode::ListChildren();
  }
  std::function<void()> _OnList;
};

// An object shown in the tree that offers no navigation.
class ZEMOpaqueObject : public virtual ZEMBaseUnknown {};

class ZEMUNISelectUnderWalkTest : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    _pHost = std::make_unique<ZEMScopedHostContext>();
    _pCmd = ZEMVar<Cmd>::Adopt(new Cmd());
    _pCmd->BuildGraph();  // the panel: the label rule needs it
    _pCmd->_TypeName = "TreeNode";
    _pCmd->_CriteriaValues.Append("*");
    _Top = ZEMVar<ZEMHookedTreeNode>::Adopt(new ZEMHookedTreeNode("top"));
    _A = new ZEMHookedTreeNode("a");
    _Top->AppendChild(_A);
    _A->Release();
    _A->AddChild("a1");
    _Opaque = ZEMBaseUnknown_var::Adopt(new ZEMOpaqueObject());
    _A->AppendChild(_Opaque);
    _Doc1 = ZEMTestTreeNode::Make("doc1");
    _Doc2 = ZEMTestTreeNode::Make("doc2");
    (*_pHost)->GetEditor()->SetEditedContents(_Doc1);
    Tree()->SetRoot(_Top);
    Tree()->GetRootGraphNode()->Expand();
    Shown(_A)->Expand();
    Shown(_Opaque)->Expand();
  }
  void TearDown() override {
    _A->_OnList = nullptr;
    _pCmd->Cancel(nullptr, nullptr);
    ZEMDelayedDestruction::Withdraw(_pCmd.get());
    _pCmd = nullptr;
    _Top = nullptr;
    _Opaque = nullptr;
    _Doc1 = nullptr;
    _Doc2 = nullptr;
    _pHost.reset();
    ZEMLeakCheckedTest::TearDown();
  }
  ZEMNavigController* Tree() { return (*_pHost)->GetNavigController(); }
  ZEMIGraphNode* Shown(ZEMBaseUnknown* node) {
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> list(Tree()->GetAssociatedElements(node));
    return list && list->Size() ? ZEMQueryVar<ZEMIGraphNode>((*list)[1]).get() : nullptr;
  }
  std::vector<ZEMBaseUnknown*> Elements(int position) {
    std::vector<ZEMBaseUnknown*> out;
    ZEMPathElement* path = _pCmd->_pResultSet->GetPathElement(position);
    for (int i = 0; path && i < path->GetSize(); ++i) out.push_back((*path)[i]);
    return out;
  }
  void WalkA() {
    auto path = ZEMVar<ZEMPathElement>::Adopt(new ZEMPathElement({_Top.get(), _A}));
    _pCmd->WalkNode(Tree(), ZEMBaseUnknown_var(_A), path);
  }

  std::unique_ptr<ZEMScopedHostContext> _pHost;
  ZEMVar<Cmd> _pCmd;
  ZEMVar<ZEMHookedTreeNode> _Top;
  ZEMHookedTreeNode* _A = nullptr;  // borrowed: _Top holds it
  ZEMBaseUnknown_var _Opaque, _Doc1, _Doc2;
};

// The document goes on a copy of each matching path: a match below a match starts from the
// tree path, not from the selected path of its father. Should the contents change during
// the walk, the later match gets the new one alone on top.
TEST_F(ZEMUNISelectUnderWalkTest, TheDocumentStandsOnceOnTopOfEveryPath) {
  _A->_OnList = [this] { (*_pHost)->GetEditor()->SetEditedContents(_Doc2); };
  WalkA();
  ASSERT_EQ(_pCmd->_pResultSet->GetSize(), 2) << "a and a1 match; the opaque object has no label";
  EXPECT_EQ(Elements(0), (std::vector<ZEMBaseUnknown*>{_Doc1.get(), _Top.get(), _A}));
  ZEMBaseUnknown* a1 = Elements(1).back();
  EXPECT_EQ(Elements(1), (std::vector<ZEMBaseUnknown*>{_Doc2.get(), _Top.get(), _A, a1}));
}

// The opaque object is shown expanded but offers no navigation: it has no children, and the
// walk goes on past it. A second walk adds no path a second time.
TEST_F(ZEMUNISelectUnderWalkTest, AnExpandedNodeWithoutNavigationHasNoChildrenAndPathsAreHeldOnce) {
  ASSERT_NE(Shown(_Opaque), nullptr);
  ASSERT_TRUE(Shown(_Opaque)->IsExpanded());
  WalkA();
  WalkA();
  EXPECT_EQ(_pCmd->_pResultSet->GetSize(), 2);
}

}  // namespace

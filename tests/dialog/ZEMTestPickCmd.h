#pragma once
// A state command for tests, shaped like the interactive commands the module builds: in
// "First" it waits for a pick of tree nodes (or takes the current selection), checks the
// pick, then in "Second" each apply selects the children of the picked nodes until cancel
// or the panel's close ends it. What it does is written to a Trace that outlives it.
#include <memory>
#include <string>
#include <vector>

#include "host/dialog/ZEMPathElementAgent.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/frame/ZEMSO.h"

struct ZEMTestTrace {
  std::vector<std::string> calls;  // "BuildGraph", "Activate", "Check", "Apply", "Cancel", ...
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c == what;
    return n;
  }
};

class ZEMTestPickCmd : public ZEMStateCommand {
 public:
  struct Options {
    bool exitOnRefusedPick = true;   // transition 1: a refused pick ends the command
    bool rearmOnApply = true;        // Apply re-arms its agent
    bool delayedDestruction = true;  // Cancel asks for the command's delayed destruction
  };

  ZEMTestPickCmd(ZEMTestTrace* trace, Options options)
      : ZEMStateCommand("ZEMTestPickCmd"), _pTrace(trace), _Options(options) {}

  void BuildGraph() override {
    _pTrace->calls.push_back("BuildGraph");
    _pNodeAgent = new ZEMPathElementAgent("PickedNode", ZEMIImmUITreeNode::ClassName(),
                                          ZEMDialogAgent::MultiAcquisition);
    AddCSOClient(_pNodeAgent);
    _pPanel = ZEMVar<ZEMCommand>::Adopt(new ZEMCommand("Panel"));
    _pClose = ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("Close"));
    _pApplyAgent = new ZEMDialogAgent("ApplyAgent", ZEMDialogAgent::OnlyByProgram);
    _pCancelAgent = new ZEMDialogAgent("CancelAgent", ZEMDialogAgent::OnlyByProgram);
    _pCancelAgent->AcceptOnNotify(_pPanel, _pClose);

    ZEMDialogState* first = GetInitialState("First");
    ZEMDialogState* second = AddDialogState("Second");
    first->AddDialogAgent(_pNodeAgent);
    second->AddDialogAgent(_pCancelAgent);
    second->AddDialogAgent(_pApplyAgent);
    if (_Options.exitOnRefusedPick)
      AddTransition(first, nullptr,
                    AndCondition(IsOutputSetCondition(_pNodeAgent),
                                 NotCondition(Condition(&ZEMTestPickCmd::CheckPick))));
    AddTransition(
        first, second,
        AndCondition(IsOutputSetCondition(_pNodeAgent), Condition(&ZEMTestPickCmd::CheckPick)));
    AddTransition(second, second, IsOutputSetCondition(_pApplyAgent),
                  Action(&ZEMTestPickCmd::Apply));
    AddTransition(second, nullptr, IsOutputSetCondition(_pCancelAgent),
                  Action(&ZEMTestPickCmd::CancelAction));
  }

  ZEMStatusChangeRC Activate(ZEMCommand*, ZEMNotification*) override {
    _pTrace->calls.push_back("Activate");
    return ZEMStatusChangeRCCompleted;
  }
  ZEMStatusChangeRC Desactivate(ZEMCommand*, ZEMNotification*) override {
    _pTrace->calls.push_back("Desactivate");
    return ZEMStatusChangeRCCompleted;
  }
  ZEMStatusChangeRC Cancel(ZEMCommand*, ZEMNotification*) override {
    _pTrace->calls.push_back("Cancel");
    _pPanel = nullptr;  // the panel goes here, even when it is the one that sent the close
    if (_Options.delayedDestruction) RequestDelayedDestruction();
    return ZEMStatusChangeRCCompleted;
  }
  const char* GetResourceFilename(int index) const override {
    return index <= 0 ? "ZEMTestPickCmd" : ZEMDialogAgent::GetResourceFilename(index - 1);
  }

  // Keeps the picked nodes that are expanded in the tree as roots; appends at every run, so
  // a second run for one valuation would show as doubled roots.
  bool CheckPick(void*) {
    _pTrace->calls.push_back("Check");
    if (_pNodeAgent->GetElementValue()) _pTrace->calls.push_back("Single");
    ZEMSO* picked = _pNodeAgent->GetListOfValues();
    ZEMNavigController* tree = ZEMImmNavTreeServices::GetCurrentController();
    for (int i = 0; picked && i < picked->GetSize(); ++i) {
      ZEMPathElement* path = picked->GetPathElement(i);
      ZEMBaseUnknown* leaf = path ? path->GetLeaf() : nullptr;
      std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(tree ? tree->GetAssociatedElements(leaf)
                                                               : nullptr);
      auto graph = shown && !shown->IsEmpty() ? ZEMQueryVar<ZEMIGraphNode>((*shown)[1]) : nullptr;
      if (graph && graph->IsExpanded()) _Roots.Append(ZEMBaseUnknown_var(leaf));
    }
    if (_Roots.IsEmpty()) {
      _pNodeAgent->InitializeAcquisition();
      return false;
    }
    return true;
  }

  // Selects the children of the roots.
  bool Apply(void*) {
    _pTrace->calls.push_back("Apply");
    if (_Options.rearmOnApply) _pApplyAgent->InitializeAcquisition();
    ZEMFrmEditor* editor = ZEMFrmEditor::GetCurrentEditor();
    if (!editor) return true;
    auto result = ZEMVar<ZEMSO>::Adopt(new ZEMSO(0));
    for (const ZEMBaseUnknown_var& r : _Roots) {
      ZEMVar<ZEMPathElement> rootPath = ZEMImmNavTreeServices::GetPathUI(r);
      auto navigate = ZEMQueryVar<ZEMINavigateObject>(r);
      std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate ? navigate->ListChildren()
                                                                      : nullptr);
      for (int i = 1; rootPath && children && i <= children->Size(); ++i) {
        ZEMVar<ZEMPathElement> p = rootPath->Clone();
        p->AddChildElement((*children)[i], nullptr);
        result->AddElement(p, 0);
      }
    }
    editor->GetCSO()->AddSO(result, 1);
    return true;
  }
  bool CancelAction(void*) {
    _pTrace->calls.push_back("CancelAction");
    return true;
  }

  // What a panel's buttons would do.
  void ClickApply() { _pApplyAgent->Accept(nullptr, 0); }
  void ClickCancel() { _pCancelAgent->Accept(nullptr, 0); }
  void ClosePanel() {
    ZEMVar<ZEMCommand> panel = _pPanel;
    if (panel) panel->SendNotification(_pClose);
  }

  const ZEMListValZEMBaseUnknown_var& Roots() const { return _Roots; }
  ZEMPathElementAgent* NodeAgent() const { return _pNodeAgent; }
  ZEMDialogAgent* ApplyAgent() const { return _pApplyAgent; }
  ZEMCommand* Panel() const { return _pPanel.get(); }
  ZEMNotification* CloseNotification() const { return _pClose.get(); }

 protected:
  ~ZEMTestPickCmd() override {
    _pTrace->calls.push_back("Destroyed");
    ZEMCommandDeletion(_pApplyAgent);
    ZEMCommandDeletion(_pCancelAgent);
    ZEMCommandDeletion(_pNodeAgent);
  }

 private:
  ZEMTestTrace* _pTrace;  // borrowed: the test's, outlives the command
  Options _Options;
  ZEMPathElementAgent* _pNodeAgent = nullptr;  // owned
  ZEMDialogAgent* _pApplyAgent = nullptr;      // owned
  ZEMDialogAgent* _pCancelAgent = nullptr;     // owned
  ZEMVar<ZEMCommand> _pPanel;                  // counted
  ZEMVar<ZEMNotification> _pClose;             // counted
  ZEMListValZEMBaseUnknown_var _Roots;
};

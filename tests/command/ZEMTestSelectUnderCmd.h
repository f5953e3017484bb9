/*
 * Republishes protected members of the command through using-declarations, so that a test can fill
 * in the criteria itself, call PrepareMatching and then ask MatchesCriteria about a node, with no
 * panel involved.
 */
#pragma once
// The command with its protected steps and criteria open to the tests.
#include "command/ZEMUNISelectUnderCmd.h"

// Adds no state and overrides no step, so tests exercise the base class's own behaviour. Renaming
// a listed member in the base stops this class from compiling until its line here follows.
class ZEMTestSelectUnderCmd : public ZEMUNISelectUnderCmd {
 public:
  using ZEMUNISelectUnderCmd::ApplyAction;
  using ZEMUNISelectUnderCmd::CheckRootNodes;
  using ZEMUNISelectUnderCmd::CollectChildTypes;
  using ZEMUNISelectUnderCmd::CollectTypesUnder;
  using ZEMUNISelectUnderCmd::FindNavigController;
  using ZEMUNISelectUnderCmd::GetCoreTypeName;
  using ZEMUNISelectUnderCmd::IsExpandedInTree;
  using ZEMUNISelectUnderCmd::MatchesCriteria;
  using ZEMUNISelectUnderCmd::PrepareMatching;
  using ZEMUNISelectUnderCmd::ReadCriteria;
  using ZEMUNISelectUnderCmd::WalkNode;

  using ZEMUNISelectUnderCmd::_AttributeId;
  using ZEMUNISelectUnderCmd::_AttributeKind;
  using ZEMUNISelectUnderCmd::_CriteriaDateModes;
  using ZEMUNISelectUnderCmd::_CriteriaValues;
  using ZEMUNISelectUnderCmd::_EnrichedTypeNames;
  using ZEMUNISelectUnderCmd::_ExactValues;
  using ZEMUNISelectUnderCmd::_Invert;
  using ZEMUNISelectUnderCmd::_KeepSelection;
  using ZEMUNISelectUnderCmd::_pApplyAgent;
  using ZEMUNISelectUnderCmd::_pCancelAgent;
  using ZEMUNISelectUnderCmd::_pCSO;
  using ZEMUNISelectUnderCmd::_pNodeAgent;
  using ZEMUNISelectUnderCmd::_pPanel;
  using ZEMUNISelectUnderCmd::_pResultSet;
  using ZEMUNISelectUnderCmd::_pRootNodes;
  using ZEMUNISelectUnderCmd::_TypeName;
  using ZEMUNISelectUnderCmd::_UseFirstRelatedObject;
  using ZEMUNISelectUnderCmd::_UseSecondRelatedObject;

 protected:
  // Protected, so outside code can neither delete the command nor put it on the stack; its owner
  // calls Release.
  ~ZEMTestSelectUnderCmd() override = default;
};

#pragma once
// A tree node for tests: a label, children in order, and whether it offers ZEMIImmUITreeNode.
// Counts how often its children are listed, so tests see what the tree asks for.
#include <vector>

#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"

class ZEMTestTreeNode : public ZEMINavigateObject, public ZEMIImmUITreeNode {
 public:
  explicit ZEMTestTreeNode(const char* label, bool uiTreeNode = true)
      : _Label(label), _UITreeNode(uiTreeNode) {}

  static ZEMVar<ZEMTestTreeNode> Make(const char* label, bool uiTreeNode = true) {
    return ZEMVar<ZEMTestTreeNode>::Adopt(new ZEMTestTreeNode(label, uiTreeNode));
  }
  // Makes a child, appends it and gives it back (borrowed: the father holds it).
  ZEMTestTreeNode* AddChild(const char* label, bool uiTreeNode = true) {
    auto child = Make(label, uiTreeNode);
    _Children.emplace_back(child.get());
    return child.get();
  }
  void AppendChild(ZEMBaseUnknown* child) { _Children.emplace_back(child); }
  void RemoveChildAt(int index) { _Children.erase(_Children.begin() + index); }

  ZEMListValZEMUnicodeString* ListNodeTexts() override {
    return new ZEMListValZEMUnicodeString{ZEMUnicodeString(_Label)};
  }
  ZEMListValZEMBaseUnknown_var* ListChildren() override {
    ++_ListChildrenCalls;
    auto* list = new ZEMListValZEMBaseUnknown_var();
    for (auto& c : _Children) list->Append(c);
    return list;
  }
  HRESULT QueryInterface(const IID& iid, void** ppv) override {
    if (&iid == &ZEMIImmUITreeNode::ClassId() && !_UITreeNode) {
      if (ppv) *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return ZEMBaseUnknown::QueryInterface(iid, ppv);
  }

  const char* GetLabel() const { return _Label; }
  int ListChildrenCalls() const { return _ListChildrenCalls; }

 private:
  const char* _Label;
  bool _UITreeNode;
  std::vector<ZEMBaseUnknown_var> _Children;  // counted
  int _ListChildrenCalls = 0;
};

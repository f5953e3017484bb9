#pragma once
// The graph nodes of ZEMNavigController's trees. Built by the controller only: the root when
// the tree gets its root, the children of a node when it is first expanded, so a large
// product structure costs only what the user has opened.
#include <cstdint>

#include "host/frame/ZEMIGraphNode.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMNavigController;

class ZEMNavigGraphNode final : public ZEMIGraphNode {
  ZEM_DECLARE_INTERFACE(ZEMNavigGraphNode)
 public:
  // The graph node's own interfaces without a dynamic_cast: the walks ask every node.
  HRESULT QueryInterface(const IID& iid, void** ppv) override;

  ZEMBaseUnknown* GetNode() override { return _pNode.get(); }
  ZEMIGraphNode* GetFatherGraphNode() override { return Father(); }
  int GetChildCount() override { return static_cast<int>(_Children.size()); }
  ZEMIGraphNode* GetChildGraphNode(int position) override;

  int IsExpanded() override { return _Expanded ? 1 : 0; }
  HRESULT Expand() override;
  HRESULT Collapse() override;

  HRESULT MarkNodeStep1(int on) override;
  HRESULT MarkNodeStep2(int color) override;
  HRESULT MarkNodeStep3(int on) override;
  int IsMarked() override { return _Marked ? 1 : 0; }
  int GetMarkColor() override;
  int GetMarkCount() override;

  // False once the node left its tree (a new root, or its tree node left its father).
  bool IsInTree() const { return _InTree; }
  // The node's place among its father's children, from 1 (GetChildGraphNode's position); 0
  // for a root. A node its father no longer holds keeps the place it had last.
  int GetPosition();

  // What few graph nodes have: another graph node that shows the same tree node, a mark's
  // colour and count. It lives in a side table while _HasRare is set, so that every node of
  // a large tree does not carry it.
  struct Rare {
    ZEMNavigGraphNode* NextShown = nullptr;  // borrowed
    int MarkColor = 0;
    int MarkCount = 0;
  };

 protected:
  ~ZEMNavigGraphNode() override;

 private:
  friend class ZEMNavigController;
  ZEMNavigGraphNode(ZEMNavigController* controller, ZEMNavigGraphNode* father,
                    ZEMBaseUnknown* node);

  // The controller whose tree holds this node (borrowed), or null once out of it: the root
  // keeps it, the others reach it through their fathers.
  ZEMNavigController* Controller() const;
  // The father (borrowed), null for a root.
  ZEMNavigGraphNode* Father() const { return _IsRoot ? nullptr : _pFather; }

  // The record, or null when the node has none.
  const Rare* FindRare() const;
  // The record, made when absent; null when no memory is left.
  Rare* MakeRare();
  // Drops the record when it holds nothing any more.
  void TrimRare();
  // The next graph node that shows _pNode (borrowed), or null.
  ZEMNavigGraphNode* NextShown() const { return _HasRare ? FindRare()->NextShown : nullptr; }
  void SetNextShown(ZEMNavigGraphNode* next);

  // The children, counted: a vector's operations in two words and a count, its block from
  // the small-object pool, as every expanded node of a large tree holds one.
  class ChildList {
   public:
    using Child = ZEMVar<ZEMNavigGraphNode>;
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ChildList(ChildList&& other) noexcept;
    ChildList& operator=(ChildList&& other) noexcept;
    ~ChildList() { clear(); }

    std::size_t size() const { return _Size; }
    bool empty() const { return _Size == 0; }
    Child& operator[](std::size_t i) { return _pItems[i]; }
    const Child& operator[](std::size_t i) const { return _pItems[i]; }
    Child* begin() { return _pItems; }
    Child* end() { return _pItems + _Size; }
    const Child* begin() const { return _pItems; }
    const Child* end() const { return _pItems + _Size; }
    // Room for n children in all; throws std::bad_alloc, as a vector does, when memory is out.
    void reserve(std::size_t n);
    void push_back(const Child& child);
    // Releases the children and gives the block back.
    void clear();

   private:
    Child* _pItems = nullptr;
    std::uint32_t _Size = 0;
    std::uint32_t _Capacity = 0;
  };

  // A root keeps its controller where the others keep their father: every shown node is a
  // graph node, and only the calls that tell the tree of a change need the controller.
  union {
    ZEMNavigGraphNode* _pFather;           // back-pointer unless _IsRoot; the father holds it
    ZEMNavigController* _pRootController;  // back-pointer if _IsRoot, null once out of the tree
  };
  ZEMBaseUnknown_var _pNode;  // counted: the tree node shown
  ChildList _Children;        // counted
  // Place among the father's children, found by GetPosition and checked at each call: the
  // controller fills and refills the father's children without telling.
  int _Position = 0;
  // Packed beside the place: with them the node is 64 bytes in the small-object pool.
  bool _IsRoot : 1;
  bool _InTree : 1;  // false once the node left its tree
  bool _ChildrenListed : 1;
  bool _Expanded : 1;
  bool _MarkArmed : 1;
  bool _Marked : 1;
  bool _HasRare : 1;  // a Rare record is in the side table
};

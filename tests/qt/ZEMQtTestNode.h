#pragma once
// A navigation tree node for the front-end's tests: a label and children, kept (counted) in
// the order added, so the same child objects come back at every listing.
#include <vector>

#include "host/frame/ZEMINavigateObject.h"

class ZEMQtTestNode : public ZEMINavigateObject {
 public:
  explicit ZEMQtTestNode(const char* label) : _Label(label) {}

  // Adds a child and gives it back (borrowed: the node holds it).
  ZEMQtTestNode* Add(const char* label) {
    auto child = ZEMVar<ZEMQtTestNode>::Adopt(new ZEMQtTestNode(label));
    _Children.push_back(child);
    return child.get();
  }
  // Takes the child at `position` (from 1) away.
  void Remove(int position) { _Children.erase(_Children.begin() + (position - 1)); }
  ZEMQtTestNode* Child(int position) const { return _Children[static_cast<std::size_t>(position - 1)].get(); }

  ZEMListValZEMUnicodeString* ListNodeTexts() override {
    auto* texts = new ZEMListValZEMUnicodeString();
    texts->Append(_Label);
    texts->Append(ZEMUnicodeString("test node"));
    return texts;
  }
  ZEMListValZEMBaseUnknown_var* ListChildren() override {
    ++_Listings;
    auto* list = new ZEMListValZEMBaseUnknown_var();
    for (const auto& c : _Children) list->Append(ZEMBaseUnknown_var(c.get()));
    return list;
  }
  int GetListings() const { return _Listings; }

 protected:
  ~ZEMQtTestNode() override = default;

 private:
  ZEMUnicodeString _Label;
  std::vector<ZEMVar<ZEMQtTestNode>> _Children;  // counted
  int _Listings = 0;
};

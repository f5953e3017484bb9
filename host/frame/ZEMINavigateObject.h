#pragma once
// What a node of the navigation tree offers: its texts and its children.
#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMINavigateObject : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMINavigateObject)
 public:
  // A new list that the caller deletes, or null: the node's texts, the first being its label.
  virtual ZEMListValZEMUnicodeString* ListNodeTexts() = 0;
  // A new list that the caller empties and deletes, or null: the node's children in order.
  virtual ZEMListValZEMBaseUnknown_var* ListChildren() = 0;
};

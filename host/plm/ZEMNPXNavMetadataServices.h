#pragma once
// Dictionary queries of the navigation layer: display names, extensions, the attributes a
// query panel offers, authorised and help values.
#include "host/base/ZEMList.h"
#include "host/plm/ZEMPLMAttribute.h"
#include "host/plm/ZEMPLMType.h"

// Filter bits of ListAttributesForQuorvel.
enum ZEMNPXAttributeFilter {
  ZEMNPXAttributeFilter_All = 0,
  ZEMNPXAttributeFilter_Queryable = 32,  // only the attributes a query panel lists
};

class ZEMNPXNavMetadataServices {
 public:
  // The type's display name; empty when the type is not shown.
  static HRESULT GetNLSTypeName(ZEMPLMType* type, ZEMUnicodeString& oName);
  // Appends the type's extension types, one reference each for the caller.
  static HRESULT GetExtensions(ZEMPLMType* type, ZEMListPtrZEMPLMType& oList);
  // A new list in oList (inherited attributes first, then own ones), one reference per
  // element; the caller releases the elements and deletes the list. Negative on failure.
  static HRESULT ListAttributesForQuorvel(ZEMPLMType* type, int filter, ZEMListPtrZEMPLMAttribute*& oList);
  // The display name of the attribute of that identifier among the type's; empty when none.
  static HRESULT GetNLSAttName(ZEMPLMType* type, const ZEMString& id, ZEMUnicodeString& oName);
  // Appends the authorised values as display texts, and as keys at the same positions.
  // S_FALSE when there are none.
  static HRESULT GetAttrAV(ZEMPLMAttribute* attribute, ZEMListValZEMUnicodeString& oValues,
                           ZEMListValZEMString& oKeys, void* reserved = nullptr);
  // Appends the help values, as GetAttrAV. 0 on success; fails for an attribute without help.
  static HRESULT GetAttrHV(ZEMPLMAttribute* attribute, ZEMListValZEMUnicodeString& oValues,
                           ZEMListValZEMString& oKeys);
};

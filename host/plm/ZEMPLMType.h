#pragma once
// An object type of the PLM dictionary. Counted; immutable once its dictionary is loaded.
// A type keeps its super type (counted) and its own attributes (counted); its extension
// types are found by name in the dictionary that made it, while that dictionary lives.
#include <vector>

#include "host/base/ZEMList.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMAttributeInfosList.h"
#include "host/plm/ZEMIAdpType.h"
#include "host/plm/ZEMICkeType.h"
#include "host/plm/ZEMPLMAttribute.h"
#include "host/plm/ZEMPLMTypeId.h"

class ZEMPLMDictionary;
class ZEMPLMType;
using ZEMListPtrZEMPLMType = ZEMListPtr<ZEMPLMType>;

class ZEMPLMType : public virtual ZEMIAdpType, public virtual ZEMICkeType {
  ZEM_DECLARE_INTERFACE(ZEMPLMType)
 public:
  struct Definition {
    ZEMString Name;
    ZEMUnicodeString Display;  // empty: the type is not shown
    ZEMString Super;           // empty at the top
    bool Abstract = false;
    int Meta = -1;             // -1: the super type's (0 at the top)
    ZEMString Modeler;
    bool Lazy = false;         // objects come into a session by completion only
    std::vector<ZEMString> Extensions;
  };

  ZEMPLMType(Definition definition, ZEMPLMDictionary* dictionary);

  // Nothing is copied or counted again when `oId` already names this type.
  HRESULT GetTypeId(ZEMPLMTypeId& oId) const;
  HRESULT GetMetaType(int& oMeta) const;
  // The direct super type with one reference for the caller; null and S_FALSE at the top.
  HRESULT GetSuperType(ZEMPLMType*& oSuper) const;
  // 0 when the type is abstract, S_FALSE otherwise.
  HRESULT IsAbstract() const;
  // The dictionary type for enumeration display texts (one reference; the type itself).
  static HRESULT GetAdpTypeFromPLMType(ZEMPLMType* type, ZEMIAdpType*& oAdpType);

  const Definition& GetDefinition() const { return _Definition; }
  const ZEMString& GetName() const { return _Definition.Name; }
  const ZEMUnicodeString& GetDisplayName() const { return _Definition.Display; }
  const ZEMString& GetModelerName() const { return _Definition.Modeler; }
  bool IsLazyType() const { return _Definition.Lazy; }
  int Meta() const { return _Definition.Meta; }
  ZEMPLMType* SuperType() const { return _pSuper; }  // borrowed
  // The dictionary that made the type (borrowed), null once it is gone.
  const ZEMPLMDictionary* Dictionary() const { return _pDictionary; }
  // True when this type is `other` or derives from it.
  bool DerivesFrom(const ZEMPLMType* other) const {
    if (!other) return false;
    for (const ZEMPLMType* t = this; t; t = t->_pSuper.get())
      if (t == other) return true;
    return false;
  }

  // Own attributes, in declaration order.
  const std::vector<ZEMVar<ZEMPLMAttribute>>& OwnAttributes() const { return _Attributes; }
  // Inherited attributes first (from the top of the chain), own ones after.
  std::vector<ZEMPLMAttribute*> AllAttributes() const;
  // The attribute of that identifier among AllAttributes, or null. Borrowed.
  ZEMPLMAttribute* FindAttribute(const ZEMString& id) const;
  // The extension types (own, then those of the super types), one reference each for the
  // caller; empty once the dictionary is gone.
  void ListExtensions(ZEMListPtrZEMPLMType& oList) const;
  // The descriptions of an object of this type: AllAttributes, then those of each extension
  // type (ListExtensions). Made once and handed out shared; the dictionary's changes and its
  // end drop them (a list handed out before keeps what it had).
  const ZEMListValZEMAttributeInfos& AttributeInfos() const { return _InfosMade ? _Infos : MakeAttributeInfos(); }

  // Set up by the dictionary while it loads.
  void SetSuperType(ZEMPLMType* super);
  void AddAttribute(ZEMPLMAttribute* attribute);
  void SetMeta(int meta) { _Definition.Meta = meta; }
  void ForgetDictionary() {
    _pDictionary = nullptr;
    DropAttributeInfos();
  }
  void DropAttributeInfos() {
    _Infos.RemoveAll();
    _InfosMade = false;
  }

 private:
  const ZEMListValZEMAttributeInfos& MakeAttributeInfos() const;
  // GetTypeId for an identifier that holds a type or a name: emptied, then filled.
  [[gnu::noinline]] HRESULT Refill(ZEMPLMTypeId& oId) const noexcept;

  Definition _Definition;
  ZEMVar<ZEMPLMType> _pSuper;                      // counted
  std::vector<ZEMVar<ZEMPLMAttribute>> _Attributes;  // counted
  ZEMPLMDictionary* _pDictionary;                  // borrowed; cleared when it goes
  mutable ZEMListValZEMAttributeInfos _Infos;      // counted attributes, see AttributeInfos
  mutable bool _InfosMade = false;
};

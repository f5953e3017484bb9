#pragma once
// A node of a session's navigation tree. The session keeps the node's data in tree order
// and makes this counted object the first time someone asks for the node; the object
// borrows the session and answers empty once the session is closed.
#include <cstdint>

#include "host/frame/ZEMINavigateObject.h"

class ZEMPLMSession;

class ZEMPLMNavNode : public virtual ZEMINavigateObject {
  ZEM_DECLARE_INTERFACE(ZEMPLMNavNode)
 public:
  ZEMPLMNavNode(ZEMPLMSession* session, std::uint32_t index, bool navigable);

  ZEMListValZEMUnicodeString* ListNodeTexts() override;
  ZEMListValZEMBaseUnknown_var* ListChildren() override;
  // A node made not navigable offers no ZEMINavigateObject.
  HRESULT QueryInterface(const IID& iid, void** ppv) override;

  // Whether the structure shows the node expanded when the tree is first built.
  bool IsInitiallyExpanded() const;
  bool IsNavigable() const { return _Navigable; }
  std::uint32_t GetIndex() const { return _Index; }
  ZEMPLMSession* GetSession() const { return _pSession; }
  // Called by the session when it closes.
  void ForgetSession() { _pSession = nullptr; }

 protected:
  ZEMPLMSession* _pSession;  // borrowed; null once the session is closed
  std::uint32_t _Index;
  bool _Navigable;
};

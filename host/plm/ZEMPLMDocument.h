#pragma once
// The document of a session (the edited contents): its label, and the root occurrence as
// its one child. Borrows the session; answers empty once it is closed.
#include "host/frame/ZEMINavigateObject.h"

class ZEMPLMSession;

class ZEMPLMDocument : public virtual ZEMINavigateObject {
  ZEM_DECLARE_INTERFACE(ZEMPLMDocument)
 public:
  explicit ZEMPLMDocument(ZEMPLMSession* session);
  ZEMListValZEMUnicodeString* ListNodeTexts() override;
  ZEMListValZEMBaseUnknown_var* ListChildren() override;
  void ForgetSession() { _pSession = nullptr; }

 private:
  ZEMPLMSession* _pSession;  // borrowed
};

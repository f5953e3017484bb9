#pragma once
// The editor of the active document: its root object (the edited contents) and its current
// selection.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMCSO;

class ZEMFrmEditor : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMFrmEditor)
 public:
  // An editor with an empty selection and no contents yet.
  ZEMFrmEditor();

  // The editor of the current host context, borrowed; null when no document is active.
  static ZEMFrmEditor* GetCurrentEditor();

  ZEMCSO* GetCSO() const { return _pCSO.get(); }  // borrowed
  // The document's root object, a counted reference for the caller; null when none is set.
  ZEMBaseUnknown_var GetEditedContents() const { return _pEditedContents; }
  void SetEditedContents(ZEMBaseUnknown* contents) { _pEditedContents = contents; }

 protected:
  ~ZEMFrmEditor() override;

 private:
  ZEMVar<ZEMCSO> _pCSO;                 // counted
  ZEMBaseUnknown_var _pEditedContents;  // counted
};

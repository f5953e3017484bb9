#pragma once
// The editor of the active document: its root object (the edited contents), its current
// selection, the report of the last search of its tree and why that search matched.
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMCSO;
class ZEMFrmMatchReasons;
class ZEMFrmSearchReport;

class ZEMFrmEditor : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMFrmEditor)
 public:
  // An editor with an empty selection and no contents yet.
  ZEMFrmEditor();

  // The editor of the current host context, borrowed; null when no document is active.
  static ZEMFrmEditor* GetCurrentEditor();

  ZEMCSO* GetCSO() const { return _pCSO.get(); }  // borrowed
  ZEMFrmSearchReport* GetSearchReport() const { return _pSearchReport.get(); }  // borrowed
  ZEMFrmMatchReasons* GetMatchReasons() const { return _pMatchReasons.get(); }  // borrowed
  // The document's root object, a counted reference for the caller; null when none is set.
  ZEMBaseUnknown_var GetEditedContents() const { return _pEditedContents; }
  void SetEditedContents(ZEMBaseUnknown* contents) { _pEditedContents = contents; }

 protected:
  ~ZEMFrmEditor() override;

 private:
  ZEMVar<ZEMCSO> _pCSO;                 // counted
  ZEMVar<ZEMFrmSearchReport> _pSearchReport;  // counted
  ZEMVar<ZEMFrmMatchReasons> _pMatchReasons;  // counted
  ZEMBaseUnknown_var _pEditedContents;  // counted
};

#pragma once
// A one-line text editor, read-only when made with the ReadOnly style. A validator and a
// maximum length filter what the user types: a typed text the validator finds invalid is
// refused, a longer one is cut. Return is passed on (the return-pressed notification) only
// when the validator accepts the text. Text set by program is only cut to the maximum length.
#include "host/ui/ZEMVidCtl.h"
#include "host/ui/ZEMVidIntValidator.h"

class ZEMVidCtlLineEditor : public ZEMVidCtl {
  ZEM_DECLARE_INTERFACE(ZEMVidCtlLineEditor)
  ZEM_VID_DECLARE_META
 public:
  enum Style { ReadOnly = 0x1 };
  static constexpr const char* ReturnPressedKind = "ZEMVidCtlLineEditor.ReturnPressed";
  static constexpr const char* ModifyKind = "ZEMVidCtlLineEditor.Modify";

  ZEMVidCtlLineEditor(ZEMCommand* parentCommand, const char* name, int style = 0)
      : ZEMVidCtl(parentCommand, name), _ReadOnly((style & ReadOnly) ? 1 : 0) {}

  void SetText(const ZEMUnicodeString& text);
  const ZEMUnicodeString& GetText() const { return _Text; }
  // 0: no limit. A shorter limit cuts the current text.
  void SetMaxLength(int length);
  int GetMaxLength() const { return _MaxLength; }
  void SetReadOnlyFlag(int readOnly);
  int GetReadOnlyFlag() const { return _ReadOnly; }
  // The editor takes a reference on the validator (counted); null removes it.
  void SetValidator(ZEMVidIntValidator* validator);
  ZEMVidIntValidator* GetValidator() const { return _pValidator; }

  ZEMNotification* GetReturnPressedNotification() { return GetNotification(ReturnPressedKind); }
  ZEMNotification* GetModifyNotification() { return GetNotification(ModifyKind); }

  // User entry points. Typing replaces the whole text and sends the modify notification;
  // E_INVALIDARG when the validator refuses it. Return gives S_FALSE when it is not passed on.
  HRESULT UserTypeText(const ZEMUnicodeString& text);
  HRESULT UserPressReturn();

 protected:
  ~ZEMVidCtlLineEditor() override = default;

 private:
  ZEMUnicodeString Cut(const ZEMUnicodeString& text) const;

  ZEMUnicodeString _Text;
  int _MaxLength = 0;
  int _ReadOnly;
  ZEMVar<ZEMVidIntValidator> _pValidator;  // counted
};

#pragma once
// The calendar: a non-modal window in which the user picks a day, then presses OK or Cancel
// (or Close, or closes the window). Each of these sends its own notification to the
// listeners; the calendar neither hides nor goes away by itself: its owner decides.
// SetVisibility(2) shows it and SetVisibility(4) hides it; GetVisibility answers 2 while shown.
#include <QDate>

#include "host/base/ZEMTime.h"
#include "host/ui/ZEMVidFraWindow.h"

class ZEMPLMDlgDate : public ZEMVidFraWindow {
  ZEM_DECLARE_INTERFACE(ZEMPLMDlgDate)
  ZEM_VID_DECLARE_META
 public:
  enum Visibility { Shown = 2, Hidden = 4 };
  static constexpr const char* OKKind = "ZEMPLMDlgDate.OK";
  static constexpr const char* CancelKind = "ZEMPLMDlgDate.Cancel";
  static constexpr const char* CloseButtonKind = "ZEMPLMDlgDate.Close";
  static constexpr const char* MDICloseKind = "ZEMPLMDlgDate.MDIClose";

  // `style` and `flags` are kept for the front-end (which buttons, week numbers...).
  ZEMPLMDlgDate(ZEMCommand* parent, const char* name, int style, int flags);

  // The day shown and picked; an invalid day (year, month and day -1) leaves none picked.
  void SetDate(int year, int month, int day);
  // E_FAIL, and the arguments unchanged, while no day is picked.
  HRESULT GetDate(int& oYear, int& oMonth, int& oDay) const;
  // The same with a host date: its day is shown; an unset date leaves none picked. GetDate
  // gives the picked day at 00:00:00.
  void SetDate(const ZEMTime& date);
  HRESULT GetDate(ZEMTime& oDate) const;
  bool HasDate() const { return _Date.isValid(); }
  int GetFlags() const { return _Flags; }

  void SetVisibility(int visibility) { SetVisibleFlag(visibility == Shown ? 1 : 0); }
  int GetVisibility() const { return GetVisibleFlag() ? Shown : Hidden; }

  ZEMNotification* GetDiaOKNotification() { return GetNotification(OKKind); }
  ZEMNotification* GetDiaCANCELNotification() { return GetNotification(CancelKind); }
  ZEMNotification* GetDiaCLOSENotification() { return GetNotification(CloseButtonKind); }
  ZEMNotification* GetMDICloseNotification() { return GetNotification(MDICloseKind); }
  ZEMNotification* GetWindCloseNotification() { return GetCloseNotification(); }

  // User entry points, refused (E_UNEXPECTED) while the calendar is not shown. A day that
  // does not exist is refused with E_INVALIDARG.
  HRESULT UserPickDate(int year, int month, int day);
  HRESULT UserPressOK();
  HRESULT UserPressCancel();
  HRESULT UserPressClose();
  HRESULT UserCloseMDI();

 protected:
  ~ZEMPLMDlgDate() override = default;

 private:
  HRESULT Press(const char* kind);

  QDate _Date;
  int _Flags;
};

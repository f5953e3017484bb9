/*
 * Holds the picked day in one QDate, whose validity also tells whether a day is picked. The
 * ZEMTime form of SetDate and UserPickDate both end in the three-integer SetDate, which changes
 * the day and tells the observer. The button entry points share Press, which sends a notification
 * and leaves the day alone, so a listener can still read it.
 */
#include "host/ui/ZEMPLMDlgDate.h"

#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMDlgDate)
ZEM_VID_IMPLEMENT_META(ZEMPLMDlgDate, ZEMVidFraWindow)

ZEMPLMDlgDate::ZEMPLMDlgDate(ZEMCommand* parent, const char* name, int style, int flags)
    : ZEMVidFraWindow(parent, name, style), _Flags(flags) {
  SetResizableFlag(0);
}

void ZEMPLMDlgDate::SetDate(int year, int month, int day) {
  QDate date(year, month, day);
  // An impossible day such as 30 February makes an invalid QDate, so it clears the pick; clearing
  // twice notifies once.
  if (date == _Date) return;
  _Date = date;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Date);
}

HRESULT ZEMPLMDlgDate::GetDate(int& oYear, int& oMonth, int& oDay) const {
  if (!_Date.isValid()) return E_FAIL;
  oYear = _Date.year();
  oMonth = _Date.month();
  oDay = _Date.day();
  return S_OK;
}

void ZEMPLMDlgDate::SetDate(const ZEMTime& date) {
  if (!date.GetStatus())
    SetDate(-1, -1, -1);
  else
    SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

HRESULT ZEMPLMDlgDate::GetDate(ZEMTime& oDate) const {
  if (!_Date.isValid()) return E_FAIL;
  ZEMTime day;
  day.SetDate(_Date.year(), _Date.month(), _Date.day());
  day.SetTime(0, 0, 0);
  oDate = day;
  return S_OK;
}

HRESULT ZEMPLMDlgDate::UserPickDate(int year, int month, int day) {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  // Checked before SetDate, which would take 31 April as no day and clear the current pick.
  if (!QDate::isValid(year, month, day)) return E_INVALIDARG;
  SetDate(year, month, day);
  return S_OK;
}

HRESULT ZEMPLMDlgDate::Press(const char* kind) {
  if (FAILED(CheckUserAction())) return E_UNEXPECTED;
  ZEMVar<ZEMVidWidget> self(this);  // a listener may ask for the calendar's destruction
  SendKindNotification(kind);
  return S_OK;
}

HRESULT ZEMPLMDlgDate::UserPressOK() { return Press(OKKind); }
HRESULT ZEMPLMDlgDate::UserPressCancel() { return Press(CancelKind); }
HRESULT ZEMPLMDlgDate::UserPressClose() { return Press(CloseButtonKind); }
HRESULT ZEMPLMDlgDate::UserCloseMDI() { return Press(MDICloseKind); }

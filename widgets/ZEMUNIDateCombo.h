#pragma once
// The date choice combo: a combo whose lines offer a blank line, today, before a date, after
// a date and another date. The last three open the host's calendar; once a day is picked
// there, an extra first line shows it ("< " in front for before, "> " for after). The combo
// yields the chosen day at 00:00:00 and its date choice mode:
//   0  on the day (the blank line, the today line, a new combo)
//   1  before the day
//   2  after the day
//   3  on a day picked in the calendar
// Modes 1 to 3 are set as soon as their line opens the calendar, before a day is picked.
//
// The combo owns the calendar while it is open: it holds its creation reference and hands it
// to the delayed destruction when the calendar closes.

#include "host/base/ZEMList.h"
#include "host/base/ZEMString.h"
#include "host/base/ZEMTime.h"
#include "host/base/ZEMUnicodeString.h"
#include "host/dialog/ZEMCommand.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"

class ZEMMetaClass;
class ZEMPLMDlgDate;
class ZEMSYPEventArgs;

class ZEMUNIDateCombo : public ZEMVidCtlSimpleCombo {
 public:
  // Mode values of GetDateMode.
  enum DateMode { OnDay = 0, BeforeDay = 1, AfterDay = 2, OnPickedDay = 3 };

  // A combo without lines and without date, mode 0. Call BuildLines once right after.
  ZEMUNIDateCombo(ZEMCommand* parentCommand, const ZEMString& name);

  // Fills the lines and binds the combo's own selection and drop-down events. Selects no
  // line. Meant to be called once: every call binds the two events again.
  void BuildLines();

  // The unset date clears the combo: no date, mode 0, the calendar closed, the blank line
  // selected when anything was shown. Any other date replaces the held date and rebuilds the
  // lines; it fails with 0x80004005, changing nothing, when the combo holds no date.
  HRESULT SetDateValue(const ZEMTime& date);
  // The held date; 0x80004005 and oDate untouched when there is none.
  HRESULT GetDateValue(ZEMTime& oDate) const;
  // The held date as "%m/%d/%y", without prefix; 0x80004005 and oText untouched when there
  // is none.
  HRESULT GetDateText(ZEMUnicodeString& oText) const;
  int GetDateMode() const { return _CurrentMode; }

  // Run-time class identification. MetaObject makes the meta-class on first use, under the
  // object modeler's lock; the event handlers of the combo cast their target with it.
  static ZEMMetaClass* MetaObject();
  ZEMMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

 protected:
  ~ZEMUNIDateCombo() override;

 private:
  void FillLines();
  void AddDateLine();
  void RefreshLines();
  void CloseCalendar();
  // The held date written with _DateFormat.
  ZEMUnicodeString FormatDate() const;

  // Combo events.
  void OnComboSelect(ZEMCommand* sender, ZEMSYPEventArgs* args);
  void OnPreDropDown(ZEMCommand* sender, ZEMSYPEventArgs* args);
  // Calendar notifications: OK; cancel, close, window close and MDI close.
  void OnCalendarOK(ZEMCommand* sender, ZEMNotification* notification, ZEMCommandClientData data);
  void OnCalendarCancel(ZEMCommand* sender, ZEMNotification* notification,
                        ZEMCommandClientData data);

  bool IsCalendarShown() const;

  ZEMTime _CurrentDate;                   // unset while the combo holds no date
  ZEMUnicodeString _DateFormat;           // of every date text the combo makes
  int _CurrentMode;                       // DateMode
  int _LineOffset;                        // 1 while line 0 shows the held date, else 0
  ZEMPLMDlgDate* _pCalendar;              // counted: the creation reference, while open
  ZEMListValZEMUnicodeString _LineTexts;  // the fixed lines, built once
  int _IgnoreNextSelect;                  // 1 while the combo's own selection is raised
  // The five calendar listeners, to remove them when the calendar closes (this host removes
  // a listener by the identifier AddAnalyseNotificationCB gave).
  ZEMCallback _CalendarCallbacks[5];
};

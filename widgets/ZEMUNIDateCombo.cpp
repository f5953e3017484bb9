#include "widgets/ZEMUNIDateCombo.h"

#include <atomic>
#include <mutex>

#include "host/frame/ZEMApplicationFrame.h"
#include "host/om/ZEMMetaClass.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "host/ui/ZEMSYPWRefMethEventHandler.h"

namespace {

constexpr const char* kCatalog = "ZEMUNISelectUnderDlg";
constexpr int kCalendarStyle = 0x40e00;
constexpr int kCalendarFlags = 7;
constexpr int kFixedLineCount = 5;

// Set once, on first retrieval. Read without the lock once set, so it is atomic.
std::atomic<ZEMMetaClass*> g_pZEMUNIDateComboMeta{nullptr};

ZEMUnicodeString CatalogText(const char* key) {
  return ZEMMsgCatalog::BuildMessage(kCatalog, key, nullptr, 0, ZEMUnicodeString());
}

// Today at 00:00:00.
ZEMTime StartOfToday() {
  ZEMTime today;
  today.SetTime(0, 0, 0, 0);
  return today;
}

}  // namespace

ZEMMetaClass* ZEMUNIDateCombo::MetaObject() {
  std::lock_guard<std::recursive_mutex> lock(om_guard);
  if (!g_pZEMUNIDateComboMeta.load(std::memory_order_relaxed))
    g_pZEMUNIDateComboMeta.store(
        fct_RetrieveMetaObject("ZEMUNIDateCombo", 1, ZEMVidCtlSimpleCombo::MetaObject(), "ZEMNull",
                               "ARQUniversalCommands", sizeof(ZEMUNIDateCombo)),
        std::memory_order_release);
  return g_pZEMUNIDateComboMeta.load(std::memory_order_relaxed);
}

ZEMMetaClass* ZEMUNIDateCombo::GetMetaObject() const {
  if (ZEMMetaClass* meta = g_pZEMUNIDateComboMeta.load(std::memory_order_acquire)) return meta;
  return MetaObject();
}

const char* ZEMUNIDateCombo::IsA() const { return GetMetaObject()->IsA(); }

int ZEMUNIDateCombo::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

ZEMUNIDateCombo::ZEMUNIDateCombo(ZEMCommand* parentCommand, const ZEMString& name)
    : ZEMVidCtlSimpleCombo(parentCommand, name, 0),
      _CurrentDate(),
      _DateFormat("%m/%d/%y"),
      _CurrentMode(0),
      _LineOffset(0),
      _pCalendar(nullptr),
      _LineTexts(),
      _IgnoreNextSelect(0),
      _CalendarCallbacks{} {
  _CurrentDate.SetDate(-1, -1, -1, 0);
}

ZEMUNIDateCombo::~ZEMUNIDateCombo() {
  // The calendar is a child command of the combo and goes with it: its creation reference
  // goes to the delayed destruction, without closing it first (its listeners die with the
  // combo).
  if (_pCalendar) _pCalendar->RequestDelayedDestruction();
  _pCalendar = nullptr;
}

void ZEMUNIDateCombo::BuildLines() {
  if (_LineTexts.IsEmpty()) {
    _LineTexts.Append(ZEMUnicodeString(" "));
    _LineTexts.Append(CatalogText("DateToday"));
    _LineTexts.Append(CatalogText("DateBefore"));
    _LineTexts.Append(CatalogText("DateAfter"));
    _LineTexts.Append(CatalogText("DateOther"));
  }
  FillLines();
  using Handler = ZEMSYPWRefMethEventHandler<ZEMUNIDateCombo>;
  Handler::Bind(this, ZEMVidCtlBaseCombo::ComboPreDropDown(), this,
                &ZEMUNIDateCombo::OnPreDropDown);
  Handler::Bind(this, ZEMVidCtlBaseCombo::ComboSelect(), this, &ZEMUNIDateCombo::OnComboSelect);
}

HRESULT ZEMUNIDateCombo::SetDateValue(const ZEMTime& date) {
  if (!date.GetStatus()) {
    // Cleared, the combo keeps nothing of the earlier choice: a mode without a date, or a
    // calendar whose day would come back with no mode, would turn into a stale criterion.
    const bool shown = _CurrentDate.GetStatus() || _pCalendar;
    CloseCalendar();
    _CurrentDate.SetDate(-1, -1, -1, 0);
    _CurrentMode = OnDay;
    if (shown) RefreshLines();
    return S_OK;
  }
  if (!_CurrentDate.GetStatus()) return E_FAIL;
  _CurrentDate = date;
  RefreshLines();
  return S_OK;
}

HRESULT ZEMUNIDateCombo::GetDateValue(ZEMTime& oDate) const {
  if (!_CurrentDate.GetStatus()) return E_FAIL;
  oDate = _CurrentDate;
  return S_OK;
}

HRESULT ZEMUNIDateCombo::GetDateText(ZEMUnicodeString& oText) const {
  if (!_CurrentDate.GetStatus()) return E_FAIL;
  oText = FormatDate();
  return S_OK;
}

ZEMUnicodeString ZEMUNIDateCombo::FormatDate() const {
  return _CurrentDate.ConvertToString(_DateFormat, 0);
}

void ZEMUNIDateCombo::FillLines() {
  // The toolkit's SetLine takes no extra texts; the lines carry no image.
  Clear();
  AddDateLine();
  // _LineTexts is empty only when BuildLines has not run: then there is nothing to show.
  if (_LineTexts.Size() < kFixedLineCount) return;
  for (int i = 0; i < 4; ++i) SetLine(_LineTexts[i + 1], nullptr, _LineOffset + i, 0);
  SetImageDimension(16, 16);
  SetLine(_LineTexts[5], nullptr, _LineOffset + 4, 0);
  SetMaxVisibleItems(GetLineCount());
}

void ZEMUNIDateCombo::AddDateLine() {
  _LineOffset = 0;
  if (!_CurrentDate.GetStatus() || _CurrentMode == OnDay) return;
  ZEMUnicodeString text;
  if (_CurrentMode == BeforeDay)
    text = ZEMUnicodeString("< ");
  else if (_CurrentMode == AfterDay)
    text = ZEMUnicodeString("> ");
  text.Append(FormatDate());
  SetLine(text, nullptr, 0, 1);
  _LineOffset = 1;
}

void ZEMUNIDateCombo::RefreshLines() {
  FillLines();
  int line = _LineOffset;  // no date: the blank line
  if (_CurrentDate.GetStatus()) {
    ZEMTimeSpan d = _CurrentDate - StartOfToday();
    if (_CurrentMode == OnDay && d >= ZEMTimeSpan() && d < ZEMTimeSpan(1, 0, 0, 0))
      line = _LineOffset + 1;  // today
    else
      line = 0;  // the date line, or the blank line when there is none
  }
  _IgnoreNextSelect = 1;
  SetSelectedIndex(line);
  // The event is raised nested in SetSelectedIndex; when it was not (no such line, no
  // memory for its arguments) the flag must not swallow the user's next choice.
  _IgnoreNextSelect = 0;
  SetMaxVisibleItems(GetLineCount());
}

bool ZEMUNIDateCombo::IsCalendarShown() const {
  return _pCalendar && _pCalendar->GetVisibility() == ZEMPLMDlgDate::Shown;
}

void ZEMUNIDateCombo::OnComboSelect(ZEMCommand*, ZEMSYPEventArgs*) {
  if (_IgnoreNextSelect == 1) {
    _IgnoreNextSelect = 0;
    return;
  }
  if (IsCalendarShown()) {
    // A line chosen while the calendar is up only closes it.
    CloseCalendar();
    RefreshLines();
    return;
  }
  const int i = GetSelectedIndex();
  if (i < 1) return;  // the blank line or the date line

  if (i >= _LineOffset + 2 && i <= _LineOffset + 4) {
    // A calendar that someone else hid is still ours: close it before opening another.
    CloseCalendar();
    ZEMApplicationFrame* frame = ZEMApplicationFrame::GetFrame();
    ZEMCommand* parent = frame ? frame->GetMainWindow() : nullptr;
    _pCalendar = new ZEMPLMDlgDate(parent, "Calendar", kCalendarStyle, kCalendarFlags);
    if (!_pCalendar) {
      RefreshLines();  // no memory: nothing opens, the lines show the held state again
      return;
    }
    _pCalendar->SetFather(this);
    ZEMNotification* notifications[5] = {
        _pCalendar->GetDiaOKNotification(), _pCalendar->GetDiaCANCELNotification(),
        _pCalendar->GetDiaCLOSENotification(), _pCalendar->GetMDICloseNotification(),
        _pCalendar->GetWindCloseNotification()};
    for (int n = 0; n < 5; ++n) {
      // A missing notification would make the listener hear every kind: skip it.
      if (!notifications[n]) continue;
      _CalendarCallbacks[n] =
          n == 0 ? AddAnalyseNotificationCB(_pCalendar, notifications[n],
                                            &ZEMUNIDateCombo::OnCalendarOK, nullptr)
                 : AddAnalyseNotificationCB(_pCalendar, notifications[n],
                                            &ZEMUNIDateCombo::OnCalendarCancel, nullptr);
    }
    _pCalendar->SetDate(_CurrentDate);
    _pCalendar->SetVisibility(ZEMPLMDlgDate::Shown);
    _CurrentMode = i - _LineOffset - 1;  // 1 before, 2 after, 3 another date
    return;
  }

  _CurrentMode = OnDay;
  if (i == _LineOffset + 1) {
    _CurrentDate = StartOfToday();
  } else if (i == _LineOffset) {
    _CurrentDate.SetDate(-1, -1, -1, 0);
    RefreshLines();
  }
}

void ZEMUNIDateCombo::OnPreDropDown(ZEMCommand*, ZEMSYPEventArgs*) {
  if (!IsCalendarShown()) return;
  CloseCalendar();
  RefreshLines();
}

void ZEMUNIDateCombo::OnCalendarOK(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  if (_pCalendar) {
    _pCalendar->SetVisibility(ZEMPLMDlgDate::Hidden);
    // A calendar without a picked day leaves the combo without date.
    _CurrentDate.SetDate(-1, -1, -1, 0);
    _pCalendar->GetDate(_CurrentDate);
    _CurrentDate.SetTime(0, 0, 0, 0);
    if (_CurrentDate.GetStatus()) RefreshLines();
  }
  CloseCalendar();
}

void ZEMUNIDateCombo::OnCalendarCancel(ZEMCommand*, ZEMNotification*, ZEMCommandClientData) {
  CloseCalendar();
  RefreshLines();
}

void ZEMUNIDateCombo::CloseCalendar() {
  if (!_pCalendar) return;
  _pCalendar->SetVisibility(ZEMPLMDlgDate::Hidden);
  for (ZEMCallback& callback : _CalendarCallbacks) {
    if (callback) RemoveAnalyseNotificationCB(callback);
    callback = 0;
  }
  // The request takes over the creation reference.
  _pCalendar->RequestDelayedDestruction();
  _pCalendar = nullptr;
}

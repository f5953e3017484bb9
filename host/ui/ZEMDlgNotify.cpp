/*
 * Runs a message window as one blocking call. DisplayBlocked opens the wait and hands the window
 * to the process-wide runner; the UserAnswer made before RunModal returns stores the result that
 * DisplayBlocked gives back. _InModal and _Answer together form the gate that lets one answer
 * through per wait.
 */
#include "host/ui/ZEMDlgNotify.h"

#include "host/ui/ZEMCheckReport.h"
#include "host/ui/ZEMVidObserver.h"

ZEM_IMPLEMENT_INTERFACE(ZEMDlgNotify)
ZEM_VID_IMPLEMENT_META(ZEMDlgNotify, ZEMVidFraWindow)

namespace {
ZEMDlgModalRunner* g_pRunner = nullptr;  // borrowed: the front-end
}

ZEMDlgNotify::ZEMDlgNotify(ZEMCommand* parent, const char* name, int style)
    : ZEMVidFraWindow(parent, name, style) {
  SetResizableFlag(0);
}

void ZEMDlgNotify::SetText(const ZEMUnicodeString& text) {
  if (text == _Text) return;
  _Text = text;
  ZEMVidObserver::NotifyPropertyChanged(this, ZEMVidProperty::Text);
}

int ZEMDlgNotify::GetAnswerButtons() const {
  const int style = GetStyle();
  int buttons = Closed;
  if (style & OKCancelButtons) buttons |= OK | Cancel;
  if (style & YesNoButtons) buttons |= Yes | No;
  if (style & YesNoCancelButtons) buttons |= Yes | No | Cancel;
  // Closed alone means the style named no button set, so OK is added: style 0 gives 0x11,
  // OKCancelButtons gives 0x13.
  if ((style & OKButton) || buttons == Closed) buttons |= OK;
  return buttons;
}

int ZEMDlgNotify::GetIcon() const {
  // With several icon bits set, the first in this list wins.
  for (int icon : {InformationIcon, WarningIcon, ErrorIcon, QuestionIcon})
    if (GetStyle() & icon) return icon;
  return 0;
}

int ZEMDlgNotify::DisplayBlocked(const ZEMUnicodeString& text, const ZEMUnicodeString& title) {
  ZEMVar<ZEMVidWidget> self(this);
  SetText(text);
  SetTitle(title);
  // Cleared before the wait opens, because UserAnswer refuses while an answer is stored, even one
  // from an earlier display.
  _Answer = NoAnswer;
  _InModal = true;
  SetVisibleFlag(1);
  if (g_pRunner)
    g_pRunner->RunModal(this);
  else
    ZEMCheckReport::Report("ZEMDlgNotify::DisplayBlocked without a front-end", GetName());
  // A runner that returns without an answer counts as a close, but no CloseKind is sent on this
  // path.
  if (_Answer == NoAnswer) _Answer = Closed;
  _InModal = false;
  SetVisibleFlag(0);
  return _Answer;
}

HRESULT ZEMDlgNotify::UserAnswer(int answer) {
  if (!_InModal || _Answer != NoAnswer) return E_UNEXPECTED;
  // The last test refuses several bits at once: OK | Cancel is 3, and 3 & 2 is not 0, while Cancel
  // alone gives 2 & 1 = 0.
  if (answer == NoAnswer || (answer & ~GetAnswerButtons()) || (answer & (answer - 1)))
    return E_INVALIDARG;
  _Answer = answer;
  if (answer == Closed) SendKindNotification(CloseKind);
  return S_OK;
}

ZEMDlgModalRunner* ZEMDlgNotify::SetModalRunner(ZEMDlgModalRunner* runner) {
  ZEMDlgModalRunner* previous = g_pRunner;
  g_pRunner = runner;
  return previous;
}

ZEMDlgModalRunner* ZEMDlgNotify::GetModalRunner() { return g_pRunner; }

/*
 * Keeps two actions and their status bar buttons in step with the editor's search report, and
 * carries the actions out. update() reads the report and decides what is offered; reveal() and
 * applyAgain() run through the user action recorder and then call update() again, since they may
 * have changed the count. The host context is fetched through a function on each use, so a context
 * that has gone shows up as null rather than as a dangling pointer.
 */
#include "app/desk/ZEMDeskSearchStatus.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMNavigController.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtUserAction.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidFraWindow.h"

namespace {
constexpr const char* kPanel = "SelectUnder_MainPanel";

QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}
}  // namespace

ZEMDeskSearchStatus::ZEMDeskSearchStatus(QStatusBar* bar, QMenu* viewMenu,
                                         std::function<ZEMHostContext*()> context, QObject* parent)
    : QObject(parent),
      _Context(std::move(context)),
      _pReveal(new QAction(T("Action.Reveal", "&Reveal Hidden Matches"), this)),
      _pApplyAgain(new QAction(T("Action.ApplyAgain", "Apply &Again"), this)),
      _pRevealButton(new QToolButton(bar)),
      _pApplyAgainButton(new QToolButton(bar)) {
  _pReveal->setObjectName(QStringLiteral("RevealAction"));
  _pReveal->setToolTip(
      T("Action.Reveal.Tip", "Expand the branches that hold the hidden matches and apply again"));
  _pApplyAgain->setObjectName(QStringLiteral("ApplyAgainAction"));
  _pApplyAgain->setToolTip(T("Action.ApplyAgain.Tip", "The count is out of date: apply again"));
  connect(_pReveal, &QAction::triggered, this, [this] { reveal(); });
  connect(_pApplyAgain, &QAction::triggered, this, [this] { applyAgain(); });
  if (viewMenu) {
    viewMenu->addSeparator();
    viewMenu->addAction(_pReveal);
  }
  _pRevealButton->setObjectName(QStringLiteral("RevealButton"));
  // The button takes its text, tool tip and enabled state from the action, and a click triggers
  // the action.
  _pRevealButton->setDefaultAction(_pReveal);
  _pRevealButton->setAutoRaise(true);
  _pApplyAgainButton->setObjectName(QStringLiteral("ApplyAgainButton"));
  _pApplyAgainButton->setDefaultAction(_pApplyAgain);
  _pApplyAgainButton->setAutoRaise(true);
  if (bar) {
    bar->addPermanentWidget(_pApplyAgainButton);
    bar->addPermanentWidget(_pRevealButton);
  }
  // Sets the first state, so that neither button shows before there is a report to act on.
  update();
}

ZEMFrmSearchReport* ZEMDeskSearchStatus::report() const {
  ZEMHostContext* context = _Context ? _Context() : nullptr;
  ZEMFrmEditor* editor = context ? context->GetEditor() : nullptr;
  return editor ? editor->GetSearchReport() : nullptr;
}

// At most one button shows. A current report with 3 hidden matches offers Reveal, a stale one
// offers only Apply Again because its hidden count is not used, and no report offers neither.
void ZEMDeskSearchStatus::update() {
  ZEMFrmSearchReport* r = report();
  const bool current = r && r->HasReport() && !r->IsStale();
  const int hidden = current ? r->GetHiddenCount() : 0;
  _pReveal->setEnabled(hidden > 0);
  if (hidden > 0) {
    const ZEMUnicodeString count(QString::number(hidden));
    ZEMUnicodeString text =
        ZEMMsgCatalog::BuildMessage("ZEMDeskHost", "Status.Reveal", &count, 1, ZEMUnicodeString());
    // Used when the catalog yields no text: a count of 3 becomes "Reveal 3 more".
    if (text.IsEmpty())
      text = ZEMMsgCatalog::Substitute(ZEMUnicodeString("Reveal %1 more"), &count, 1);
    // Set on the button alone, so the menu entry keeps its general wording. It has to follow
    // setEnabled(), because a change of the default action makes the button take the action's text
    // again.
    _pRevealButton->setText(text.Qt());
  }
  _pRevealButton->setVisible(hidden > 0);
  const bool stale = r && r->HasReport() && r->IsStale();
  _pApplyAgain->setEnabled(stale);
  _pApplyAgainButton->setVisible(stale);
}

bool ZEMDeskSearchStatus::reveal() {
  ZEMFrmSearchReport* r = report();
  ZEMHostContext* context = _Context ? _Context() : nullptr;
  // Repeats the conditions of update(), as reveal() can also be called directly and not only
  // through the enabled action.
  if (!r || !context || !r->HasReport() || r->IsStale() || r->GetHiddenCount() == 0) return false;
  // Recorded as the panel's button, which does the same.
  const HRESULT rc = ZEMQtUserAction::Run(
      ZEMQtUserAction::Make("click", {ZEMQtUserAction::Text(ZEMUnicodeString("Btn_Reveal"))}),
      [context] {
        // The editor and its report are looked up again when the action runs; if either is missing
        // the action fails with E_FAIL.
        ZEMFrmEditor* editor = context->GetEditor();
        ZEMFrmSearchReport* searched = editor ? editor->GetSearchReport() : nullptr;
        return searched ? searched->Reveal(context->GetNavigController()) : E_FAIL;
      });
  update();
  // Only S_OK counts as done here, so another success code gives false; applyAgain() accepts any
  // success code.
  return rc == S_OK;
}

bool ZEMDeskSearchStatus::applyAgain() {
  // The cast gives null both when no such window is shown and when the window is not a dialog.
  auto* panel = dynamic_cast<ZEMVidFraDialog*>(ZEMVidFraWindow::FindShownWindow(kPanel));
  if (!panel) return false;
  // Holds a reference during the click, so the panel outlives the call even if applying closes it.
  ZEMVar<ZEMVidFraDialog> keep(panel);
  const HRESULT rc = ZEMQtUserAction::Run(
      ZEMQtUserAction::Make("button", {ZEMQtUserAction::Text(ZEMUnicodeString(kPanel)),
                                       ZEMQtUserAction::Number(ZEMVidFraDialog::Apply)}),
      [panel] { return panel->UserClickButton(ZEMVidFraDialog::Apply); });
  update();
  return SUCCEEDED(rc);
}

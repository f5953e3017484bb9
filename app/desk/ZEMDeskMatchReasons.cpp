/*
 * Turns the two notifications of the editor's match reasons into status bar text, a current tree
 * row and a highlighted dock row. A nested listener command subscribes to both and forwards each
 * to a callback of its owner: a change rebuilds the date text and drops an outdated reason, a step
 * describes the current object and moves the tree and the dock to it. The handlers look the match
 * reasons up again through the host context on each call, so a context that has become null leaves
 * them with empty texts. stop() ends the subscription and forgets the context, and the destructor
 * calls it too.
 */
#include "app/desk/ZEMDeskMatchReasons.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <functional>
#include <memory>

#include "app/desk/ZEMDeskPropertiesDock.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMFrmDateMeaning.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmMatchReasons.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/qt/ZEMQtResources.h"
#include "host/qt/ZEMQtTreeView.h"
#include "host/ui/ZEMVidFraWindow.h"

namespace {
constexpr const char* kPanel = "SelectUnder_MainPanel";

// Null when the context or its editor is missing, so callers test one result instead of each step.
ZEMFrmMatchReasons* Reasons(ZEMHostContext* context) {
  ZEMFrmEditor* editor = context ? context->GetEditor() : nullptr;
  return editor ? editor->GetMatchReasons() : nullptr;
}
}  // namespace

// Hears the match reasons' notifications for the window (host notifications go to commands).
class ZEMDeskMatchReasons::Listener : public ZEMCommand {
 public:
  // Reads the notifications from `reasons` at once, so it must not be null; the owner creates a
  // listener only when it has found one.
  Listener(ZEMFrmMatchReasons* reasons, std::function<void()> changed, std::function<void()> stepped)
      : ZEMCommand("DeskMatchReasons"), _Changed(std::move(changed)), _Stepped(std::move(stepped)) {
    _Callbacks[0] = AddAnalyseNotificationCB(reasons, reasons->GetChangeNotification(), &Listener::OnChanged, nullptr);
    _Callbacks[1] = AddAnalyseNotificationCB(reasons, reasons->GetStepNotification(), &Listener::OnStepped, nullptr);
  }
  // Clears the callback ids so that a second call removes nothing, and drops both functions
  // because they capture the owner: a listener still referenced elsewhere can then no longer call
  // into it.
  void Stop() {
    for (ZEMCallback& callback : _Callbacks)
      if (callback) RemoveAnalyseNotificationCB(callback);
    _Callbacks[0] = _Callbacks[1] = 0;
    _Changed = _Stepped = nullptr;
  }
  void OnChanged(ZEMCommand*, ZEMNotification*, void*) {
    if (_Changed) _Changed();
  }
  void OnStepped(ZEMCommand*, ZEMNotification*, void*) {
    if (_Stepped) _Stepped();
  }

 protected:
  // Not public because the lifetime goes by the reference count; holders release the listener
  // instead of deleting it.
  ~Listener() override = default;

 private:
  std::function<void()> _Changed, _Stepped;
  ZEMCallback _Callbacks[2] = {0, 0};
};

ZEMDeskMatchReasons::ZEMDeskMatchReasons(ZEMHostContext* context, QStatusBar* bar, ZEMQtTreeView* tree,
                                         ZEMDeskPropertiesDock* dock, QObject* parent)
    : QObject(parent), _pContext(context), _pTree(tree), _pDock(dock), _pReason(new QLabel(bar)), _pDate(new QLabel(bar)) {
  _pReason->setObjectName(QStringLiteral("MatchReason"));
  _pDate->setObjectName(QStringLiteral("DateMeaning"));
  for (QLabel* label : {_pReason, _pDate}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    bar->addWidget(label, 1);
  }
  // Without match reasons at this moment no listener is made, and no later call makes one;
  // refresh() still looks them up each time.
  if (ZEMFrmMatchReasons* reasons = Reasons(context))
    _pListener = ZEMVar<Listener>::Adopt(
        new Listener(reasons, [this] { onChanged(); }, [this] { onStepped(); }));
}

ZEMDeskMatchReasons::~ZEMDeskMatchReasons() { stop(); }

void ZEMDeskMatchReasons::stop() {
  // The listener is stopped before its reference is released, since releasing alone would not end
  // the subscription if another reference remained. After an explicit stop() the destructor finds
  // a null listener and has nothing left to undo.
  if (_pListener) _pListener->Stop();
  _pListener = nullptr;
  _pContext = nullptr;
}

void ZEMDeskMatchReasons::refresh() {
  ZEMFrmMatchReasons* reasons = Reasons(_pContext);
  auto criteria = reasons ? reasons->GetCriteria() : nullptr;
  // Days and DateModes are paired by index, and a day without a mode uses 0. With three days and
  // one mode, the first day takes that mode and the other two take 0, giving three texts joined by
  // "; ".
  QStringList lines;
  // Only beside the panel: what its date values will compare.
  if (criteria && criteria->Date && ZEMVidFraWindow::FindShownWindow(kPanel))
    for (std::size_t i = 0; i < criteria->Days.size(); ++i)
      lines << ZEMFrmDateMeaning::Describe(criteria->Attribute,
                                           i < criteria->DateModes.size() ? criteria->DateModes[i] : 0,
                                           criteria->Days[i])
                   .Qt();
  // No match reasons, no date criterion and a hidden panel all end in an empty list, which clears
  // the text and hides the label.
  _pDate->setText(lines.join(QStringLiteral("; ")));
  _pDate->setVisible(!lines.isEmpty());
}

void ZEMDeskMatchReasons::onChanged() {
  refresh();
  // A new Apply or the end of the search: the step's reason no longer stands.
  ZEMFrmMatchReasons* reasons = Reasons(_pContext);
  // A change that leaves an object current keeps its reason and highlight.
  if (!reasons || !reasons->GetCurrent()) {
    _pReason->clear();
    _pReason->hide();
    _pDock->highlightAttribute(QString());
  }
}

void ZEMDeskMatchReasons::onStepped() {
  ZEMFrmMatchReasons* reasons = Reasons(_pContext);
  ZEMBaseUnknown* current = reasons ? reasons->GetCurrent() : nullptr;
  const ZEMFrmMatchReasons::Reason* reason = current ? reasons->Find(current) : nullptr;
  // Three outcomes: a recorded reason is described, a current object without one is said to have
  // been selected earlier, and no current object gives an empty text that hides the label.
  _pReason->setText(reason ? ZEMFrmMatchReasons::Describe(*reason).Qt()
                           : current ? ZEMQtResources::Text("ZEMDeskHost", "Reason.Kept",
                                                            "Selected before this search")
                                     : QString());
  _pReason->setVisible(!_pReason->text().isEmpty());

  // The marked object becomes the tree's current row, without changing the selection: the
  // properties dock follows it.
  auto path = ZEMQueryVar<ZEMPathElement>(current);
  ZEMNavigController* controller = _pContext ? _pContext->GetNavigController() : nullptr;
  if (path && controller && path->GetLeaf()) {
    // The list is owned here and freed at the end of the block. It counts from 1, so [1] is the
    // first associated element, the only one used.
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(controller->GetAssociatedElements(path->GetLeaf()));
    auto node = shown && !shown->IsEmpty() ? ZEMQueryVar<ZEMIGraphNode>((*shown)[1]) : nullptr;
    const QModelIndex index = node ? _pTree->viewIndex(node.get()) : QModelIndex();
    if (index.isValid() && _pTree->selectionModel())
      _pTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  // An attribute rule highlights its own attribute and a type rule the row with the translated
  // "Type" label; other rules leave the name empty, which clears the highlight.
  QString attribute;
  if (reason && reason->Under) {
    if (reason->Under->rule == ZEMFrmMatchReasons::Criteria::AttributeRule)
      attribute = reason->Under->Attribute.Qt();
    else if (reason->Under->rule == ZEMFrmMatchReasons::Criteria::TypeRule)
      attribute = ZEMQtResources::Text("ZEMQtBrowser", "Property.Type", "Type");
  }
  // Comes after the row change, because the dock looks the name up in the rows of the node it
  // shows by then.
  _pDock->highlightAttribute(attribute);
}

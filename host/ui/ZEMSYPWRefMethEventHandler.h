#pragma once
// An event handler that calls a member function of its target through a weak reference: it
// neither keeps the target alive nor calls it once it is gone. The target is cast by its
// meta-class (IsAKindOf) to the target class, the arguments to the argument class; a failed
// cast or a handler without member function reports the host's pointer check and does
// nothing more.
//
//   ZEMSYPWRefMethEventHandler<ZEMMyPanel>::Bind(combo, ZEMVidCtlBaseCombo::ComboSelect(),
//                                               this, &ZEMMyPanel::OnTypeSelected);
#include "host/dialog/ZEMCommand.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/ui/ZEMCheckReport.h"
#include "host/ui/ZEMSYPEventArgs.h"
#include "host/ui/ZEMSYPEventHandler.h"
#include "host/ui/ZEMVidWidget.h"

template <class Target, class Args = ZEMSYPEventArgs>
class ZEMSYPWRefMethEventHandler : public ZEMSYPEventHandler {
 public:
  using Method = void (Target::*)(ZEMCommand* sender, Args* args);

  // The binding: creates a handler of `method` on `target` and adds it to `support` for
  // `event`; the widget keeps the only reference. Checks reported, and nothing bound: a null
  // widget ("i_pSupport"), a null event ("i_pEvent"). A target that is not its own
  // implementation (an extension) is reported and left out: the handler is bound, drops
  // every event.
  static HRESULT Bind(ZEMVidWidget* support, const ZEMSYPEvent* event, ZEMBaseUnknown* target,
                      Method method) {
    if (!support) {
      ZEMCheckReport::Report("i_pSupport");
      return E_INVALIDARG;
    }
    if (!event) {
      ZEMCheckReport::Report("i_pEvent");
      return E_INVALIDARG;
    }
    auto handler = ZEMVar<ZEMSYPWRefMethEventHandler>::Adopt(new ZEMSYPWRefMethEventHandler(method));
    if (!handler) return E_OUTOFMEMORY;
    if (target && target->GetImpl(0) == target)
      handler->SetTarget(target);
    else
      ZEMCheckReport::Report("i_pObj->GetImpl() == i_pObj",
                             "i_pObj may be an extension; referencing an extension with a "
                             "weak-ref is not possible.");
    return support->AddHandler(event, handler, 0);
  }

  explicit ZEMSYPWRefMethEventHandler(Method method) : _pMemberFunc(method) {}

  void SetTarget(ZEMBaseUnknown* target) { _Target.Set(target); }

  void Invoke(ZEMCommand* sender, ZEMSYPEventArgs* args) override {
    Args* typed = dynamic_cast<Args*>(args);
    if (!typed) {
      ZEMCheckReport::Report("pArgs");
      return;
    }
    if (!_pMemberFunc) {
      ZEMCheckReport::Report("_pMemberFunc != NULL");
      return;
    }
    ZEMBaseUnknown_var target = _Target.Get();
    if (!target) return;  // the target is gone: the event is dropped
    Target* object = target->IsAKindOf(Target::MetaObject()->IsA())
                         ? dynamic_cast<Target*>(target.get())
                         : nullptr;
    if (!object) {
      ZEMCheckReport::Report("pObj");
      return;
    }
    (object->*_pMemberFunc)(sender, typed);
  }

  bool IsTargetGone() const override { return _Target.IsGone(); }

 protected:
  ~ZEMSYPWRefMethEventHandler() override = default;

 private:
  Method _pMemberFunc;
  ZEMBaseUnknown_WR _Target;  // weak
};

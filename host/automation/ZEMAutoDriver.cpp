/*
 * Plays user actions on the host by code: starting commands, working the tree, using widgets and
 * windows, answering messages. Each action method builds a record entry and passes it with a
 * lambda to the two-argument Play, which runs the lambda inside the dispatch loop and writes the
 * entry to the capturing main record only on success. Replay goes the other way: it reads entries
 * back and the one-argument Play turns each verb into the same method call. Failures return an
 * HRESULT and usually leave their explanation in _LastError. While it lives, the driver is also
 * the modal runner, so message windows are answered from a queue or a callback. The Get and Is
 * methods only read state and are not recorded.
 */
#include "host/automation/ZEMAutoDriver.h"

#include <memory>

#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMDelayedCall.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMImmNavTreeServices.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMFillDictionary.h"
#include "host/ui/ZEMDlgNotify.h"
#include "host/ui/ZEMPLMDlgDate.h"
#include "host/ui/ZEMVidCtlButton.h"
#include "host/ui/ZEMVidCtlLineEditor.h"
#include "host/ui/ZEMVidCtlSimpleCombo.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "host/ui/ZEMVidGPLabel.h"

namespace {

using Entry = ZEMRecord::Entry;
using Arg = ZEMRecord::Arg;

// One table serves both directions, so a name written by RunModal reads back as the same answer.
// NoAnswer is left out on purpose of lookups: AnswerOf returns it to mean that the name is
// unknown.
const struct {
  int answer;
  const char* name;
} kAnswers[] = {{ZEMDlgNotify::OK, "OK"},
                {ZEMDlgNotify::Cancel, "Cancel"},
                {ZEMDlgNotify::Yes, "Yes"},
                {ZEMDlgNotify::No, "No"},
                {ZEMDlgNotify::Closed, "Closed"}};

// Gives null for a value that is not in the table.
const char* AnswerName(int answer) {
  for (const auto& a : kAnswers)
    if (a.answer == answer) return a.name;
  return nullptr;
}

// The match is exact, case included: "Yes" is found, "yes" gives NoAnswer.
int AnswerOf(const std::string& name) {
  for (const auto& a : kAnswers)
    if (name == a.name) return a.answer;
  return ZEMDlgNotify::NoAnswer;
}

// The line number is 0 because an entry built here was not read from a record; Replay uses the
// line of the entries that ReadNext fills.
Entry Make(const char* verb, std::vector<Arg> args) { return Entry{verb, std::move(args), 0}; }
Arg T(const ZEMUnicodeString& text) { return Arg::MakeText(text); }
Arg N(long long n) { return Arg::MakeNumber(n); }

// A null graph node is passed on as a null node, so callers need no check of their own.
ZEMUnicodeString LabelOf(ZEMIGraphNode* node) {
  return ZEMImmNavTreeServices::GetNodeLabel(node ? node->GetNode() : nullptr);
}

std::string Quoted(const ZEMUnicodeString& text) { return "\"" + text.ToUtf8() + "\""; }

// Used in messages only: the labels "A" and "B" give [A / B], and an empty path gives [].
std::string Show(const ZEMAutoDriver::LabelPath& path) {
  std::string out;
  for (const auto& label : path) out += (out.empty() ? "" : " / ") + label.ToUtf8();
  return "[" + out + "]";
}

}  // namespace

// SetModalRunner hands back the runner it replaces, and the destructor puts that one back. Drivers
// that overlap must therefore be destroyed in reverse order of creation, or an earlier runner is
// restored too soon.
ZEMAutoDriver::ZEMAutoDriver(ZEMHostContext* context)
    : _pContext(context), _pPreviousRunner(ZEMDlgNotify::SetModalRunner(this)) {}

ZEMAutoDriver::~ZEMAutoDriver() { ZEMDlgNotify::SetModalRunner(_pPreviousRunner); }

// Not an action: it writes no entry and leaves _LastError as it was.
int ZEMAutoDriver::Wait() { return ZEMDelayedCall::RunPending(); }

// A context given to the constructor always wins. Without one the current context is looked up at
// every call, so the driver follows a change of current context between actions.
ZEMHostContext* ZEMAutoDriver::Context() const {
  return _pContext ? _pContext : ZEMHostContext::GetCurrent();
}

// Returns E_FAIL so that an action can store its message and leave in one statement. Methods that
// return a pointer call it for the message alone and return null.
HRESULT ZEMAutoDriver::Fail(const std::string& message) {
  _LastError = ZEMUnicodeString(message);
  return E_FAIL;
}

// Looks up the main record at each call. During Replay that is the record being replayed, so a
// capture that was main before it receives nothing.
void ZEMAutoDriver::Record(const Entry& entry) {
  ZEMRecord* record = ZEMRecord::GetMain();
  if (record && record->IsCapture()) record->Write(entry);
}

// The last error is cleared first, so a message found afterwards belongs to this action;
// ClickDialogButton and PressEscape rely on that. The result starts as E_FAIL, so an action that
// the loop did not run counts as failed and is not recorded. The entry is written after the
// action: if a message window is answered while the action runs, its "answer" entry comes before
// the entry of the action that opened it, which is the order a replay needs.
HRESULT ZEMAutoDriver::Play(const Entry& entry, const std::function<HRESULT()>& action) {
  _LastError = ZEMUnicodeString();
  HRESULT rc = E_FAIL;
  ZEMDispatchLoop::Dispatch([&] { rc = action(); });
  if (SUCCEEDED(rc)) Record(entry);
  return rc;
}

// ---- commands and the tree

HRESULT ZEMAutoDriver::StartCommand(const char* className) {
  // The name is copied and a null becomes an empty string, so the messages below can use it
  // freely.
  const std::string name = className ? className : "";
  return Play(Make("start", {T(name.c_str())}), [&]() -> HRESULT {
    ZEMHostContext* context = Context();
    if (!context || !context->GetEngine()) return Fail("no host context to start a command in");
    // The var owns the new object, so the early returns below release it.
    ZEMBaseUnknown_var created = ZEMBaseUnknown_var::Adopt(ZEMFillDictionary::CreateByName(name.c_str()));
    if (!created) return Fail("no command is registered under the class name \"" + name + "\"");
    auto* command = dynamic_cast<ZEMStateCommand*>(created.get());
    if (!command) return Fail("\"" + name + "\" is not a state command");
    // The var gives up its reference before the engine gets the command. From here on this method
    // no longer releases it, whether the start succeeds or not.
    created.Detach();
    HRESULT rc = context->GetEngine()->StartCommand(command);
    return FAILED(rc) ? Fail("the command \"" + name + "\" could not be started") : S_OK;
  });
}

// Walks down from the root, one label per level, with path[0] naming the root itself. With
// mustBeVisible each node above the target must be expanded; the target may be collapsed. On
// failure the reason is in _LastError and the result is null, so callers just return E_FAIL.
ZEMIGraphNode* ZEMAutoDriver::FindNode(const LabelPath& path, bool mustBeVisible) {
  ZEMHostContext* context = Context();
  ZEMNavigController* controller = context ? context->GetNavigController() : nullptr;
  ZEMIGraphNode* node = controller ? controller->GetRootGraphNode() : nullptr;
  if (!node) {
    Fail("the current window shows no tree");
    return nullptr;
  }
  if (path.empty() || LabelOf(node) != path[0]) {
    Fail("the tree has no root " + Show(path.empty() ? LabelPath{} : LabelPath{path[0]}));
    return nullptr;
  }
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (mustBeVisible && !node->IsExpanded()) {
      // The message names the collapsed parent: for A, B, C with i = 2 it shows [A / B] and says
      // that "C" is not visible.
      Fail("the node " + Show(LabelPath(path.begin(), path.begin() + static_cast<long>(i))) +
           " is collapsed: " + Quoted(path[i]) + " is not visible");
      return nullptr;
    }
    ZEMIGraphNode* next = nullptr;
    // Children are numbered from 1. The search stops at the first match, so among siblings with
    // the same label only the first can be reached by a path.
    for (int c = 1; c <= node->GetChildCount() && !next; ++c)
      if (LabelOf(node->GetChildGraphNode(c)) == path[i]) next = node->GetChildGraphNode(c);
    if (!next) {
      // One label more than in the message above, so that the missing node is included: for A, B,
      // C with i = 2 it shows [A / B / C].
      Fail("the tree has no node " + Show(LabelPath(path.begin(), path.begin() + static_cast<long>(i) + 1)));
      return nullptr;
    }
    node = next;
  }
  return node;
}

// Climbs to the root and inserts each label at the front, so the result is root first, the form
// FindNode takes. A null node gives an empty path. For a node with an equally labelled sibling
// before it, the path leads FindNode to that sibling.
ZEMAutoDriver::LabelPath ZEMAutoDriver::PathOf(ZEMIGraphNode* node) const {
  LabelPath path;
  for (; node; node = node->GetFatherGraphNode()) path.insert(path.begin(), LabelOf(node));
  return path;
}

// Only a node whose ancestors are all expanded is accepted, as for a user at the screen. FindNode
// has already stored the message when it returns null.
HRESULT ZEMAutoDriver::Expand(const LabelPath& path) {
  return Play(Make("expand", {Arg::MakePath(path)}), [&]() -> HRESULT {
    ZEMIGraphNode* node = FindNode(path, true);
    return node ? (node->Expand(), S_OK) : E_FAIL;
  });
}

HRESULT ZEMAutoDriver::Collapse(const LabelPath& path) {
  return Play(Make("collapse", {Arg::MakePath(path)}), [&]() -> HRESULT {
    ZEMIGraphNode* node = FindNode(path, true);
    return node ? (node->Collapse(), S_OK) : E_FAIL;
  });
}

// All paths are resolved before the tree is touched, so a single missing or hidden node means that
// nothing is picked.
HRESULT ZEMAutoDriver::Pick(const std::vector<LabelPath>& paths) {
  std::vector<Arg> args;
  for (const auto& p : paths) args.push_back(Arg::MakePath(p));
  return Play(Make("pick", args), [&]() -> HRESULT {
    if (paths.empty()) return Fail("a pick needs at least one node");
    std::vector<ZEMIGraphNode*> nodes;
    for (const auto& p : paths) {
      ZEMIGraphNode* node = FindNode(p, true);
      if (!node) return E_FAIL;
      nodes.push_back(node);
    }
    // The context needs no check here: there is at least one path, and FindNode found its node
    // through the context.
    return FAILED(Context()->Pick(nodes)) ? Fail("the pick was refused by the tree") : S_OK;
  });
}

// ---- widgets and windows

ZEMVidWidget* ZEMAutoDriver::FindWidget(const char* name) const {
  // Windows are searched from the last in the list to the first, so when two shown windows hold
  // the same widget name the later one wins. Only the window has to be shown; the widget found may
  // itself be hidden.
  const auto windows = ZEMVidFraWindow::GetWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->IsShown())
      if (ZEMVidWidget* w = (*it)->FindWidget(name)) return w;
  return nullptr;
}

// FindWidget for actions: a miss also leaves a message, so the caller can return E_FAIL directly.
ZEMVidWidget* ZEMAutoDriver::RequireWidget(const char* name) {
  ZEMVidWidget* w = FindWidget(name);
  if (!w) Fail(std::string("no shown window holds a widget \"") + (name ? name : "") + "\"");
  return w;
}

ZEMVidFraWindow* ZEMAutoDriver::RequireWindow(const char* name) {
  ZEMVidFraWindow* w = ZEMVidFraWindow::FindShownWindow(name);
  if (!w) Fail(std::string("no window \"") + (name ? name : "") + "\" is shown");
  return w;
}

namespace {
// The widget as a T, or null with a message naming what was expected.
template <class T>
T* As(ZEMVidWidget* w, const char* what, std::string& why) {
  // A null widget gives null and leaves `why` untouched, so callers rule that case out first;
  // otherwise they would report an empty reason.
  T* t = dynamic_cast<T*>(w);
  if (w && !t) why = std::string("the widget \"") + w->GetName() + "\" is not " + what;
  return t;
}

// Two result codes have a meaning of their own for the user actions of widgets; any other failure
// gets the general wording.
std::string Refusal(ZEMVidWidget* w, HRESULT rc) {
  const std::string name = std::string("\"") + w->GetName() + "\"";
  if (rc == E_UNEXPECTED) return "the widget " + name + " cannot be used now (hidden, disabled or read-only)";
  if (rc == E_INVALIDARG) return "the widget " + name + " refuses that value";
  return "the widget " + name + " failed";
}
}  // namespace

// A macro because each use names a different type and member call. The lambda captures by
// reference and refers to `widget`, so the enclosing method must have a parameter of that name.
// The widget is looked up when the action runs, not when the entry is built.
#define SU_WIDGET_ACTION(Type, what, call)                          \
  [&]() -> HRESULT {                                                \
    std::string why;                                                \
    ZEMVidWidget* w = RequireWidget(widget);                        \
    if (!w) return E_FAIL;                                          \
    Type* t = As<Type>(w, what, why);                               \
    if (!t) return Fail(why);                                       \
    HRESULT rc = t->call;                                           \
    return FAILED(rc) ? Fail(Refusal(w, rc)) : S_OK;                \
  }

// The index counts from 0, as the search by text below shows, unlike tree children, which count
// from 1.
HRESULT ZEMAutoDriver::SelectLine(const char* widget, int index) {
  return Play(Make("select", {T(widget), N(index)}),
              SU_WIDGET_ACTION(ZEMVidCtlBaseCombo, "a combo", UserSelectLine(index)));
}

// The entry holds the text and not the index, so a replay searches for the line again and still
// finds it if its position has changed. The first line equal to the whole text is taken.
HRESULT ZEMAutoDriver::SelectLine(const char* widget, const ZEMUnicodeString& text) {
  return Play(Make("selecttext", {T(widget), T(text)}), [&]() -> HRESULT {
    std::string why;
    ZEMVidWidget* w = RequireWidget(widget);
    if (!w) return E_FAIL;
    auto* combo = As<ZEMVidCtlSimpleCombo>(w, "a combo", why);
    if (!combo) return Fail(why);
    for (int i = 0; i < combo->GetLineCount(); ++i) {
      ZEMUnicodeString line;
      combo->GetLine(i, line);
      if (line == text) {
        HRESULT rc = combo->UserSelectLine(i);
        return FAILED(rc) ? Fail(Refusal(w, rc)) : S_OK;
      }
    }
    return Fail(std::string("the combo \"") + widget + "\" has no line " + Quoted(text));
  });
}

HRESULT ZEMAutoDriver::TypeText(const char* widget, const ZEMUnicodeString& text) {
  return Play(Make("type", {T(widget), T(text)}), [&]() -> HRESULT {
    ZEMVidWidget* w = RequireWidget(widget);
    if (!w) return E_FAIL;
    HRESULT rc;
    // Two unrelated kinds of widget take typed text, so the casts are tried in turn and anything
    // else is refused, which the macro with its single type cannot express.
    if (auto* combo = dynamic_cast<ZEMVidCtlBaseCombo*>(w))
      rc = combo->UserTypeText(text);
    else if (auto* editor = dynamic_cast<ZEMVidCtlLineEditor*>(w))
      rc = editor->UserTypeText(text);
    else
      return Fail(std::string("the widget \"") + widget + "\" takes no typed text");
    return FAILED(rc) ? Fail(Refusal(w, rc)) : S_OK;
  });
}

HRESULT ZEMAutoDriver::PressReturn(const char* widget) {
  return Play(Make("return", {T(widget)}),
              SU_WIDGET_ACTION(ZEMVidCtlLineEditor, "a line editor", UserPressReturn()));
}

HRESULT ZEMAutoDriver::Click(const char* widget) {
  return Play(Make("click", {T(widget)}), SU_WIDGET_ACTION(ZEMVidCtlButton, "a button", UserClick()));
}

HRESULT ZEMAutoDriver::Check(const char* widget, int state) {
  // The record holds only 0 or 1: a state of 5 is written as 1.
  return Play(Make("check", {T(widget), N(state ? 1 : 0)}),
              SU_WIDGET_ACTION(ZEMVidCtlButton, "a check button", UserCheck(state)));
}

HRESULT ZEMAutoDriver::ReleaseMouse(const char* widget) {
  return Play(Make("release", {T(widget)}),
              SU_WIDGET_ACTION(ZEMVidCtlButton, "a button", UserReleaseMouse()));
}

HRESULT ZEMAutoDriver::OpenDropDown(const char* widget) {
  return Play(Make("dropdown", {T(widget)}),
              SU_WIDGET_ACTION(ZEMVidCtlBaseCombo, "a combo", UserOpenDropDown()));
}

#undef SU_WIDGET_ACTION

HRESULT ZEMAutoDriver::ClickDialogButton(const char* window, int button) {
  return Play(Make("button", {T(window), N(button)}), [&]() -> HRESULT {
    auto* dialog = dynamic_cast<ZEMVidFraDialog*>(RequireWindow(window));
    // A null dialog has two causes. If no such window is shown, RequireWindow has already filled
    // _LastError and that message is kept; if it is still empty, the window exists but is of
    // another kind.
    if (!dialog) return _LastError.IsEmpty() ? Fail(std::string("\"") + window + "\" is not a dialog") : E_FAIL;
    return FAILED(dialog->UserClickButton(button))
               ? Fail(std::string("the dialog \"") + window + "\" has no enabled button " + std::to_string(button))
               : S_OK;
  });
}

HRESULT ZEMAutoDriver::CloseWindow(const char* window) {
  return Play(Make("close", {T(window)}), [&]() -> HRESULT {
    ZEMVidFraWindow* w = RequireWindow(window);
    if (!w) return E_FAIL;
    return FAILED(w->UserClose()) ? Fail(std::string("the window \"") + window + "\" has no close button") : S_OK;
  });
}

HRESULT ZEMAutoDriver::PressEscape(const char* window) {
  return Play(Make("escape", {T(window)}), [&]() -> HRESULT {
    auto* dialog = dynamic_cast<ZEMVidFraDialog*>(RequireWindow(window));
    // Same distinction as in ClickDialogButton: the message of RequireWindow must not be
    // overwritten.
    if (!dialog) return _LastError.IsEmpty() ? Fail(std::string("\"") + window + "\" is not a dialog") : E_FAIL;
    return FAILED(dialog->UserPressEscape())
               ? Fail(std::string("Escape does nothing in the dialog \"") + window + "\"")
               : S_OK;
  });
}

// ---- message windows and the calendar

void ZEMAutoDriver::AnswerNextMessage(int answer) { _Answers.push_back(answer); }

// Asked only when the queue of AnswerNextMessage is empty. An empty function removes the answerer.
void ZEMAutoDriver::SetMessageAnswerer(std::function<int(ZEMDlgNotify*)> answerer) {
  _Answerer = std::move(answerer);
}

// Called as the modal runner, not through Play, so it records its own entry. A queued answer comes
// first and is used up, then the answerer is asked; with neither, the window is closed rather than
// left waiting.
void ZEMAutoDriver::RunModal(ZEMDlgNotify* window) {
  int answer = ZEMDlgNotify::Closed;
  if (!_Answers.empty()) {
    answer = _Answers.front();
    _Answers.pop_front();
  } else if (_Answerer) {
    answer = _Answerer(window);
  }
  // An answer that the window refuses is replaced by Closed. The message log and the record then
  // hold Closed, not the answer that was tried.
  if (FAILED(window->UserAnswer(answer))) {
    answer = ZEMDlgNotify::Closed;
    window->UserAnswer(answer);
  }
  _Messages.push_back(Message{window->GetName(), window->GetTitle(), window->GetText(), answer});
  // Replay queues this answer on reading the entry, ready for the window that a following entry
  // opens.
  Record(Make("answer", {T(AnswerName(answer))}));
}

// Searches in the same order as FindWidget, but by type, since calendars are not addressed by name
// here.
ZEMPLMDlgDate* ZEMAutoDriver::FindShownCalendar() const {
  const auto windows = ZEMVidFraWindow::GetWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (auto* c = dynamic_cast<ZEMPLMDlgDate*>(*it))
      if (c->IsShown()) return c;
  return nullptr;
}

// The driver does not check the date itself; the calendar decides whether the day exists.
HRESULT ZEMAutoDriver::PickCalendarDate(int year, int month, int day) {
  return Play(Make("date", {N(year), N(month), N(day)}), [&]() -> HRESULT {
    ZEMPLMDlgDate* c = FindShownCalendar();
    if (!c) return Fail("no calendar is shown");
    return FAILED(c->UserPickDate(year, month, day)) ? Fail("the calendar has no such day") : S_OK;
  });
}

HRESULT ZEMAutoDriver::PressCalendar(const char* button) {
  const std::string b = button ? button : "";
  return Play(Make("calendar", {T(b.c_str())}), [&]() -> HRESULT {
    ZEMPLMDlgDate* c = FindShownCalendar();
    if (!c) return Fail("no calendar is shown");
    // The names are those stored in the record, so changing one would make existing records
    // unplayable. "Close", "WindowClose" and "MDIClose" go to three different calls.
    if (b == "OK") return c->UserPressOK();
    if (b == "Cancel") return c->UserPressCancel();
    if (b == "Close") return c->UserPressClose();
    if (b == "WindowClose") return c->UserClose();
    if (b == "MDIClose") return c->UserCloseMDI();
    return Fail("the calendar has no button \"" + b + "\"");
  });
}

// ---- reading back

std::vector<ZEMUnicodeString> ZEMAutoDriver::GetLines(const char* widget) const {
  // The result is empty for a missing widget, for one that is not a simple combo and for a combo
  // without lines alike.
  std::vector<ZEMUnicodeString> lines;
  if (auto* combo = dynamic_cast<ZEMVidCtlSimpleCombo*>(FindWidget(widget)))
    for (int i = 0; i < combo->GetLineCount(); ++i) {
      ZEMUnicodeString line;
      combo->GetLine(i, line);
      lines.push_back(line);
    }
  return lines;
}

ZEMUnicodeString ZEMAutoDriver::GetText(const char* widget) const {
  // What counts as text depends on the kind: contents for a combo or editor, the text of a label,
  // the title of a button or window. A missing or other widget gives an empty string, the same as
  // one whose text is empty.
  ZEMVidWidget* w = FindWidget(widget);
  if (auto* combo = dynamic_cast<ZEMVidCtlSimpleCombo*>(w)) return combo->GetText();
  if (auto* editor = dynamic_cast<ZEMVidCtlLineEditor*>(w)) return editor->GetText();
  if (auto* label = dynamic_cast<ZEMVidGPLabel*>(w)) return label->GetText();
  if (auto* button = dynamic_cast<ZEMVidCtlButton*>(w)) return button->GetTitle();
  if (auto* window = dynamic_cast<ZEMVidFraWindow*>(w)) return window->GetTitle();
  return ZEMUnicodeString();
}

// Gives -1 when no shown window holds a combo of that name.
int ZEMAutoDriver::GetSelectedIndex(const char* widget) const {
  auto* combo = dynamic_cast<ZEMVidCtlBaseCombo*>(FindWidget(widget));
  return combo ? combo->GetSelectedIndex() : -1;
}

// Three results: 1 shown, 0 hidden inside a shown window, -1 not found. A widget in a hidden
// window gives -1, because FindWidget skips that window.
int ZEMAutoDriver::IsVisible(const char* widget) const {
  ZEMVidWidget* w = FindWidget(widget);
  return w ? (w->IsShown() ? 1 : 0) : -1;
}

// A missing widget gives -1, which keeps it apart from a disabled one.
int ZEMAutoDriver::IsEnabled(const char* widget) const {
  ZEMVidWidget* w = FindWidget(widget);
  return w ? w->GetEnableFlag() : -1;
}

int ZEMAutoDriver::GetCheckState(const char* widget) const {
  auto* button = dynamic_cast<ZEMVidCtlButton*>(FindWidget(widget));
  return button ? button->GetCheckState() : -1;
}

ZEMUnicodeString ZEMAutoDriver::GetTooltip(const char* widget) const {
  auto* ctl = dynamic_cast<ZEMVidCtl*>(FindWidget(widget));
  return ctl ? ctl->GetTooltipShortHelp() : ZEMUnicodeString();
}

// Returns one path per selected element, in selection order. An element that yields no labels
// still adds an empty path, so element i is at index i - 1 of the result.
std::vector<ZEMAutoDriver::LabelPath> ZEMAutoDriver::GetSelection() const {
  std::vector<LabelPath> out;
  ZEMHostContext* context = Context();
  ZEMCSO* cso = context ? context->GetCSO() : nullptr;
  if (!cso) return out;
  ZEMNavigController* controller = context->GetNavigController();
  for (int i = 1; i <= cso->GetSize(); ++i) {
    auto path = ZEMQueryVar<ZEMPathElement>(cso->GetElement(i));
    // Without a controller, or for an element that is not a path, the node stays null and the
    // labels are gathered below instead.
    ZEMIGraphNode* node = controller && path ? controller->FindGraphNode(path) : nullptr;
    if (node) {
      out.push_back(PathOf(node));
      continue;
    }
    // Not shown in the tree: the labels of the objects of the path that have one.
    LabelPath labels;
    // The loop condition also covers a null path, which leaves the labels empty.
    for (int e = 1; path && e <= path->GetSize(); ++e) {
      auto nav = ZEMQueryVar<ZEMINavigateObject>((*path)[e]);
      // The returned list is owned here and freed at each turn. Objects without texts are skipped,
      // so texts "A", none and "C" give the path A, C; index 1 is the first text.
      std::unique_ptr<ZEMListValZEMUnicodeString> texts(nav ? nav->ListNodeTexts() : nullptr);
      if (texts && texts->Size() > 0) labels.push_back((*texts)[1]);
    }
    out.push_back(labels);
  }
  return out;
}

ZEMAutoDriver::LabelPath ZEMAutoDriver::GetMarkedNode(int* oMarkCount) const {
  ZEMHostContext* context = Context();
  ZEMNavigController* controller = context ? context->GetNavigController() : nullptr;
  ZEMIGraphNode* marked = controller ? controller->GetMarkedGraphNode() : nullptr;
  // The count is optional for the caller and is set to 0 when no node is marked.
  if (oMarkCount) *oMarkCount = marked ? marked->GetMarkCount() : 0;
  return marked ? PathOf(marked) : LabelPath{};
}

std::vector<ZEMAutoDriver::LabelPath> ZEMAutoDriver::GetCenteredNodes() const {
  std::vector<LabelPath> out;
  ZEMHostContext* context = Context();
  ZEMNavigBox* box = context ? context->GetNavigBox() : nullptr;
  // The list is owned here and counts from 1. Entries that are not graph nodes are dropped, so the
  // result can be shorter than the list.
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> nodes(box ? box->GetCenteredNodes() : nullptr);
  for (int i = 1; nodes && i <= nodes->Size(); ++i)
    if (auto node = ZEMQueryVar<ZEMIGraphNode>((*nodes)[i])) out.push_back(PathOf(node));
  return out;
}

// ---- replay

HRESULT ZEMAutoDriver::Play(const Entry& e) {
  // Turns a verb back into the call that recorded it. The verbs must stay the same as those given
  // to Make, and the entry must hold the arguments its verb needs, in the order they were written.
  auto text = [&](std::size_t i) { return e.args[i].text.ToUtf8(); };
  const std::string& v = e.verb;
  if (v == "start") return StartCommand(text(0).c_str());
  if (v == "expand") return Expand(e.args[0].path);
  if (v == "collapse") return Collapse(e.args[0].path);
  if (v == "pick") {
    std::vector<LabelPath> paths;
    for (const Arg& a : e.args) paths.push_back(a.path);
    return Pick(paths);
  }
  if (v == "select") return SelectLine(text(0).c_str(), static_cast<int>(e.args[1].number));
  if (v == "selecttext") return SelectLine(text(0).c_str(), e.args[1].text);
  if (v == "type") return TypeText(text(0).c_str(), e.args[1].text);
  if (v == "return") return PressReturn(text(0).c_str());
  if (v == "click") return Click(text(0).c_str());
  if (v == "check") return Check(text(0).c_str(), static_cast<int>(e.args[1].number));
  if (v == "release") return ReleaseMouse(text(0).c_str());
  if (v == "dropdown") return OpenDropDown(text(0).c_str());
  if (v == "button") return ClickDialogButton(text(0).c_str(), static_cast<int>(e.args[1].number));
  if (v == "close") return CloseWindow(text(0).c_str());
  if (v == "escape") return PressEscape(text(0).c_str());
  if (v == "date")
    return PickCalendarDate(static_cast<int>(e.args[0].number), static_cast<int>(e.args[1].number),
                            static_cast<int>(e.args[2].number));
  if (v == "calendar") return PressCalendar(text(0).c_str());
  if (v == "answer") {
    // Nothing is answered yet: the value is queued until RunModal takes it. An unknown name fails
    // here, before it can reach the queue.
    const int answer = AnswerOf(text(0));
    if (answer == ZEMDlgNotify::NoAnswer) return Fail("unknown answer \"" + text(0) + "\"");
    AnswerNextMessage(answer);
    return S_OK;
  }
  return Fail("the driver cannot play \"" + v + "\"");
}

HRESULT ZEMAutoDriver::Replay(ZEMRecord* record) {
  if (!record || !record->IsReplay()) return Fail("no session record to replay");
  // Kept so that the earlier main record can be put back at the end. Both failures leave the loop
  // with break rather than return, so that this always happens.
  ZEMVar<ZEMRecord> previous(ZEMRecord::GetMain());
  ZEMRecord::SetMain(record);
  HRESULT rc = S_OK;
  for (;;) {
    Entry e;
    ZEMRecord::Step step = record->ReadNext(e);
    if (step == ZEMRecord::Ended) break;
    if (step == ZEMRecord::Failed) {
      // The record could not be read and already holds the reason, so it is copied as it stands.
      _LastError = record->GetError();
      rc = E_FAIL;
      break;
    }
    if (FAILED(Play(e))) {
      // The first failed entry ends the replay. Its line and message go to the record, and the
      // error the record then reports becomes the driver's last error, so both tell the same.
      record->Fail(e.line, _LastError);
      _LastError = record->GetError();
      rc = E_FAIL;
      break;
    }
  }
  ZEMRecord::SetMain(previous);
  return rc;
}

#pragma once
// Plays the user on top of a host context: starts commands, expands, collapses and picks
// tree nodes by label path, acts on widgets by name through their user entry points, closes
// windows, presses Escape, answers message windows and the calendar, and reads back what a
// user sees. Every scenario test, the replay of session records and the command-line tool
// use it.
//
// Each action runs as one dispatch of the loop (ZEMDispatchLoop), so the objects asked for
// delayed destruction during it are deleted when it returns. An action returns S_OK when it
// was played, or a failure code with a message in GetLastError (a widget that is not in a
// shown window, a node that is not visible, a disabled control...).
//
// While the main recorder captures, every action played is written to it when it has
// completed (docs/recorder.md); the answers given to message windows are written as they are
// given, so before the action that opened the window.
//
// The driver is the modal runner of message windows while it exists: a window is answered
// with the next queued answer, else by the answerer callback, else it is closed; each window
// met is kept (name, title, text, answer) for tests to read.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/sys/ZEMRecord.h"
#include "host/ui/ZEMDlgModalRunner.h"

class ZEMHostContext;
class ZEMIGraphNode;
class ZEMPLMDlgDate;
class ZEMVidFraWindow;
class ZEMVidWidget;

class ZEMAutoDriver : public ZEMDlgModalRunner {
 public:
  using LabelPath = std::vector<ZEMUnicodeString>;
  struct Message {
    std::string name;
    ZEMUnicodeString title;
    ZEMUnicodeString text;
    int answer = 0;  // a ZEMDlgNotify::Answer
  };

  // Plays on `context`, or on the current host context when null (read at each action).
  explicit ZEMAutoDriver(ZEMHostContext* context = nullptr);
  ~ZEMAutoDriver() override;
  ZEMAutoDriver(const ZEMAutoDriver&) = delete;
  ZEMAutoDriver& operator=(const ZEMAutoDriver&) = delete;

  const ZEMUnicodeString& GetLastError() const { return _LastError; }

  // Commands: creates the command registered under `className` and runs it.
  HRESULT StartCommand(const char* className);

  // The current window's tree. A path gives the labels from the root down; every node above
  // the last must be expanded (the user sees only those).
  HRESULT Expand(const LabelPath& path);
  HRESULT Collapse(const LabelPath& path);
  HRESULT Pick(const std::vector<LabelPath>& paths);

  // Widgets, found by name in the shown windows, the newest first.
  HRESULT SelectLine(const char* widget, int index);
  HRESULT SelectLine(const char* widget, const ZEMUnicodeString& text);
  HRESULT TypeText(const char* widget, const ZEMUnicodeString& text);
  HRESULT PressReturn(const char* widget);
  HRESULT Click(const char* widget);
  HRESULT Check(const char* widget, int state);
  HRESULT ReleaseMouse(const char* widget);
  HRESULT OpenDropDown(const char* widget);

  // Windows, by name.
  HRESULT ClickDialogButton(const char* window, int button);
  HRESULT CloseWindow(const char* window);
  HRESULT PressEscape(const char* window);

  // The user pauses: the host's delayed calls that wait (a count asked for while typing) run
  // now, as their time had come. The number run.
  int Wait();

  // Message windows.
  void AnswerNextMessage(int answer);
  int GetQueuedAnswerCount() const { return static_cast<int>(_Answers.size()); }
  // Answers the windows that find no queued answer; empty to close them instead.
  void SetMessageAnswerer(std::function<int(ZEMDlgNotify*)> answerer);
  const std::vector<Message>& GetMessages() const { return _Messages; }
  void ClearMessages() { _Messages.clear(); }

  // The calendar shown (the newest): pick a day, then press a button: "OK", "Cancel",
  // "Close", or close its window: "WindowClose", "MDIClose".
  HRESULT PickCalendarDate(int year, int month, int day);
  HRESULT PressCalendar(const char* button);
  ZEMPLMDlgDate* FindShownCalendar() const;

  // Reading back. A widget that is not found gives empty results and -1 for the flags.
  ZEMVidWidget* FindWidget(const char* name) const;  // borrowed
  std::vector<ZEMUnicodeString> GetLines(const char* widget) const;
  ZEMUnicodeString GetText(const char* widget) const;
  int GetSelectedIndex(const char* widget) const;
  int IsVisible(const char* widget) const;  // shown on screen, with its ancestors
  int IsEnabled(const char* widget) const;
  int GetCheckState(const char* widget) const;
  ZEMUnicodeString GetTooltip(const char* widget) const;
  // The current selection as label paths of the tree, in order.
  std::vector<LabelPath> GetSelection() const;
  // The node that carries the tree's mark (empty when none) and how often it was shown.
  LabelPath GetMarkedNode(int* oMarkCount = nullptr) const;
  // The nodes the tree was last centred on.
  std::vector<LabelPath> GetCenteredNodes() const;

  // Plays a record made by StartReplay, installed as the main recorder meanwhile, up to its
  // end line. E_FAIL at a damaged line or an action that cannot be played: GetLastError gives
  // the recorder's message naming the line.
  HRESULT Replay(ZEMRecord* record);

  // ZEMDlgModalRunner.
  void RunModal(ZEMDlgNotify* window) override;

 private:
  ZEMHostContext* Context() const;
  HRESULT Fail(const std::string& message);
  // Runs one user action in the loop and, when it worked and a capture runs, records it.
  HRESULT Play(const ZEMRecord::Entry& entry, const std::function<HRESULT()>& action);
  HRESULT Play(const ZEMRecord::Entry& entry);
  ZEMVidWidget* RequireWidget(const char* name);
  ZEMVidFraWindow* RequireWindow(const char* name);
  ZEMIGraphNode* FindNode(const LabelPath& path, bool mustBeVisible);
  LabelPath PathOf(ZEMIGraphNode* node) const;
  static void Record(const ZEMRecord::Entry& entry);

  ZEMHostContext* _pContext;  // borrowed, or null for the current one
  ZEMDlgModalRunner* _pPreviousRunner;
  ZEMUnicodeString _LastError;
  std::deque<int> _Answers;
  std::function<int(ZEMDlgNotify*)> _Answerer;
  std::vector<Message> _Messages;
};

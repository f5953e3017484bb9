/*
 * Turns the arguments of the select command into an ordered list of steps and plays them on the
 * host's Select Under panel through an automation driver. Parse must succeed before Run: it checks
 * the order of the options and puts a pick before the panel steps. Run prepares the environment,
 * opens the structure, starts the command, hands each step to Play until one fails, and then calls
 * Apply unless the last step was a listing. A step that cannot be played gives status 2, and a
 * command that refuses with a message gives 1.
 */
#include "app/cli/ZEMCliSelect.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <unordered_set>

#include "app/cli/ZEMCliHost.h"
#include "app/cli/ZEMCliOptions.h"
#include "app/cli/ZEMCliOutput.h"
#include "app/cli/ZEMCliProgress.h"
#include "app/cli/ZEMCliReport.h"
#include "app/cli/ZEMCliStdin.h"
#include "host/automation/ZEMAutoDriver.h"
#include "host/base/ZEMEnvironment.h"
#include "host/dialog/ZEMDispatchLoop.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/sys/ZEMProgress.h"
#include "host/sys/ZEMRecord.h"
#include "host/sys/ZEMSysPreferenceRepository.h"
#include "host/sys/ZEMSysPaths.h"
#include "host/ui/ZEMVidFraDialog.h"

namespace {
constexpr const char* kCommandClass = "ZEMUNISelectUnderCmd";
constexpr const char* kPanel = "SelectUnder_MainPanel";
// The date combo's fixed lines after its date line: blank, today, before, after, on a day.
constexpr int kDateFixedLines = 5;

// The value editor the panel shows for the chosen attribute, or "" when none is.
const char* ValueEditorShown(ZEMAutoDriver& d) {
  // The first visible editor wins, and an answer other than 1 counts as not shown. The result is
  // never null, so List can test its first character.
  for (const char* editor : {"AttrValue_Types", "EnumCombo", "DateCombo"})
    if (d.IsVisible(editor) == 1) return editor;
  return "";
}

ZEMAutoDriver::LabelPath Labels(const ZEMLabelPath::Labels& labels) {
  ZEMAutoDriver::LabelPath out;
  for (const std::string& label : labels) out.emplace_back(label);
  return out;
}

std::vector<std::string> Utf8(const std::vector<ZEMUnicodeString>& lines) {
  std::vector<std::string> out;
  for (const ZEMUnicodeString& line : lines) out.push_back(line.ToUtf8());
  return out;
}

// What the user knows a panel widget by: its option, or what it is.
const char* KnownAs(const std::string& widget) {
  // A widget missing from this table gives null, and InUserTerms then leaves the driver's wording
  // for it as it is.
  static const struct {
    const char* widget;
    const char* known;
  } names[] = {
      {"Id_Types", "the type chooser (--type)"},
      {"Id_ExtensionTypes", "the extension chooser (--extension)"},
      {"Attributes_Types", "the attribute chooser (--attribute)"},
      {"AttrValue_Types", "the value editor (--value)"},
      {"EnumCombo", "the list of values (--value)"},
      {"DateCombo", "the date choice (--date)"},
      {"Btn_Add", "the add button"},
      {"Chkbx_Invert", "the invert check box (--invert)"},
      {"Chkbx_KeepSel", "the keep-selection check box (--keep-selection)"},
      {kPanel, "the panel"},
  };
  for (const auto& n : names)
    if (widget == n.widget) return n.known;
  return nullptr;
}

// The driver's message with the panel's widgets named as the user knows them: "the combo
// "DateCombo" cannot be used now" becomes "the date choice (--date) cannot be used now".
std::string InUserTerms(const std::string& message) {
  // Group 1 is the "no shown window holds" lead and group 4 the quoted name. With the lead, the
  // whole phrase becomes a statement: no shown window holds the widget "Btn_Add" turns into "the
  // add button is not shown". Without it, the matched words give way to the known name.
  static const std::regex named(R"re((no shown window holds )?(the |a )?(widget|combo|dialog|window) "([^"]*)")re");
  std::string out;
  auto from = message.cbegin();
  for (std::sregex_iterator it(message.begin(), message.end(), named), end; it != end; ++it) {
    const std::smatch& m = *it;
    // Copies the text between the previous match and this one. The append after the loop adds the
    // tail, which is the whole message when nothing matched.
    out.append(from, m[0].first);
    const char* known = KnownAs(m[4].str());
    if (!known) out += m[0].str();
    else if (m[1].matched) out += std::string(known) + " is not shown";
    else out += known;
    from = m[0].second;
  }
  return out.append(from, message.cend());
}

// Whether the driver's last refusal was a combo without the line asked for.
bool NotALine(ZEMAutoDriver& d) { return d.GetLastError().ToUtf8().find("\" has no line ") != std::string::npos; }

// The lines a combo offers, joined for a message: "Black, Red, Silver".
std::string Offered(ZEMAutoDriver& d, const char* widget) {
  std::string out;
  for (const ZEMUnicodeString& line : d.GetLines(widget)) out += (out.empty() ? "" : ", ") + line.ToUtf8();
  return out;
}

void Timing(const char* phase, const QElapsedTimer& timer) {
  // Standard error keeps the timings apart from the result on standard output. Nanoseconds are
  // printed as seconds: 1500000000 becomes 1.500000.
  std::fprintf(stderr, "timing: %s %.6f\n", phase, static_cast<double>(timer.nsecsElapsed()) / 1e9);
}

// The installed main recorder is finished and taken away when the run ends, before the host.
struct RecordGuard {
  ZEMVar<ZEMRecord> record;
  // Finishes the record; false when some of it could not be written.
  bool Finish() {
    // Without a record there is nothing to lose, so this is a success. It also makes a second call
    // harmless: Run calls Finish itself to learn the outcome, and the destructor then finds the
    // record already gone.
    if (!record) return true;
    const bool written = SUCCEEDED(record->Finish());
    // The main recorder is cleared before the reference is dropped, so that it is not left set to
    // a record this guard has let go.
    ZEMRecord::SetMain(nullptr);
    record = nullptr;
    return written;
  }
  ~RecordGuard() { Finish(); }
};
}  // namespace

const char* ZEMCliSelect::Synopsis() {
  return "select FILE|- [--expand PATH]... [--expand-all] [--collapse PATH]... [--pick PATH]...\n"
         "                [--type TEXT | --tree-node] [--extension TEXT] [--attribute TEXT]\n"
         "                [--value TEXT]... [--date MODE[:YYYY-MM-DD]]... [--invert] [--keep-selection]\n"
         "                [--list types|extensions|attributes|values] [--prefs DIR] [--json]\n"
         "                [--no-history] [--timing] [--record FILE] [--strict] [--count] [--reveal]\n"
         "                [--structure NAME]\n"
         "                             run Select Under on FILE and print the selection";
}

bool ZEMCliSelect::IsPanelStep(Kind kind) {
  // Written as the exceptions, so a new kind counts as a panel step unless it is added here. Parse
  // then puts a pick before it and refuses a later --pick.
  return kind != Kind::Expand && kind != Kind::ExpandAll && kind != Kind::Collapse && kind != Kind::Pick;
}

// Splits "MODE:DAY" at the first colon and fills in the combo line and the day. Without a colon
// the whole value is the mode.
bool ZEMCliSelect::ParseDate(const std::string& value, Step& step, std::string& oError) {
  const std::string::size_type colon = value.find(':');
  const std::string mode = value.substr(0, colon);
  const bool hasDay = colon != std::string::npos;
  const struct {
    const char* name;
    int line;
  } modes[] = {{"today", 1}, {"before", 2}, {"after", 3}, {"other", 4}};
  step.dateLine = 0;
  for (const auto& m : modes)
    if (mode == m.name) step.dateLine = m.line;
  if (!step.dateLine) {
    oError = "--date " + value + ": the mode is today, before, after or other";
    return false;
  }
  // No day is stored for today, and EnterDate relies on the year staying zero to leave the
  // calendar alone.
  if (step.dateLine == 1) {
    if (hasDay) oError = "--date " + value + ": today takes no day";
    return !hasDay;
  }
  const std::string day = hasDay ? value.substr(colon + 1) : std::string();
  const QDate date = QDate::fromString(QString::fromStdString(day), QStringLiteral("yyyy-MM-dd"));
  // The length check holds the day to the full ten characters, and the date must exist:
  // "before:2024-02-30" is refused, as is "before:" with nothing after the colon.
  if (day.size() != 10 || !date.isValid()) {
    oError = "--date " + value + ": " + mode + " needs a day as " + mode + ":YYYY-MM-DD";
    return false;
  }
  step.year = date.year();
  step.month = date.month();
  step.day = date.day();
  return true;
}

// Settings such as --json are stored and skip the rest of the loop, so they may stand anywhere,
// even after --list. The other options become steps in the order given. A failure returns midway
// with the members partly filled, so the object must not be run after false.
bool ZEMCliSelect::Parse(const Arguments& args, std::string& oError) {
  ZEMCliOptions options("select");
  if (!options.Parse(args, oError)) return false;
  const Arguments& files = options.GetPositionals();
  if (files.empty()) {
    oError = "select takes a structure file first (a repository, JSON, STEP or CSV file)";
    return false;
  }
  if (files.size() > 1) {
    oError = "unexpected argument " + files[1] + " (a path goes after --pick, --expand or --collapse)";
    return false;
  }
  _Repository = files[0];
  std::vector<ZEMLabelPath::Labels> picks;
  bool picked = false;      // a pick step is in the list
  bool panelSeen = false;   // a panel step is in the list
  for (const ZEMCliOptions::Given& given : options.GetGiven()) {
    const std::string& name = given.Name;
    const std::string& value = given.Value;
    auto takePath = [&](ZEMLabelPath::Labels& oLabels) {
      std::string why;
      if (ZEMLabelPath::Parse(value, oLabels, why)) return true;
      oError = name + " " + value + ": " + why;
      return false;
    };

    if (name == "--prefs") {
      if (value.empty()) {
        oError = "--prefs needs a directory";
        return false;
      }
      _Prefs = value;
      continue;
    }
    if (name == "--no-history") {
      _NoHistory = true;
      continue;
    }
    if (name == "--record") {
      _Record = value;
      continue;
    }
    if (name == "--structure") {
      if (value.empty()) {
        oError = "--structure needs a name";
        return false;
      }
      _Structure = value;
      continue;
    }
    if (name == "--json" || name == "--timing" || name == "--strict") {
      (name == "--json" ? _Json : name == "--timing" ? _Timing : _Strict) = true;
      continue;
    }
    if (name == "--count" || name == "--reveal") {
      (name == "--count" ? _Count : _Reveal) = true;
      continue;
    }

    // The kind is a placeholder that the branches below replace. The option text is what Fail
    // prints before the reason.
    Step step{Kind::Expand, name, {}, {}};
    if (name == "--expand" || name == "--collapse") {
      step.kind = name == "--expand" ? Kind::Expand : Kind::Collapse;
      step.paths.emplace_back();
      if (!takePath(step.paths.back())) return false;
    } else if (name == "--expand-all") {
      step.kind = Kind::ExpandAll;
    } else if (name == "--pick") {
      step.kind = Kind::Pick;
      ZEMLabelPath::Labels labels;
      if (!takePath(labels)) return false;
      picks.push_back(labels);
    } else if (name == "--type" || name == "--extension" || name == "--attribute" || name == "--value") {
      step.kind = name == "--type" ? Kind::Type
                  : name == "--extension" ? Kind::Extension
                  : name == "--attribute" ? Kind::Attribute
                                          : Kind::Value;
      step.text = value;
      // Run needs to know this before it builds the host, because the extension chooser is turned
      // on through the environment. Listing the extensions needs the chooser too.
      if (step.kind == Kind::Extension) _Extensions = true;
    } else if (name == "--tree-node") {
      step.kind = Kind::TreeNode;
    } else if (name == "--date") {
      step.kind = Kind::Date;
      if (!ParseDate(value, step, oError)) return false;
    } else if (name == "--invert" || name == "--keep-selection") {
      step.kind = name == "--invert" ? Kind::Invert : Kind::KeepSelection;
    } else if (name == "--list") {
      step.kind = Kind::List;
      if (value != "types" && value != "extensions" && value != "attributes" && value != "values") {
        oError = "--list " + value + ": the lines are types, extensions, attributes or values";
        return false;
      }
      step.text = value;
      if (value == "extensions") _Extensions = true;
    }
    // Messages about this step then show the option as it was given, such as "--type Part".
    if (!value.empty()) step.option += " " + value;

    // Tested before the flag is set for the current step, so the first --list passes and a second
    // one is refused like any other step.
    if (_Listed) {
      oError = name + " comes after --list: --list is the last step";
      return false;
    }
    if (step.kind == Kind::Pick) {
      if (panelSeen) {
        oError = step.option + " comes after a panel option: pick first, then choose in the panel";
        return false;
      }
      // The paths make one pick, played where the last of them stands.
      std::erase_if(_Steps, [](const Step& s) { return s.kind == Kind::Pick; });
      // Each pick carries the paths gathered so far and takes the place of the earlier one.
      // "--pick A --expand B --pick C" becomes the expansion of B followed by a single pick of A
      // and C.
      step.paths = picks;
      picked = true;
    } else if (IsPanelStep(step.kind)) {
      // A panel option needs picked nodes, so without a pick the root is picked just before the
      // first one. The empty path list is what tells Play to use the root.
      if (!picked) _Steps.push_back(Step{Kind::Pick, "the pick of the tree's root", {}, {}});
      picked = panelSeen = true;
    }
    if (step.kind == Kind::List) _Listed = true;
    // These two flags look at the whole command line, so NoteRemembered stays silent about a
    // choice the run makes itself.
    if (step.kind == Kind::Type || step.kind == Kind::TreeNode) _TypeChosen = true;
    if (step.kind == Kind::Attribute) _AttributeChosen = true;
    _Steps.push_back(step);
  }
  // With neither a pick nor a panel option, the root is picked last, after any expansions.
  if (!picked) _Steps.push_back(Step{Kind::Pick, "the pick of the tree's root", {}, {}});
  // Both options end up in the same environment variable in Run, so at most one of them may be
  // given.
  if (_NoHistory && !_Prefs.empty()) {
    oError = "--no-history runs without a preference folder: give it or --prefs, not both";
    return false;
  }
  if (_Reveal && !_Record.empty()) {
    // The record holds what the user plays; the reveal's expansions would not replay.
    oError = "--reveal cannot be recorded: give --expand for the branches instead";
    return false;
  }
  return true;
}

// Gives back status 2, so callers can return the result directly and Run stops at the step.
int ZEMCliSelect::Fail(const Step& step, const std::string& why) const {
  return ZEMCliReport::Error(step.option + ": " + why, 2);
}

// Reports the messages the command has opened since the last look, and gives 1 when there were
// some, 0 otherwise. In a JSON run the newest message becomes the error and the selection is
// printed with it. Call it after each action that can make the command speak.
int ZEMCliSelect::Refused(ZEMCliHost& host) {
  if (host.ReportNewMessages() == 0) return 0;
  if (_Json) {
    // A failed run's document has its error, as every other failure's has.
    const ZEMAutoDriver::Message& m = host.Driver().GetMessages().back();
    ZEMCliReport::Error(m.title.ToUtf8() + ": " + m.text.ToUtf8(), 1);
    host.PrintSelection(true);
  }
  return 1;
}

// Walks the tree depth first with its own stack instead of recursion, expanding each node before
// its children are counted, since expanding may be what brings them in. The first failure ends the
// walk. A host without a root node has nothing to expand, which counts as success.
int ZEMCliSelect::ExpandAll(ZEMCliHost& host, ZEMCliProgress& progress) {
  ZEMNavigController* controller = host.Context().GetNavigController();
  ZEMIGraphNode* root = controller ? controller->GetRootGraphNode() : nullptr;
  if (!root) return 0;
  // A capture needs one "expand" line per node, found again by its labels; a node that shares
  // its label with an earlier sibling cannot be, so it (and what is below it) is expanded
  // directly, as it is without a capture.
  ZEMRecord* record = ZEMRecord::GetMain();
  const bool recorded = record && record->IsCapture();
  struct Item {
    ZEMIGraphNode* node;
    bool addressable;
  };
  // The root has no siblings to share its label with, so it starts as addressable.
  std::vector<Item> todo{{root, true}};
  std::string failure;
  progress.Install();
  ZEMProgress task(ZEMUnicodeString("expanding"), 0);
  while (!todo.empty() && failure.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    if (!item.node->IsExpanded()) {
      // Going through the driver with a label path is what a capture can replay. All other nodes
      // are expanded on the node itself.
      if (recorded && item.addressable) {
        ZEMAutoDriver::LabelPath path;
        // Climbs from the node to the root and inserts each label at the front, so the path reads
        // from the root down.
        for (ZEMIGraphNode* n = item.node; n; n = n->GetFatherGraphNode())
          path.insert(path.begin(), ZEMUnicodeString(ZEMCliHost::LabelOf(n->GetNode())));
        if (FAILED(host.Driver().Expand(path))) failure = InUserTerms(host.Driver().GetLastError().ToUtf8());
      } else {
        ZEMDispatchLoop::Dispatch([&] { item.node->Expand(); });
      }
    }
    task.Step();
    // A new set for each parent: equal labels clash only among siblings.
    std::unordered_set<std::string> labels;
    const int children = item.node->GetChildCount();
    std::vector<Item> next;
    // Child positions count from 1.
    for (int c = 1; c <= children; ++c) {
      ZEMIGraphNode* child = item.node->GetChildGraphNode(c);
      if (!child) continue;
      // Without a capture the labels are not even read. With one, the second of two siblings
      // labelled "Wheel" is not unique, and everything below it inherits that through the flag of
      // its parent.
      const bool unique = !recorded || labels.insert(ZEMCliHost::LabelOf(child->GetNode())).second;
      next.push_back({child, item.addressable && unique});
    }
    // The first child is expanded first, as a user goes down the tree.
    todo.insert(todo.end(), next.rbegin(), next.rend());
  }
  // Erases the line before a failure is printed, so that the message starts on a clean line.
  progress.Done();
  return failure.empty() ? 0 : Fail(Step{Kind::ExpandAll, "--expand-all", {}, {}}, failure);
}

// Uses whichever editor the chosen attribute shows: text is typed, a list of values gets its line
// selected, and dates are turned away to --date. The attribute must therefore be chosen before its
// values.
int ZEMCliSelect::EnterValue(ZEMCliHost& host, const Step& step) {
  ZEMAutoDriver& d = host.Driver();
  HRESULT rc;
  if (d.IsVisible("AttrValue_Types") == 1)
    rc = d.TypeText("AttrValue_Types", ZEMUnicodeString(step.text));
  else if (d.IsVisible("EnumCombo") == 1)
    rc = d.SelectLine("EnumCombo", ZEMUnicodeString(step.text));
  else if (d.IsVisible("DateCombo") == 1)
    return Fail(step, "the attribute takes dates: give them with --date");
  else
    return Fail(step, "the panel shows no value editor");
  if (FAILED(rc)) {
    // When the list lacks the value, the message names the attribute and the values on offer.
    // NotALine reads the driver's last error, so no other driver action may come between the
    // refusal and this test.
    if (d.IsVisible("EnumCombo") == 1 && NotALine(d))
      return Fail(step, "no such value of " + d.GetText("Attributes_Types").ToUtf8() + "; the values are " +
                            Offered(d, "EnumCombo"));
    return Fail(step, InUserTerms(d.GetLastError().ToUtf8()) + "; see --list values");
  }
  // Entering the value only fills the editor. The add button puts it among the values that Apply
  // matches, which is how several --value options add up.
  if (FAILED(d.Click("Btn_Add"))) return Fail(step, InUserTerms(d.GetLastError().ToUtf8()));
  return 0;
}

// Chooses the mode in the date combo, sets the day in the calendar when the mode has one, and adds
// the result. The calendar is confirmed before the add button is pressed, so that the chosen day
// is the one added.
int ZEMCliSelect::EnterDate(ZEMCliHost& host, const Step& step) {
  ZEMAutoDriver& d = host.Driver();
  if (d.IsVisible("DateCombo") != 1)
    return Fail(step, d.IsVisible("AttrValue_Types") == 1 || d.IsVisible("EnumCombo") == 1
                          ? "the attribute takes no dates: give its values with --value"
                          : "the panel shows no value editor");
  // The combo shows a line for the day it holds above its fixed lines.
  const int offset = static_cast<int>(d.GetLines("DateCombo").size()) - kDateFixedLines;
  if (offset < 0) return Fail(step, "the date combo has no lines to choose from");
  if (FAILED(d.SelectLine("DateCombo", offset + step.dateLine))) return Fail(step, InUserTerms(d.GetLastError().ToUtf8()));
  // The year is nonzero exactly for the modes that take a day, as year 0 is not a valid QDate.
  if (step.year) {
    if (FAILED(d.PickCalendarDate(step.year, step.month, step.day)) || FAILED(d.PressCalendar("OK")))
      return Fail(step, InUserTerms(d.GetLastError().ToUtf8()));
  }
  if (FAILED(d.Click("Btn_Add"))) return Fail(step, InUserTerms(d.GetLastError().ToUtf8()));
  return 0;
}

int ZEMCliSelect::List(ZEMCliHost& host, const Step& step) {
  ZEMAutoDriver& d = host.Driver();
  const char* widget = step.text == "types"        ? "Id_Types"
                       : step.text == "extensions" ? "Id_ExtensionTypes"
                       : step.text == "attributes" ? "Attributes_Types"
                                                   : nullptr;
  // What is left is "values", whose widget depends on the attribute. An empty name from
  // ValueEditorShown means that no editor is shown, which the next test catches.
  if (!widget) widget = ValueEditorShown(d);
  if (!*widget || !d.FindWidget(widget))
    return Fail(step, step.text == "values" ? "the panel shows no value editor" : "the panel is not shown");
  ZEMCliHost::PrintLines(Utf8(d.GetLines(widget)), _Json);
  return 0;
}

// Tells the user when a step builds on a type or attribute that the panel restored from an earlier
// run. It must run before the step is played, while the choosers still show what the step will
// work on. Each kind of step checks just the choices it depends on: an attribute depends on the
// type, a value or a date on both.
void ZEMCliSelect::NoteRemembered(ZEMCliHost& host, Kind kind, const std::string& listed) {
  ZEMAutoDriver& d = host.Driver();
  const bool onType = kind == Kind::Extension || kind == Kind::Attribute || kind == Kind::Value || kind == Kind::Date ||
                      (kind == Kind::List && listed != "types");
  const bool onAttribute = kind == Kind::Value || kind == Kind::Date || (kind == Kind::List && listed == "values");
  // The panel's own preferences, as it read them when it restored its choices: the type
  // under "adv_selected_type", the attribute under "TYPE.EXTENSION.adv_selected_attr".
  ZEMSysPreferenceRepository* prefs = ZEMSysPreferenceRepository::GetPreferenceRepository("UNISelectUnder");
  // True when a stored choice exists and is the one shown. A stored choice that the panel could
  // not restore differs from the shown text and gives no note.
  auto remembered = [&](const char* widget, const std::string& key, std::string& oShown) {
    ZEMUnicodeString stored;
    if (!prefs || FAILED(prefs->ReadPreference(ZEMString(key), stored)) || stored.IsEmpty()) return false;
    oShown = d.GetText(widget).ToUtf8();
    return stored.ToUtf8() == oShown;
  };
  std::string shown;
  if (onType && !_TypeChosen && !_TypeNoted) {
    // Set whether or not a note follows, so the type is looked at once, at the first step that
    // depends on it.
    _TypeNoted = true;
    if (remembered("Id_Types", "adv_selected_type", shown))
      ZEMCliReport::Note("using the remembered type " + shown + "; give --type to choose one");
  }
  // An attribute chooser of one line (the tree-node line's) leaves nothing to remember.
  if (onAttribute && !_AttributeChosen && !_AttributeNoted && d.GetLines("Attributes_Types").size() > 1) {
    _AttributeNoted = true;
    const std::vector<ZEMUnicodeString> extensions = d.GetLines("Id_ExtensionTypes");
    const ZEMUnicodeString extension = d.GetText("Id_ExtensionTypes");
    // The key follows the current choices: type "Part" with the first extension line gives
    // "Part.NoExtension.adv_selected_attr", and with another line, "Part." and that line's text
    // come before the suffix.
    const std::string key = d.GetText("Id_Types").ToUtf8() + "." +
                            (extensions.empty() || extension == extensions.front() ? std::string("NoExtension")
                                                                                    : extension.ToUtf8()) +
                            ".adv_selected_attr";
    if (remembered("Attributes_Types", key, shown))
      ZEMCliReport::Note("using the remembered attribute " + shown + "; give --attribute to choose one");
  }
}

// Plays one step and gives 0, or the status that ends the run. Notes about remembered choices come
// first, then the step, then the check for a message from the command.
int ZEMCliSelect::Play(ZEMCliHost& host, Step& step) {
  ZEMAutoDriver& d = host.Driver();
  NoteRemembered(host, step.kind, step.text);
  auto played = [&](HRESULT rc) {
    if (SUCCEEDED(rc)) return 0;
    return Fail(step, InUserTerms(d.GetLastError().ToUtf8()));
  };
  // A chooser that does not offer the text given: what it offers depends on the choices
  // before it, which the message names.
  auto chosen = [&](const char* widget, const std::string& notOffered, const char* list) {
    const HRESULT rc = d.SelectLine(widget, ZEMUnicodeString(step.text));
    if (SUCCEEDED(rc)) return 0;
    if (NotALine(d)) return Fail(step, notOffered + "; see --list " + list);
    return Fail(step, InUserTerms(d.GetLastError().ToUtf8()) + "; see --list " + list);
  };
  // Read before the step is played, so a refusal names the type that was in force when the
  // extension or attribute was asked for.
  const std::vector<ZEMUnicodeString> types = d.GetLines("Id_Types");
  const ZEMUnicodeString type = d.GetText("Id_Types");
  // The last line of the types is the tree-node line.
  const std::string ofType = !types.empty() && type == types.back() ? std::string("of the tree-node line (--tree-node)")
                                                                    : "of the type " + type.ToUtf8();
  int rc = 0;
  switch (step.kind) {
    case Kind::Expand:
      rc = played(d.Expand(Labels(step.paths[0])));
      break;
    case Kind::Collapse:
      rc = played(d.Collapse(Labels(step.paths[0])));
      break;
    case Kind::ExpandAll: {
      ZEMCliProgress progress;
      rc = ExpandAll(host, progress);
      break;
    }
    case Kind::Pick: {
      std::vector<ZEMAutoDriver::LabelPath> paths;
      for (const ZEMLabelPath::Labels& p : step.paths) paths.push_back(Labels(p));
      // An empty list stands for the root, whose label is known only now that the structure is
      // open.
      if (paths.empty()) {
        const std::string root = host.GetRootLabel();
        if (root.empty()) return Fail(step, "the structure shows no tree");
        paths.push_back({ZEMUnicodeString(root)});
      }
      QElapsedTimer timer;
      timer.start();
      rc = played(d.Pick(paths));
      // A failed pick prints no timing, since its duration would say nothing about picking.
      if (_Timing && !rc) Timing("pick", timer);
      break;
    }
    case Kind::Type:
      rc = chosen("Id_Types", "no such type below the picked nodes", "types");
      break;
    case Kind::TreeNode: {
      const int lines = static_cast<int>(d.GetLines("Id_Types").size());
      if (lines == 0) return Fail(step, "the panel offers no types");
      // Chosen by position, counted from 0, so it does not depend on the line's text. With four
      // lines, index 3 is selected.
      rc = played(d.SelectLine("Id_Types", lines - 1));
      break;
    }
    case Kind::Extension:
      // The types chooser being there shows that the panel is up and just lacks this chooser. When
      // both are missing, the driver's own error is reported instead.
      if (!d.FindWidget("Id_ExtensionTypes") && d.FindWidget("Id_Types"))
        return Fail(step, "the panel has no extension chooser");
      rc = chosen("Id_ExtensionTypes", "no such extension " + ofType, "extensions");
      break;
    case Kind::Attribute:
      rc = chosen("Attributes_Types", "no such attribute " + ofType, "attributes");
      break;
    case Kind::Value:
      rc = EnterValue(host, step);
      break;
    case Kind::Date:
      rc = EnterDate(host, step);
      break;
    case Kind::Invert:
      rc = played(d.Check("Chkbx_Invert", 1));
      break;
    case Kind::KeepSelection:
      rc = played(d.Check("Chkbx_KeepSel", 1));
      break;
    case Kind::List:
      rc = List(host, step);
      break;
  }
  // A message window that a step opened is the command refusing it: nothing more is played.
  const int refused = Refused(host);
  // The command's refusal, status 1, takes precedence over the status of the step that led to it.
  return refused ? refused : rc;
}

int ZEMCliSelect::Apply(ZEMCliHost& host) {
  // Stands in for a step so that Fail can name "Apply" in its messages. Its kind is not used, as
  // it is never given to Play.
  const Step apply{Kind::List, "Apply", {}, {}};
  // The cast gives null both when no such window is shown and when it is not a dialog of this
  // type, so one test covers both.
  auto* panel = dynamic_cast<ZEMVidFraDialog*>(ZEMVidFraWindow::FindShownWindow(kPanel));
  if (!panel) return Fail(apply, "the panel is not shown");
  // The panel would also match the value its editor happens to show (the first help value, a
  // remembered line, the boolean's first line); a run applies only the values it was given,
  // which are the added values the panel lists.
  NoteRemembered(host, Kind::Value, {});
  const ZEMUnicodeString shown = host.Driver().GetText(ValueEditorShown(host.Driver()));
  // Both conditions matter: an enabled button alone could rest on the value shown in the editor,
  // while an empty filter means that no value was added. The message quotes such a shown value, to
  // explain why it does not count.
  if (!panel->GetButtonEnableFlag(ZEMVidFraDialog::Apply) || host.Driver().GetText("Edt_FilterEditor").IsEmpty())
    return Fail(apply, "the panel has no value to match: give one with --value or --date" +
                           (shown.IsEmpty() ? std::string() : " (\"" + shown.ToUtf8() + "\" is only shown in its editor)"));
  QElapsedTimer timer;
  timer.start();
  // A count alone is a dry run: nothing is selected, and no value is remembered.
  if (_Count && !_Reveal) {
    // Declared outside the block so that the progress line is gone before any outcome is printed.
    bool counted = false;
    {
      ZEMCliProgress progress;
      progress.Install();
      ZEMProgress task(ZEMUnicodeString("counting"), 0);
      counted = host.Preview();
    }
    // The command's own message is reported before the general "cannot count", because it gives
    // the reason.
    if (const int refused = Refused(host)) return refused;
    if (!counted) return Fail(apply, "the search cannot count here");
    if (_Timing) Timing("count", timer);
    host.PrintPreview(_Json);
    return 0;
  }
  HRESULT rc;
  {
    // A completion inside Apply counts its objects under this task.
    ZEMCliProgress progress;
    // The enclosing block ends the task and erases the line before an error, a timing or the
    // selection is written.
    progress.Install();
    ZEMProgress task(ZEMUnicodeString("applying"), 0);
    rc = host.Driver().ClickDialogButton(kPanel, ZEMVidFraDialog::Apply);
  }
  if (FAILED(rc)) return Fail(apply, InUserTerms(host.Driver().GetLastError().ToUtf8()));
  // A branch that could not be read was walked as if empty: no answer from it.
  if (const ZEMPLMSession* session = ZEMPLMSession::GetCurrent(); session && !session->GetReadError().IsEmpty())
    return Fail(apply, session->GetReadError().ToUtf8());
  if (_Timing) Timing("apply", timer);
  if (const int refused = Refused(host)) return refused;
  // The command applies again on the reveal, with the same criteria.
  if (_Reveal && host.Reveal())
    if (const int refused = Refused(host)) return refused;
  // With both --count and --reveal the run gets here after a real Apply, and the count flag is
  // passed on to shape the output.
  host.PrintSelection(_Json, _Count);
  return 0;
}

// The order matters: the environment is set before the host is built, the structure is opened
// before the capture starts, and the capture starts before the command so that the steps are
// recorded. Locals are destroyed in reverse, so the capture ends first, then the host, then the
// temporary folder and the input.
int ZEMCliSelect::Run() {
  std::string error;
  ZEMCliStdin in;  // outlives the host, which may read the structure to its end
  // Nothing remembered is read, and what the run would remember goes with the folder.
  std::optional<QTemporaryDir> throwaway;
  // Filled only for --no-history. Declared before the host so that the folder outlives it and is
  // removed afterwards.
  if (_NoHistory) {
    throwaway.emplace(QDir::tempPath() + "/selectunder-prefs-XXXXXX");
    if (!throwaway->isValid())
      return ZEMCliReport::Error("--no-history: cannot make a temporary folder (" + throwaway->errorString().toStdString() + ")", 2);
    // Replaces a value inherited from the caller's environment for this process. The path is
    // encoded as Qt encodes file names.
    setenv("SELECTUNDER_PREFS_DIR", QFile::encodeName(throwaway->path()).constData(), 1);
  }
  if (!_Prefs.empty()) {
    if (!ZEMSysPaths::MakeDirectories(_Prefs)) {
      return ZEMCliReport::Error("--prefs " + _Prefs + ": not a directory that can be made", 2);
    }
    // A folder given with --prefs also overrides an inherited value, and it is created when
    // missing.
    setenv("SELECTUNDER_PREFS_DIR", _Prefs.c_str(), 1);
  }
  // The extension chooser is a setting of the host's environment; asking for an extension
  // turns it on for this run.
  if (_Extensions && !ZEMGetEnv("UWP_SelectUnderOnExtension")) setenv("UWP_SelectUnderOnExtension", "1", 1);

  ZEMCliHost host;
  if (!host.LoadModules(error)) return ZEMCliReport::Error(error, 2);
  // Started after the modules are loaded, so the "open" timing covers resolving the input and
  // opening the structure, but not the loading.
  QElapsedTimer timer;
  timer.start();
  std::string structure = _Repository;
  if (!in.Resolve(structure, error)) return ZEMCliReport::Error(error, 2);
  if (!host.Open(structure, error, _Strict, _Structure)) return ZEMCliReport::Error(error, 2);
  if (_Timing) Timing("open", timer);

  // Declared after the host, so an early return still finishes the record while the host exists.
  RecordGuard capture;
  if (!_Record.empty()) {
    ZEMUnicodeString why;
    capture.record = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(_Record.c_str(), why));
    // A record that cannot be started ends the run before any step is played, with the status of
    // failed output.
    if (!capture.record) return ZEMCliReport::Error("--record " + _Record + ": " + why.ToUtf8(), ZEMCliOutput::WriteFailed);
    ZEMRecord::SetMain(capture.record);
  }
  if (FAILED(host.Driver().StartCommand(kCommandClass))) return ZEMCliReport::Error(host.Driver().GetLastError().ToUtf8(), 2);
  int rc = 0;
  // The first nonzero status ends the loop and skips the later steps and Apply.
  for (Step& step : _Steps)
    if ((rc = Play(host, step)) != 0) break;
  // A listing is an answer in itself, so such a run selects nothing.
  if (!rc && !_Listed) rc = Apply(host);
  // Steps may have read the structure without reaching Apply, as a listing does, so the session is
  // asked once more. An earlier failure keeps its own status.
  if (const ZEMPLMSession* session = ZEMPLMSession::GetCurrent(); !rc && session && !session->GetReadError().IsEmpty())
    rc = ZEMCliReport::Error(session->GetReadError().ToUtf8(), 2);
  // Called after failed steps too, so what was played before the failure is still recorded. The
  // destructor could finish the record but not report that writing it failed.
  if (!capture.Finish()) {
    const int failed = ZEMCliReport::Error("--record " + _Record + ": cannot write the session record", ZEMCliOutput::WriteFailed);
    // An earlier failure keeps its status; the lost record decides it only for a run that
    // otherwise succeeded.
    if (!rc) rc = failed;
  }
  return rc;
}

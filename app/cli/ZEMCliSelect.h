#pragma once
// `selectunder select REPOSITORY [options]`: runs the "Select Under" command on a product
// structure through the same panel a user sees, played by the automation driver, with no
// display. The options are carried out in the order given (see docs/cli.md):
//
//   tree      --expand PATH, --expand-all, --collapse PATH, --pick PATH (repeatable: the
//             paths make one multiple pick, played at the last --pick; the tree's root when
//             none is given)
//   panel     --type TEXT, --tree-node, --extension TEXT, --attribute TEXT, --value TEXT,
//             --date MODE[:YYYY-MM-DD], --invert, --keep-selection; they follow the pick
//   instead of Apply   --list types|extensions|attributes|values (last)
//   anywhere  --prefs DIR, --no-history, --json, --timing, --record FILE, --count, --reveal,
//             --strict (a CSV file's warnings refuse it)
//
// The panel starts from the type and attribute it remembers; when the run names none and the
// remembered one is not the panel's first line, a note on standard error says it is used.
//
// Then Apply is clicked and the selection printed (ZEMCliHost). --reveal then expands the
// branches holding the matches Apply could not see and applies again; --count prints the
// counts without the paths. Exit status: 0 when Apply
// ran (or the lines were listed), 1 when the command refused (a message window was shown),
// 2 for bad arguments or input, with a message that says which.
#include <string>
#include <vector>

#include "host/frame/ZEMLabelPath.h"

class ZEMCliHost;
class ZEMCliProgress;

class ZEMCliSelect {
 public:
  using Arguments = std::vector<std::string>;

  // The lines of the usage text.
  static const char* Synopsis();

  // Reads the arguments after "select"; false with a message for bad ones.
  bool Parse(const Arguments& args, std::string& oError);
  // Opens the structure, plays the options and prints the result; the exit status.
  int Run();

 private:
  enum class Kind { Expand, ExpandAll, Collapse, Pick, Type, TreeNode, Extension, Attribute, Value, Date, Invert, KeepSelection, List };
  struct Step {
    Kind kind;
    std::string option;  // as given, for messages: "--pick Bicycle/Frame"
    std::string text;
    std::vector<ZEMLabelPath::Labels> paths;  // Expand, Collapse: one; Pick: all (empty: the root)
    int dateLine = 0;                       // Date: the line of the date combo, after its date line
    int year = 0, month = 0, day = 0;
  };

  static bool IsPanelStep(Kind kind);
  bool ParseDate(const std::string& value, Step& step, std::string& oError);
  // Each returns 0 when the step was played, else the exit status (a message printed).
  int Play(ZEMCliHost& host, Step& step);
  int ExpandAll(ZEMCliHost& host, ZEMCliProgress& progress);
  int EnterValue(ZEMCliHost& host, const Step& step);
  int EnterDate(ZEMCliHost& host, const Step& step);
  int List(ZEMCliHost& host, const Step& step);
  int Apply(ZEMCliHost& host);
  // The status after a step: 1, with the messages on standard error, when the command showed
  // a message window; else 0.
  int Refused(ZEMCliHost& host);
  // Says, once each, that the panel's remembered type or attribute is used, when the step
  // depends on it and the run did not choose one.
  void NoteRemembered(ZEMCliHost& host, Kind kind, const std::string& listed);
  int Fail(const Step& step, const std::string& why) const;

  std::string _Repository;
  std::vector<Step> _Steps;
  std::string _Prefs;
  std::string _Record;
  std::string _Structure;  // --structure: which of a server's structures
  bool _Json = false;
  bool _Count = false;   // the counts only
  bool _Reveal = false;  // expand what holds hidden matches and apply again
  bool _Timing = false;
  bool _Strict = false;  // CSV warnings refuse the file
  bool _Extensions = false;  // the panel needs its extension chooser
  bool _Listed = false;
  bool _NoHistory = false;   // an empty preference folder of its own, removed at the end
  bool _TypeChosen = false;  // --type or --tree-node is among the steps
  bool _AttributeChosen = false;
  bool _TypeNoted = false;
  bool _AttributeNoted = false;
};

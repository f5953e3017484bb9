#pragma once
// The host of the command-line tool: a host context current for the object's life, the
// module libraries of the module search path, one product structure opened and shown in the
// current window's tree, and the automation driver that plays the user on it, with no
// display. It reads back what a user would see (the current selection, the panel's title,
// the message windows shown) and prints it.
//
// Output: each selected path on its own line (labels from the tree root down, see
// ZEMLabelPath), then "N selected"; the matches Apply could not see below collapsed nodes
// follow on standard error ("22 more under 4 collapsed nodes"), so that standard output
// keeps its form. As JSON {"selected": [[labels...]...], "why": [{"path", "attribute",
// "value", ...}...] (one per selected path, in the same order), "count": N, "hidden": H,
// "hiddenUnder": [[labels..., H1]...], "criteria": [{"attribute", "mode", "from", "to",
// "text"}...] (the date criteria), "title": PANEL_TITLE or null,
// "messages": [{"title": T, "text": X}...]}.
#include <memory>
#include <string>
#include <vector>

class ZEMAutoDriver;
class ZEMBaseUnknown;
class ZEMHostContext;
class ZEMPLMSession;
class ZEMScopedHostContext;

class ZEMCliHost {
 public:
  using Labels = std::vector<std::string>;

  ZEMCliHost();
  // Ends the running command, then lets go of the tree, the context and the structure.
  ~ZEMCliHost();
  ZEMCliHost(const ZEMCliHost&) = delete;
  ZEMCliHost& operator=(const ZEMCliHost&) = delete;

  // Loads the module libraries; false, with the loader's messages, when the "Select Under"
  // command is not registered afterwards.
  bool LoadModules(std::string& oError);
  // Opens a structure file (a repository, JSON, STEP or CSV) and shows it; false with a
  // message that names the file and the problem. `strict` refuses a CSV file with warnings;
  // else they go to standard error, each as "selectunder: FILE:LINE: warning: PROBLEM".
  bool Open(const std::string& path, std::string& oError, bool strict = false, const std::string& structure = {});

  ZEMAutoDriver& Driver() const { return *_pDriver; }
  ZEMHostContext& Context() const;

  // The label of a tree node (its first text); empty when it has none.
  static std::string LabelOf(ZEMBaseUnknown* node);
  // The label of the tree's root; empty when nothing is shown.
  std::string GetRootLabel() const;
  // The current selection, each path as the labels of its objects from the tree root down:
  // the document on top is left out, an identified object inserted for a fake-identifier
  // node is kept.
  std::vector<Labels> GetSelection() const;
  // The title of the shown "Select Under" panel; false when it is not shown.
  bool GetPanelTitle(std::string& oTitle) const;

  // Writes the message windows met since the last call to standard error as "TITLE: TEXT"
  // (with --json they are in the result only); how many there were.
  int ReportNewMessages();
  // Prints the current selection to standard output, as lines or as JSON, with the last
  // search's hidden matches; `countOnly` leaves the paths out.
  void PrintSelection(bool json, bool countOnly = false) const;
  // Asks the running search what Apply would select now (a dry run that completes the
  // session as Apply would, and selects nothing); false when it cannot count.
  bool Preview();
  // Prints the counts of the last Preview as PrintSelection prints them without the paths.
  void PrintPreview(bool json) const;
  // The matches the last Apply could not see: their number, and the collapsed nodes holding
  // them as label paths with their counts, in tree order.
  int GetHidden(std::vector<std::pair<Labels, int>>& oUnder) const;
  // The counts and the branches as printed: the selection's paths only when `selection`.
  void PrintCounts(bool json, const std::vector<Labels>* selection, std::size_t count, int hidden,
                   const std::vector<std::pair<Labels, int>>& under) const;
  // Expands the branches of the hidden matches and lets the command apply again; false when
  // nothing was hidden.
  bool Reveal();
  // Reports a reader's warnings (ZEMCliReport).
  static void PrintWarnings(const std::vector<std::string>& warnings);
  // Prints lines read from the panel, one per line or as {"lines": [...]} (the JSON result).
  static void PrintLines(const std::vector<std::string>& lines, bool json);

 private:
  // The labels of a path from the tree root down: the document on top is left out, and so is
  // anything that is not a tree node.
  Labels LabelsOf(ZEMBaseUnknown* path) const;

  std::unique_ptr<ZEMScopedHostContext> _pHost;
  ZEMPLMSession* _pSession = nullptr;  // counted: the open structure, or null
  std::unique_ptr<ZEMAutoDriver> _pDriver;
  std::size_t _ReportedMessages = 0;
};

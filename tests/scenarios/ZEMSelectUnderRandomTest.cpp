// Apply and its report of hidden matches against an independent model, on many random
// product structures: occurrences of a part type, a derived type and a lazy derived type,
// plain nodes, link nodes (fake identifiers) and nodes offering no navigation, each shown
// expanded or collapsed at random. The user picks the root and maybe a second node, chooses
// the label rule or a type with its name attribute, a value, inversion and keeping the
// selection at random, and applies twice; sometimes reveals.
//
// The model knows the structure from the file the test wrote and reads from the host only
// the input a user sees: which nodes are loaded (the session's children) and which are shown
// expanded. It selects as Apply is meant to, and finds the hidden matches declaratively: the
// selection Apply would make were every node below each collapsed node it met expanded,
// less what is selected, grouped by that collapsed node.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/automation/ZEMAutoDriver.h"
#include "host/dialog/ZEMCommandEngine.h"
#include "host/dialog/ZEMStateCommand.h"
#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmSearchReport.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMModuleLoader.h"
#include "host/plm/ZEMPLMNavNode.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/ui/ZEMVidFraDialog.h"
#include "tests/command/ZEMSelectUnderTestHost.h"
#include "tests/support/ZEMTestFixture.h"
#include "tests/support/ZEMTestTempDir.h"

namespace {

using json = nlohmann::ordered_json;
using Objects = std::vector<ZEMBaseUnknown*>;  // a path, tree root first, no document
constexpr const char* kPanel = "SelectUnder_MainPanel";
constexpr int kStructures = 1000;

// What the file says of a node.
struct NodeFacts {
  enum Kind { Occurrence, Plain, Link, Opaque } kind = Plain;
  std::string label;
  std::string type;    // of the reference, for an occurrence
  std::string name;    // its V_Name
  std::string target;  // a link's identified node, by label
};

// Matches `text` against `pattern` where '*' stands for any run: the panel's patterns here
// hold letters, digits and stars only.
bool Glob(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A random structure as the exchange format writes it, and the facts of its nodes by label.
class Generator {
 public:
  explicit Generator(unsigned seed) : _Random(seed) {}

  json Make(std::map<std::string, NodeFacts>& oFacts) {
    json types = json::array();
    types.push_back({{"name", "Part"},
                     {"display", "Part"},
                     {"super", "PLMCoreReference"},
                     {"attributes",
                      json::array({{{"id", "V_Name"}, {"display", "Name"}, {"kind", "string"}}})}});
    types.push_back({{"name", "Bolt"}, {"display", "Bolt"}, {"super", "Part"}});
    types.push_back({{"name", "Washer"}, {"display", "Washer"}, {"super", "Part"}, {"lazy", true}});
    types.push_back({{"name", "Inst"}, {"display", ""}, {"super", "PLMCoreInstance"}});
    _Budget = 4 + static_cast<int>(_Random() % 36);
    json root = {{"label", "r0"},
                 {"id", "r0"},
                 {"reference", {{"type", "Part"}, {"attrs", {{"V_Name", Name()}}}}},
                 {"expanded", true}};
    NodeFacts rootFacts{NodeFacts::Occurrence, "r0", "Part", root["reference"]["attrs"]["V_Name"],
                        ""};
    oFacts["r0"] = rootFacts;
    _Targets.push_back("r0");
    root["children"] = Children(1, false, oFacts);
    return {{"format", "selectunder-structure"},
            {"version", 1},
            {"document", "Doc"},
            {"types", types},
            {"root", root}};
  }

 private:
  std::string Name() {
    static const char* const names[] = {"red", "green", "blue", "teal"};
    return names[_Random() % 4];
  }
  json Children(int depth, bool lazyBorne, std::map<std::string, NodeFacts>& ioFacts) {
    json children = json::array();
    const int count = depth > 5 ? 0 : static_cast<int>(_Random() % 4);
    for (int i = 0; i < count && _Budget > 0; ++i, --_Budget) {
      NodeFacts facts;
      facts.label = std::string(1, "abc"[_Random() % 3]) + std::to_string(++_Next);
      json node = {{"label", facts.label}, {"id", facts.label}};
      const unsigned roll = _Random() % 20;
      bool lazy = lazyBorne;
      if (roll < 2 && !_Targets.empty() && !lazyBorne) {
        facts.kind = NodeFacts::Link;
        facts.target = _Targets[_Random() % _Targets.size()];
        node["identifies"] = facts.target;
      } else if (roll < 4) {
        facts.kind = NodeFacts::Plain;
      } else {
        facts.kind = roll < 6 ? NodeFacts::Opaque : NodeFacts::Occurrence;
        const unsigned t = _Random() % 10;
        facts.type = t < 2 ? "Washer" : t < 5 ? "Bolt" : "Part";
        if (facts.type == "Washer") lazy = true;
        facts.name = Name();
        node["instance"] = {{"type", "Inst"}};
        node["reference"] = {{"type", facts.type}, {"attrs", {{"V_Name", facts.name}}}};
        if (facts.kind == NodeFacts::Opaque) node["navigable"] = false;
      }
      if (_Random() % 2) node["expanded"] = true;
      if (!lazy) _Targets.push_back(facts.label);
      ioFacts[facts.label] = facts;
      if (facts.kind != NodeFacts::Opaque) {
        json below = Children(depth + 1, lazy, ioFacts);
        if (!below.empty()) node["children"] = below;
      }
      children.push_back(node);
    }
    return children;
  }

  std::mt19937 _Random;
  int _Budget = 0;
  int _Next = 0;
  std::vector<std::string> _Targets;  // nodes a link may identify: loaded from the start
};

// The criteria of one Apply.
struct Criteria {
  bool labelRule = true;
  std::string type;     // Part or Bolt
  std::string pattern;  // as the panel makes it from the typed value
  bool invert = false;
  bool keep = false;
};

class SelectUnderRandom : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    _pTemp = std::make_unique<ZEMTestTempDir>("su-random");
    ASSERT_TRUE(_pTemp->IsValid());
    setenv("SELECTUNDER_PREFS_DIR", _pTemp->Path().c_str(), 1);
    unsetenv("IPD_SelectUnder_CompleteSession");
    ZEMUnicodeString message;
    ASSERT_EQ(ZEMModuleLoader::Load(ZEM_SELECTUNDER_MODULE_PATH, &message), S_OK)
        << message.ToUtf8();
    ZEMLeakCheckedTest::SetUp();
  }
  void TearDown() override {
    Close();
    ZEMDelayedDestruction::Run();
    ZEMLeakCheckedTest::TearDown();
  }
  void Close() {
    _Labels.clear();
    _pDriver.reset();
    _pHost.reset();
  }

  // Label of any session node, navigable or not.
  static std::string LabelOf(ZEMBaseUnknown* object) {
    auto node = ZEMQueryVar<ZEMPLMNavNode>(object);
    if (!node || !node->GetSession()) return "";
    std::unique_ptr<ZEMListValZEMUnicodeString> texts(
        node->GetSession()->NodeTexts(node->GetIndex()));
    return texts && texts->Size() ? (*texts)[1].ToUtf8() : "";
  }
  // The loaded children of a navigable node, in the session's order.
  static Objects ChildrenOf(ZEMBaseUnknown* object) {
    Objects out;
    auto navigate = ZEMQueryVar<ZEMINavigateObject>(object);
    if (!navigate) return out;
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
    if (children)
      for (ZEMBaseUnknown_var& child : *children) out.push_back(child.get());
    return out;
  }
  // Every loaded node by label (the session holds them while it is open).
  void IndexLoaded() {
    _Labels.clear();
    std::vector<ZEMBaseUnknown*> todo{_pHost->Root()};
    while (!todo.empty()) {
      ZEMBaseUnknown* n = todo.back();
      todo.pop_back();
      _Labels[LabelOf(n)] = n;
      for (ZEMBaseUnknown* c : ChildrenOf(n)) todo.push_back(c);
    }
  }
  bool ShownExpanded(ZEMBaseUnknown* node) {
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> shown(
        _pHost->Tree()->GetAssociatedElements(node));
    if (!shown || shown->IsEmpty()) return false;
    auto graph = ZEMQueryVar<ZEMIGraphNode>((*shown)[1]);
    return graph && graph->IsExpanded();
  }
  std::set<ZEMBaseUnknown*> ExpandedNow() {
    std::set<ZEMBaseUnknown*> out;
    std::vector<ZEMIGraphNode*> todo{_pHost->Tree()->GetRootGraphNode()};
    while (!todo.empty()) {
      ZEMIGraphNode* g = todo.back();
      todo.pop_back();
      if (!g) continue;
      if (g->IsExpanded()) out.insert(g->GetNode());
      for (int i = 1; i <= g->GetChildCount(); ++i) todo.push_back(g->GetChildGraphNode(i));
    }
    return out;
  }

  bool Matches(ZEMBaseUnknown* node, const Criteria& c) {
    const NodeFacts& facts = _Facts.at(LabelOf(node));
    if (c.labelRule) {
      if (facts.kind == NodeFacts::Opaque) return false;  // no label to read
      return Glob(c.pattern, facts.label) != c.invert;
    }
    if (facts.kind != NodeFacts::Occurrence && facts.kind != NodeFacts::Opaque) return false;
    if (c.type == "Bolt" && facts.type != "Bolt") return false;
    return Glob(c.pattern, facts.name) != c.invert;
  }

  // The model's walk: below each picked node, every node reached is tested; a collapsed one
  // is entered only when `hypothetical` (and then so is everything below it). Each selected
  // path goes into oSelected; oCollapsed gets the collapsed nodes met, in walk order, and
  // oUnder, for each path, the collapsed node it lies under.
  void Walk(const Criteria& c, bool hypothetical, std::set<Objects>& oSelected,
            std::vector<Objects>* oCollapsed, std::map<Objects, Objects>* oUnder) {
    for (const Objects& picked : _Picked) {
      if (!ShownExpanded(picked.back())) continue;
      for (ZEMBaseUnknown* child : ChildrenOf(picked.back()))
        Visit(c, hypothetical, child, picked, {}, oSelected, oCollapsed, oUnder);
    }
  }
  void Visit(const Criteria& c, bool hypothetical, ZEMBaseUnknown* node, Objects path,
             const Objects& under, std::set<Objects>& oSelected, std::vector<Objects>* oCollapsed,
             std::map<Objects, Objects>* oUnder) {
    const NodeFacts& facts = _Facts.at(LabelOf(node));
    if (facts.kind == NodeFacts::Link) {
      auto target = _Labels.find(facts.target);
      if (target != _Labels.end()) {
        if (!ShownExpanded(target->second)) return;  // the link is not usable
        if (target->second != path.back()) path.push_back(target->second);
      }
    }
    path.push_back(node);
    if (Matches(node, c)) {
      oSelected.insert(path);
      if (oUnder) (*oUnder)[path] = under;
    }
    Objects below = under;
    if (!ShownExpanded(node) && under.empty()) {
      if (oCollapsed) oCollapsed->push_back(path);
      if (!hypothetical) return;
      below = path;
    }
    for (ZEMBaseUnknown* child : ChildrenOf(node))
      Visit(c, hypothetical, child, path, below, oSelected, oCollapsed, oUnder);
  }

  std::set<Objects> SelectionNow() {
    std::set<Objects> out;
    ZEMCSO* cso = _pHost->Host().GetCSO();
    ZEMBaseUnknown_var document = _pHost->Host().GetEditor()->GetEditedContents();
    for (int i = 1; i <= cso->GetSize(); ++i)
      out.insert(Strip(ZEMQueryVar<ZEMPathElement>(cso->GetElement(i)).get(), document));
    return out;
  }
  static Objects Strip(ZEMPathElement* path, const ZEMBaseUnknown_var& document) {
    Objects out;
    for (int e = 0; path && e < path->GetSize(); ++e)
      if (!(e == 0 && (*path)[e] == document.get())) out.push_back((*path)[e]);
    return out;
  }
  static std::string Show(const Objects& path) {
    std::string out;
    for (ZEMBaseUnknown* o : path) out += (out.empty() ? "" : "/") + LabelOf(o);
    return out;
  }

  // Plays the criteria in the panel and applies; false when the panel refused them.
  bool Apply(const Criteria& c, std::mt19937& random) {
    ZEMAutoDriver& d = *_pDriver;
    if (c.labelRule) {
      const int lines = static_cast<int>(d.GetLines("Id_Types").size());
      if (lines == 0 || FAILED(d.SelectLine("Id_Types", lines - 1))) return false;
    } else {
      if (FAILED(d.SelectLine("Id_Types", ZEMUnicodeString(c.type.c_str())))) return false;
      if (FAILED(d.SelectLine("Attributes_Types", ZEMUnicodeString("Name")))) return false;
    }
    // The panel puts stars around a value without one; sometimes the test gives them itself.
    std::string typed = c.pattern;
    if (typed.size() > 2 && typed.front() == '*' && typed.back() == '*' && random() % 2)
      typed = typed.substr(1, typed.size() - 2);
    if (FAILED(d.TypeText("AttrValue_Types", ZEMUnicodeString(typed.c_str())))) return false;
    if (FAILED(d.Check("Chkbx_Invert", c.invert ? 1 : 0)) ||
        FAILED(d.Check("Chkbx_KeepSel", c.keep ? 1 : 0)))
      return false;
    return SUCCEEDED(d.ClickDialogButton(kPanel, ZEMVidFraDialog::Apply));
  }

  // Compares the selection and the report with the model after an Apply with `c`, the
  // selection before it being `before`. The hidden paths in oHidden.
  void Check(const Criteria& c, const std::set<Objects>& before, std::set<Objects>& oHidden,
             const std::string& where) {
    std::set<Objects> expected = c.keep ? before : std::set<Objects>{};
    std::vector<Objects> collapsed;
    Walk(c, false, expected, &collapsed, nullptr);
    const std::set<Objects> now = SelectionNow();
    ASSERT_EQ(now, expected) << where;

    std::set<Objects> all;
    Walk(c, true, all, nullptr, nullptr);
    // Each hidden match counts under the outermost collapsed node on its path.
    std::map<ZEMBaseUnknown*, Objects> collapsedPaths;
    for (const Objects& p : collapsed) collapsedPaths.emplace(p.back(), p);
    std::map<Objects, int> counts;
    oHidden.clear();
    for (const Objects& p : all)
      if (!now.count(p)) {
        oHidden.insert(p);
        for (ZEMBaseUnknown* o : p)
          if (auto at = collapsedPaths.find(o); at != collapsedPaths.end() && o != p.back()) {
            ++counts[at->second];
            break;
          }
      }
    // The branches in the order the walk met their collapsed nodes, once each.
    std::vector<std::pair<Objects, int>> branches;
    std::set<ZEMBaseUnknown*> met;
    for (const Objects& p : collapsed)
      if (met.insert(p.back()).second && counts[p] > 0) branches.emplace_back(p, counts[p]);

    ZEMFrmSearchReport* report = _pHost->Host().GetEditor()->GetSearchReport();
    ASSERT_TRUE(report->HasReport()) << where;
    EXPECT_EQ(report->GetSelectedCount(), static_cast<int>(now.size())) << where;
    EXPECT_EQ(report->GetHiddenCount(), static_cast<int>(oHidden.size())) << where;
    std::vector<std::pair<Objects, int>> reported;
    ZEMBaseUnknown_var document = _pHost->Host().GetEditor()->GetEditedContents();
    for (int i = 1; i <= report->GetBranchCount(); ++i)
      reported.emplace_back(Strip(report->GetBranch(i)->Path, document),
                            report->GetBranch(i)->Hidden);
    if (reported != branches) {
      std::string text;
      for (auto& [p, n] : branches) text += " model " + Show(p) + "=" + std::to_string(n);
      for (auto& [p, n] : reported) text += " report " + Show(p) + "=" + std::to_string(n);
      ADD_FAILURE() << where << text;
    }
  }

  std::unique_ptr<ZEMTestTempDir> _pTemp;
  std::unique_ptr<ZEMSelectUnderTestHost> _pHost;
  std::unique_ptr<ZEMAutoDriver> _pDriver;
  std::map<std::string, NodeFacts> _Facts;
  std::map<std::string, ZEMBaseUnknown*> _Labels;  // borrowed: the session holds them
  std::vector<Objects> _Picked;
};

TEST_F(SelectUnderRandom, ApplyAndItsHiddenMatchesAgreeWithTheModel) {
  const std::string file = _pTemp->Path() + "/structure.json";
  int applied = 0, hiddenSeen = 0, revealed = 0;
  for (int s = 0; s < kStructures && !HasFatalFailure(); ++s) {
    std::mt19937 random(1000u + static_cast<unsigned>(s));
    _Facts.clear();
    const json structure = Generator(static_cast<unsigned>(s) * 7919u + 3u).Make(_Facts);
    std::ofstream(file) << structure.dump();
    _pHost = std::make_unique<ZEMSelectUnderTestHost>();
    std::string error;
    ASSERT_TRUE(_pHost->OpenFile(file, error)) << error;
    _pDriver = std::make_unique<ZEMAutoDriver>();
    IndexLoaded();

    // The root, and maybe a second node shown in the tree.
    _Picked = {{_pHost->Root()}};
    std::vector<ZEMAutoDriver::LabelPath> pick{{ZEMUnicodeString("r0")}};
    if (random() % 2) {
      std::vector<ZEMIGraphNode*> shown;
      std::vector<ZEMIGraphNode*> todo{_pHost->Tree()->GetRootGraphNode()};
      while (!todo.empty()) {
        ZEMIGraphNode* g = todo.back();
        todo.pop_back();
        if (g->GetFatherGraphNode() && g->IsExpanded() &&
            _Facts[LabelOf(g->GetNode())].kind == NodeFacts::Occurrence)
          shown.push_back(g);
        if (g->IsExpanded())
          for (int i = 1; i <= g->GetChildCount(); ++i) todo.push_back(g->GetChildGraphNode(i));
      }
      if (!shown.empty()) {
        ZEMIGraphNode* g = shown[random() % shown.size()];
        Objects path;
        ZEMAutoDriver::LabelPath labels;
        for (ZEMIGraphNode* n = g; n; n = n->GetFatherGraphNode()) {
          path.insert(path.begin(), n->GetNode());
          labels.insert(labels.begin(), ZEMUnicodeString(LabelOf(n->GetNode()).c_str()));
        }
        _Picked.push_back(path);
        pick.push_back(labels);
      }
    }
    ASSERT_EQ(_pDriver->StartCommand("ZEMUNISelectUnderCmd"), S_OK);
    if (FAILED(_pDriver->Pick(pick)) || !_pHost->Host().GetEngine()->GetCurrentCommand() ||
        std::string(
            _pHost->Host().GetEngine()->GetCurrentCommand()->GetCurrentState()->GetName()) !=
            "Second") {
      Close();
      continue;  // refused: nothing to search below the pick
    }

    std::set<Objects> before;
    for (const Objects& p : _Picked) before.insert(p);
    for (int round = 0; round < 2; ++round) {
      static const char* const labelPatterns[] = {"a*", "*1", "b*2*", "*3*", "c1*", "*"};
      static const char* const namePatterns[] = {"*re*", "*e*", "blue", "*l*", "t*"};
      Criteria c;
      c.labelRule = random() % 2;
      c.type = random() % 2 ? "Part" : "Bolt";
      c.pattern = c.labelRule ? labelPatterns[random() % 6] : namePatterns[random() % 5];
      c.invert = random() % 3 == 0;
      c.keep = round == 1 && random() % 2;
      const std::string where = "structure " + std::to_string(s) + " round " +
                                std::to_string(round) +
                                (c.labelRule ? " labels " : " " + c.type + " names ") + c.pattern +
                                (c.invert ? " inverted" : "") + (c.keep ? " kept" : "");
      if (!Apply(c, random)) continue;
      ++applied;
      IndexLoaded();  // a completion may have brought lazy nodes in
      std::set<Objects> hidden;
      Check(c, before, hidden, where);
      if (HasFailure()) break;
      hiddenSeen += hidden.empty() ? 0 : 1;

      if (!hidden.empty() && random() % 2) {
        // Reveal expands exactly the nodes from each collapsed node down to the hidden
        // matches, and Apply runs again with the same criteria.
        const std::set<ZEMBaseUnknown*> expandedBefore = ExpandedNow();
        std::set<ZEMBaseUnknown*> onTheWay;
        for (const Objects& p : hidden)
          for (std::size_t i = 0; i + 1 < p.size(); ++i)
            if (!ShownExpanded(p[i])) onTheWay.insert(p[i]);
        ZEMFrmSearchReport* report = _pHost->Host().GetEditor()->GetSearchReport();
        const std::set<Objects> shownBefore = SelectionNow();
        ASSERT_EQ(report->Reveal(_pHost->Tree()), S_OK) << where;
        ++revealed;
        std::set<ZEMBaseUnknown*> opened;
        for (ZEMBaseUnknown* n : ExpandedNow())
          if (!expandedBefore.count(n)) opened.insert(n);
        EXPECT_EQ(opened, onTheWay) << where;
        std::set<Objects> again;
        Criteria same = c;
        Check(same, shownBefore, again, where + " revealed");
        const std::set<Objects> now = SelectionNow();
        for (const Objects& p : hidden)
          EXPECT_TRUE(now.count(p)) << where << ": " << Show(p) << " revealed";
        if (HasFailure()) break;
      }
      before = SelectionNow();
      // The user collapses a node: what was selected below it may be kept and is not hidden.
      if (random() % 2) {
        std::vector<ZEMIGraphNode*> expanded;
        std::vector<ZEMIGraphNode*> todo{_pHost->Tree()->GetRootGraphNode()};
        while (!todo.empty()) {
          ZEMIGraphNode* g = todo.back();
          todo.pop_back();
          if (!g->IsExpanded()) continue;
          if (g->GetFatherGraphNode()) expanded.push_back(g);
          for (int i = 1; i <= g->GetChildCount(); ++i) todo.push_back(g->GetChildGraphNode(i));
        }
        if (!expanded.empty()) expanded[random() % expanded.size()]->Collapse();
      }
    }
    Close();
  }
  std::printf("applied %d, with hidden matches %d, revealed %d\n", applied, hiddenSeen, revealed);
  // The structures must exercise what is compared.
  EXPECT_GT(applied, kStructures);
  EXPECT_GT(hiddenSeen, kStructures / 4);
  EXPECT_GT(revealed, kStructures / 10);
}

}  // namespace

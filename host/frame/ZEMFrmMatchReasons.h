#pragma once
// Why each object of the last search's selection matched, and what the search compares.
//
// A search states its criteria (SetCriteria: the panel whenever its choice changes, the
// command at each Apply), then, at each Apply, records for every node its matcher selected
// what decided it (Begin, Add..., End): the value found, and which of the criteria's values
// it met. The criteria are shared by the reasons recorded under them; reasons of an earlier
// Apply stay when the search keeps its selection. A front-end finds a selected path's reason
// (Find), describes it ("Maturity = Released, not Frozen"), and follows the path a step
// through the results stops at (SetCurrent). Every change sends the change notification;
// SetCurrent sends the step notification. One per editor (ZEMFrmEditor::GetMatchReasons).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/ZEMUnicodeString.h"
#include "host/dialog/ZEMCommand.h"
#include "host/frame/ZEMPathElement.h"
#include "host/om/ZEMBaseUnknown_var.h"

class ZEMFrmMatchReasons : public ZEMCommand {
  ZEM_DECLARE_INTERFACE(ZEMFrmMatchReasons)
 public:
  // What a search compares.
  struct Criteria {
    enum Rule {
      AttributeRule,  // an attribute's value against the values
      LabelRule,      // the node's label against patterns
      TypeRule,       // no attribute: every object of the type
    };
    Rule rule = AttributeRule;
    ZEMUnicodeString Attribute;  // the attribute's display name; empty under the other rules
    ZEMUnicodeString Type;       // the chosen type's name
    bool Date = false;           // the values are days
    bool Invert = false;
    // The values as the user sees them (display texts, patterns); for days, the start of
    // each local day at the same position in Days, with its date mode (ZEMFrmDateMeaning).
    std::vector<ZEMUnicodeString> Values;
    std::vector<std::int64_t> Days;
    std::vector<int> DateModes;
  };

  struct Reason {
    ZEMVar<ZEMPathElement> Path;  // as selected; counted
    std::shared_ptr<const Criteria> Under;
    // The value that decided, as shown (an enumeration's display text, a boolean's text);
    // the label under the label rule; empty for a date, which is in Date.
    ZEMUnicodeString Value;
    std::int64_t Date = 0;  // the object's date, for date criteria
    bool HasValue = true;   // false when the object lacks the attribute
    // The 1-based position of the value it met; 0 when all of them decided (inverted) or
    // none did (the type rule, or the value "*").
    int Matched = 0;
  };

  ZEMFrmMatchReasons();

  // The criteria of the search; null when there are none (the search ended).
  std::shared_ptr<const Criteria> GetCriteria() const { return _pCriteria; }
  // Replaces the criteria and notifies when they differ.
  void SetCriteria(std::shared_ptr<const Criteria> criteria);

  // An Apply starts under the current criteria: the earlier reasons are forgotten unless
  // `keep`. Add records one selected path (the reason's Under is set here); End notifies.
  void Begin(bool keep);
  void Add(Reason reason);
  void End();
  // Forgets everything (the search ended); notifies when there was something.
  void Clear();

  int GetCount() const { return static_cast<int>(_Reasons.size()); }
  // The reason recorded for a path equal to `path`, or null (a picked node kept selected).
  const Reason* Find(ZEMBaseUnknown* path) const;

  // "Maturity = Frozen", "Maturity = Released, not Frozen", "Label = Top Tube, matches
  // *tube*", dates local ("Modified = Fri 17 Mar 2023 10:32, before Mon 20 Mar 2023").
  static ZEMUnicodeString Describe(const Reason& reason);
  // The value as shown in Describe: a date in local time, an absent value as "(none)".
  static ZEMUnicodeString ValueText(const Reason& reason);
  // Criterion value `position` (1-based) as shown: "Frozen", "before Mon 20 Mar 2023".
  static ZEMUnicodeString CriterionText(const Criteria& criteria, int position);

  // The path the last step through the results stopped at (null: none), and its reason.
  void SetCurrent(ZEMBaseUnknown* path);
  ZEMBaseUnknown* GetCurrent() const { return _Current.get(); }

  ZEMNotification* GetChangeNotification() const { return _pChanged; }
  ZEMNotification* GetStepNotification() const { return _pStepped; }

 protected:
  ~ZEMFrmMatchReasons() override = default;

 private:
  void Changed();

  std::shared_ptr<const Criteria> _pCriteria;
  std::vector<Reason> _Reasons;
  // Positions in _Reasons by the path's leaf, made at the first look-up after a change.
  mutable std::unordered_multimap<ZEMBaseUnknown*, std::size_t> _ByLeaf;
  mutable bool _Indexed = false;
  ZEMBaseUnknown_var _Current;        // counted
  ZEMVar<ZEMNotification> _pChanged;  // counted
  ZEMVar<ZEMNotification> _pStepped;  // counted
};

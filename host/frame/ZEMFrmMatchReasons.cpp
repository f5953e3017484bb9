/*
 * Records why each path of a search's selection matched and turns such a record into a readable
 * sentence. The criteria are set first, because Add stamps the current ones on every reason;
 * Begin, Add and End then fill the list, and End tells the listeners. Find looks a path up through
 * an index by leaf object, which is built only when needed and dropped whenever a run begins or
 * ends. The text methods are static and work from the reason and its own criteria alone, so a
 * reason kept from an earlier run still reads correctly.
 */
#include "host/frame/ZEMFrmMatchReasons.h"

#include "host/frame/ZEMFrmDateMeaning.h"
#include "host/sys/ZEMMsgCatalog.h"

ZEM_IMPLEMENT_INTERFACE(ZEMFrmMatchReasons)

namespace {
constexpr const char* kCatalog = "ZEMFrmMatchReasons";

ZEMUnicodeString Text(const char* key, const char* english, const ZEMUnicodeString* params = nullptr,
                      int count = 0) {
  ZEMUnicodeString text = ZEMMsgCatalog::BuildMessage(kCatalog, key, params, count, ZEMUnicodeString());
  // An empty text from the catalog falls back on the English pattern, filled with the same
  // parameters.
  return text.IsEmpty() ? ZEMMsgCatalog::Substitute(ZEMUnicodeString(english), params, count) : text;
}

bool Same(const ZEMFrmMatchReasons::Criteria* a, const ZEMFrmMatchReasons::Criteria* b) {
  // Two nulls count as the same, a null and a set of criteria do not.
  if (!a || !b) return a == b;
  return a->rule == b->rule && a->Attribute == b->Attribute && a->Type == b->Type && a->Date == b->Date &&
         a->Invert == b->Invert && a->Values == b->Values && a->Days == b->Days && a->DateModes == b->DateModes;
}
}  // namespace

ZEMFrmMatchReasons::ZEMFrmMatchReasons()
    : ZEMCommand("MatchReasons"),
      _pChanged(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMFrmMatchReasonsChanged"))),
      _pStepped(ZEMVar<ZEMNotification>::Adopt(new ZEMNotification("ZEMFrmMatchReasonsStepped"))) {}

void ZEMFrmMatchReasons::Changed() {
  if (_pChanged) SendNotification(_pChanged);
}

void ZEMFrmMatchReasons::SetCriteria(std::shared_ptr<const Criteria> criteria) {
  // Compares contents, not pointers: equal criteria built anew notify nobody, and the old object
  // stays the one shared with the recorded reasons.
  if (Same(_pCriteria.get(), criteria.get())) return;
  _pCriteria = std::move(criteria);
  Changed();
}

// Sends nothing; listeners hear of the run at End. With `keep`, new reasons are appended after the
// old ones, which Find relies on to tell which is the latest.
void ZEMFrmMatchReasons::Begin(bool keep) {
  if (!keep) _Reasons.clear();
  _ByLeaf.clear();
  _Indexed = false;
  _Current = nullptr;
}

void ZEMFrmMatchReasons::Add(Reason reason) {
  // Overwrites whatever the caller put in Under. SetCriteria later swaps the pointer and not the
  // object, so this reason keeps the criteria it was found under.
  reason.Under = _pCriteria;
  _Reasons.push_back(std::move(reason));
}

void ZEMFrmMatchReasons::End() {
  // Add does not touch the index, so one built by a Find during the run would lack the later
  // reasons. It is dropped before the listeners start looking paths up.
  _ByLeaf.clear();
  _Indexed = false;
  Changed();
}

void ZEMFrmMatchReasons::Clear() {
  if (!_pCriteria && _Reasons.empty() && !_Current) return;
  _pCriteria.reset();
  _Reasons.clear();
  _ByLeaf.clear();
  _Indexed = false;
  _Current = nullptr;
  Changed();
}

const ZEMFrmMatchReasons::Reason* ZEMFrmMatchReasons::Find(ZEMBaseUnknown* path) const {
  auto wanted = ZEMQueryVar<ZEMPathElement>(path);
  if (!wanted) return nullptr;
  if (!_Indexed) {
    _ByLeaf.clear();
    _ByLeaf.reserve(_Reasons.size());
    // Reasons without a path stay out of the index, which is why the loop below can use Path
    // unchecked.
    for (std::size_t i = 0; i < _Reasons.size(); ++i)
      if (_Reasons[i].Path) _ByLeaf.emplace(_Reasons[i].Path->GetLeaf(), i);
    _Indexed = true;
  }
  // A path kept from an earlier Apply and found again later has its latest reason.
  const Reason* found = nullptr;
  // Several paths can end at the same leaf, so the leaf only narrows the candidates and IsEqual
  // decides.
  auto [from, to] = _ByLeaf.equal_range(wanted->GetLeaf());
  for (auto it = from; it != to; ++it) {
    const Reason& reason = _Reasons[it->second];
    // The multimap promises no order by position, but both reasons lie in one vector, so the
    // higher address is the later record. With equal paths at positions 2 and 7, the one at 7
    // wins.
    if (reason.Path->IsEqual(wanted.get()) && (!found || found < &reason)) found = &reason;
  }
  // Points into _Reasons: it holds only until an Add, or a Begin or Clear that empties the list.
  return found;
}

void ZEMFrmMatchReasons::SetCurrent(ZEMBaseUnknown* path) {
  _Current = path;
  ZEMVar<ZEMFrmMatchReasons> keep(this);  // a listener may end the search that holds us
  if (_pStepped) SendNotification(_pStepped);
}

ZEMUnicodeString ZEMFrmMatchReasons::ValueText(const Reason& reason) {
  if (!reason.HasValue) return Text("Value.None", "(none)");
  if (reason.Under && reason.Under->Date) return ZEMFrmDateMeaning::LocalText(reason.Date);
  return reason.Value;
}

ZEMUnicodeString ZEMFrmMatchReasons::CriterionText(const Criteria& criteria, int position) {
  if (position < 1 || position > static_cast<int>(criteria.Values.size())) return {};
  const std::size_t at = static_cast<std::size_t>(position - 1);
  // A value without a day at its position is shown by its own text.
  if (!criteria.Date || at >= criteria.Days.size()) return criteria.Values[at];
  // A missing mode counts as 0; a mode that is neither Before nor After is worded as "on".
  const int mode = at < criteria.DateModes.size() ? criteria.DateModes[at] : 0;
  const ZEMUnicodeString day[] = {ZEMFrmDateMeaning::DayText(criteria.Days[at])};
  if (mode == ZEMFrmDateMeaning::Before) return Text("Criterion.Before", "before %1", day, 1);
  if (mode == ZEMFrmDateMeaning::After) return Text("Criterion.After", "after %1", day, 1);
  return Text("Criterion.On", "on %1", day, 1);
}

ZEMUnicodeString ZEMFrmMatchReasons::Describe(const Reason& reason) {
  if (!reason.Under) return {};
  const Criteria& criteria = *reason.Under;
  if (criteria.rule == Criteria::TypeRule) {
    const ZEMUnicodeString params[] = {criteria.Type};
    return Text("Reason.Type", "Type = %1", params, 1);
  }
  // For Values "Frozen" and "Obsolete" this becomes "Frozen or Obsolete", and an object with the
  // value "Released" then reads "Maturity = Released, not Frozen or Obsolete".
  ZEMUnicodeString others;  // every value, for an inverted search
  for (int i = 1; i <= static_cast<int>(criteria.Values.size()); ++i) {
    if (i > 1) others.Append(Text("Reason.Or", " or "));
    others.Append(CriterionText(criteria, i));
  }
  const ZEMUnicodeString value = ValueText(reason);
  if (criteria.rule == Criteria::LabelRule) {
    const ZEMUnicodeString params[] = {value, criteria.Invert ? others : CriterionText(criteria, reason.Matched)};
    return criteria.Invert ? Text("Reason.LabelNot", "Label = %1, not %2", params, 2)
                           : Text("Reason.Label", "Label = %1, matches %2", params, 2);
  }
  if (criteria.Invert) {
    const ZEMUnicodeString params[] = {criteria.Attribute, value, others};
    return Text("Reason.Not", "%1 = %2, not %3", params, 3);
  }
  // With Matched at 0 no single day decided, so the text falls through to the plain attribute and
  // value.
  if (criteria.Date && reason.Matched > 0) {
    const ZEMUnicodeString params[] = {criteria.Attribute, value, CriterionText(criteria, reason.Matched)};
    return Text("Reason.Date", "%1 = %2, %3", params, 3);
  }
  const ZEMUnicodeString params[] = {criteria.Attribute, value};
  return Text("Reason.Value", "%1 = %2", params, 2);
}

#include "host/plm/ZEMPLMSession.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMDocument.h"
#include "host/plm/ZEMPLMNavComponentNode.h"
#include "host/plm/ZEMPLMNavFakeIdentifierNode.h"
#include "host/plm/ZEMPLMNavOccurrenceNode.h"
#include "host/plm/ZEMPLMNavRepOccurrenceNode.h"
#include "host/plm/ZEMPLMNavTreeNode.h"
#include "host/plm/ZEMPLMObject.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/ZEMPLMRepositoryCheck.h"
#include "host/sys/ZEMProgress.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMSession)

namespace {

// A node row read by branch, as the repository check takes it.
template <class Pending>
ZEMPLMRepository::NodeRow CheckRowOf(const Pending& row) {
  ZEMPLMRepository::NodeRow check;
  check.Gate = row.Gate;
  check.Seq = row.Seq;
  check.Parent = row.Parent;
  check.Kind = row.Kind;
  check.Label = row.Label;
  check.Key = row.Key;
  check.Flags = row.Flags;
  check.First = row.First;
  check.Second = row.Second;
  check.Target = row.Target;
  return check;
}
ZEMPLMSession* g_pCurrent = nullptr;

bool IsLazy(const ZEMPLMType* type) {
  for (const ZEMPLMType* t = type; t; t = t->SuperType())
    if (t->IsLazyType()) return true;
  return false;
}
}  // namespace

ZEMPLMSession::ZEMPLMSession() = default;

ZEMPLMSession::~ZEMPLMSession() { Close(); }

ZEMPLMSession* ZEMPLMSession::GetCurrent() { return g_pCurrent; }

ZEMPLMSession* ZEMPLMSession::FindForWindow(ZEMBaseUnknown* window) {
  return window && g_pCurrent && g_pCurrent->_Window.Get().get() == window ? g_pCurrent : nullptr;
}

HRESULT ZEMPLMSession::Open(const QString& path, ZEMPLMSession*& oSession, ZEMUnicodeString& oError) {
  return Open(path, ZEMPLMStructureFile::Options(), oSession, oError, nullptr);
}

HRESULT ZEMPLMSession::Open(const QString& path, const ZEMPLMStructureFile::Options& options, ZEMPLMSession*& oSession,
                            ZEMUnicodeString& oError, std::vector<std::string>* oWarnings) {
  oSession = nullptr;
  if (g_pCurrent) {
    oError = ZEMUnicodeString(path.toStdString() + ": another session is open");
    return E_UNEXPECTED;
  }
  ZEMPLMSession* session = nullptr;
  const HRESULT rc = Read(path, options, session, oError, oWarnings);
  if (FAILED(rc)) return rc;
  session->MakeCurrent();
  oSession = session;
  return S_OK;
}

HRESULT ZEMPLMSession::Read(const QString& path, ZEMPLMSession*& oSession, ZEMUnicodeString& oError) {
  return Read(path, ZEMPLMStructureFile::Options(), oSession, oError, nullptr);
}

HRESULT ZEMPLMSession::Read(const QString& path, const ZEMPLMStructureFile::Options& options, ZEMPLMSession*& oSession,
                            ZEMUnicodeString& oError, std::vector<std::string>* oWarnings) {
  oSession = nullptr;
  // A read may be canceled: nothing is kept of it.
  const QString shown = ZEMPLMRepositoryFactory::Displayed(path);
  ZEMProgress progress(ZEMUnicodeString("opening " + shown.mid(shown.lastIndexOf(u'/') + 1).toStdString()), 0, true);
  auto* session = new ZEMPLMSession;
  if (!session) {
    oError = ZEMUnicodeString(shown.toStdString() + ": out of memory");
    return E_OUTOFMEMORY;
  }
  bool ok = ZEMPLMStructureFile::ImportToMemory(path, options, session->_pRepository, oError, oWarnings);
  ok = ok && !ZEMProgress::IsCancelRequested() && session->Load(options, oError);
  if (ZEMProgress::IsCancelRequested()) {
    session->Release();
    oError = ZEMUnicodeString(shown.toStdString() + ": opening canceled");
    return E_ABORT;
  }
  if (!ok) {
    session->Release();
    return E_FAIL;
  }
  oSession = session;
  return S_OK;
}

QString ZEMPLMSession::GetLocation() const { return _pRepository ? _pRepository->GetPath() : QString(); }

int ZEMPLMSession::ChangeSocket() const { return _pRepository ? _pRepository->ChangeSocket() : -1; }

bool ZEMPLMSession::TakeChange() { return _pRepository && _pRepository->TakeChange(); }

HRESULT ZEMPLMSession::MakeCurrent() {
  if (g_pCurrent == this) return S_FALSE;
  if (g_pCurrent || !_pDictionary) return E_UNEXPECTED;
  g_pCurrent = this;
  ZEMPLMDictionary::SetCurrent(_pDictionary.get());
  return S_OK;
}

void ZEMPLMSession::Close() {
  if (g_pCurrent == this) g_pCurrent = nullptr;
  for (std::size_t i = 0; i < _NodeHosts.size(); ++i) {
    ZEMPLMNavNode*& host = _NodeHosts[i];
    if (!host) continue;
    host->ForgetSession();
    host->Release();
    host = nullptr;
  }
  for (std::size_t i = 0; i < _ObjectHosts.size(); ++i) {
    ZEMPLMObject* host = _ObjectHosts[i];
    if (!host) continue;
    host->ForgetSession();
    host->Release();
    _ObjectHosts.Set(i, nullptr);
  }
  if (_pDocument) {
    _pDocument->ForgetSession();
    _pDocument->Release();
    _pDocument = nullptr;
  }
  if (_pDictionary && ZEMPLMDictionary::GetCurrent() == _pDictionary.get()) ZEMPLMDictionary::SetCurrent(nullptr);
  _pDictionary.reset();
  _pRepository.reset();
  _Nodes.clear();
  _NodeHosts.clear();
  _ChildList.clear();
  _SeqToNode.Clear();
  _Objects.clear();
  _ObjectHosts.clear();
  _IdToObject.Clear();
  _Values.clear();
  _Layouts = std::vector<LayoutRec>();
  _TypeLayouts = std::vector<std::uint32_t>();
  _LayoutNames = std::vector<ZEMUnicodeString>();
  _LayoutIndex.clear();
  _Labels.clear();
  _Targets.clear();
  _ValueTexts.Clear();
  _SharedTexts = std::vector<ZEMTextBlock::Entry>();
  _SharedIndex.clear();
  _ShareTries.clear();
  _Pending.clear();
  _PendingParents.clear();
  _pCheck.reset();
  _ByBranch = false;
  _OnReadFailed = nullptr;
  _Window.Reset();
  _OnChildrenChanged = nullptr;
}

bool ZEMPLMSession::Load(const ZEMPLMStructureFile::Options& options, ZEMUnicodeString& oError) {
  ZEMPLMRepository& repository = *_pRepository;
  auto damaged = [&](const char* what) {
    oError = repository.Problem((std::string("the file is damaged (") + what + ")").c_str());
    return false;
  };
  _pDictionary = std::make_unique<ZEMPLMDictionary>();
  if (!repository.ReadDictionary(*_pDictionary, oError)) return false;
  std::string document;
  bool found = false;
  std::int64_t nodes = 0, maxObject = 0;
  if (!repository.ReadInfo("document", document, found)) {
    oError = repository.Problem();
    return false;
  }
  if (!found) return damaged("the document label is missing");
  if (!repository.ReadCounts(nodes, maxObject, oError)) return false;
  _DocumentLabel = ZEMUnicodeString(document);
  _SeqToNode.Assign(static_cast<std::size_t>(nodes) + 1);
  _IdToObject.Assign(static_cast<std::size_t>(maxObject) + 1);
  _CompletedTypes.assign(_pDictionary->TypeCount() + 1, false);

  ZEMPLMStructureFile::Reading reading = options.Rows;
  if (reading == ZEMPLMStructureFile::Reading_BySize) {
    const QByteArray asked = qgetenv("SELECTUNDER_READING");
    reading = asked == "branch"  ? ZEMPLMStructureFile::Reading_ByBranch
              : asked == "whole" ? ZEMPLMStructureFile::Reading_Whole
              : nodes < WholeReadBelow ? ZEMPLMStructureFile::Reading_Whole
                                       : ZEMPLMStructureFile::Reading_ByBranch;
  }
  // A file written before the index of children is read whole.
  _ByBranch = reading == ZEMPLMStructureFile::Reading_ByBranch && repository.HasChildIndex();
  if (!_ByBranch) return LoadWhole(nodes, oError);

  _pCheck = std::make_unique<ZEMPLMRepositoryCheck>(repository, *_pDictionary, nodes, maxObject, false);
  // Counted against the whole structure: the share of it read so far.
  ZEMProgress loaded(ZEMUnicodeString(), nodes);
  // The root, then down through the nodes stored expanded, depth first: the children of a
  // node are read right after those of its father, so that the node array holds the
  // branches in the order a walk (and the tree) goes through them.
  _Opening = true;
  bool ok = ReadChildren(None);
  std::vector<std::uint32_t> stack;
  if (ok && !_Nodes.empty()) stack.push_back(0);
  while (ok && !stack.empty()) {
    if (ZEMProgress::IsCancelRequested()) return false;
    const std::uint32_t index = stack.back();
    stack.pop_back();
    if ((_Nodes[index].Flags & ZEMPLMRepository::NodeFlag_Expanded) && !(_Nodes[index].Flags & Flag_ChildrenRead)) {
      ok = ReadChildren(index);
      const NodeRec& rec = _Nodes[index];
      for (std::uint32_t k = rec.ChildCount; ok && k > 0; --k) stack.push_back(ChildAt(rec, k - 1));
    }
    loaded.Step();
  }
  _Opening = false;
  if (!ok) {
    oError = _ReadError;
    return false;
  }
  if (_Nodes.empty() || _Nodes[0].Seq != 1) return damaged("the root node is missing");
  return true;
}

bool ZEMPLMSession::LoadWhole(std::int64_t nodes, ZEMUnicodeString& oError) {
  ZEMPLMRepository& repository = *_pRepository;
  auto damaged = [&](const char* what) {
    oError = repository.Problem((std::string("the file is damaged (") + what + ")").c_str());
    return false;
  };
  const std::int64_t maxObject = static_cast<std::int64_t>(_IdToObject.Size()) - 1;

  ZEMProgress loaded(ZEMUnicodeString(), nodes);  // counts the nodes under the opening's text
  // The rows of gate 0 are checked as they are loaded, those of the lazy gates by reading
  // them once here: a completion then brings in rows that passed the same checks.
  ZEMPLMRepositoryCheck check(repository, *_pDictionary, nodes, maxObject);
  auto refused = [&] {
    oError = check.GetError();
    return false;
  };
  // Once a row does not fit the session's arrays, the check still reads on: it names the
  // row and the problem where it can.
  bool ok = true;
  bool read = repository.ForEachObject(0, [&](const ZEMPLMRepository::ObjectRow& row) {
    if (check.Object(row) && ok) ok = AddObject(row.Id, row.Type);
  });
  read = read && repository.ForEachValue(0, [&](const ZEMPLMRepository::ValueRow& row) {
    if (check.Value(row) && ok) ok = AddValue(row.Object, row.Attribute, row.Value);
  });
  PendingNode pending{};
  read = read && repository.ForEachNode(0, [&](const ZEMPLMRepository::NodeRow& row) {
    // A canceled open reads on without building: the rows are only skipped.
    if (!check.Node(row) || !ok || ZEMProgress::IsCancelRequested()) return;
    pending.Seq = row.Seq;
    pending.Parent = row.Parent;
    pending.First = row.First;
    pending.Second = row.Second;
    pending.Target = row.Target;
    pending.Kind = row.Kind;
    pending.Flags = row.Flags;
    pending.Label.assign(row.Label);
    ok = EnsureObject(row.First) && EnsureObject(row.Second) && InsertNode(pending);
    loaded.Step();
  });
  if (ZEMProgress::IsCancelRequested()) return false;
  if (!check.GetError().IsEmpty()) return refused();
  if (!read) {
    oError = repository.Problem();
    return false;
  }
  if (!check.CheckOtherGates(0) || !check.Finish()) return refused();
  if (!ok) return damaged("a node, an object or a value is wrong");
  // The lazy rows are read again when a completion asks for them.
  repository.ReleaseCache();
  if (_Nodes.empty() || _Nodes[0].Seq != 1) return damaged("the root node is missing");
  return true;
}

bool ZEMPLMSession::AddLabel(std::string_view text, std::uint32_t& oOffset) {
  if (_Labels.size() + text.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  oOffset = static_cast<std::uint32_t>(_Labels.size());
  _Labels.append(text.data(), text.size());
  return true;
}

std::size_t ZEMPLMSession::LabelLength(std::uint32_t index) const {
  const std::size_t end = index + 1 < _Nodes.size() ? _Nodes[index + 1].Label : _Labels.size();
  return end - _Nodes[index].Label;
}

std::uint32_t ZEMPLMSession::ObjectIndex(std::int64_t id) const {
  return id > 0 && static_cast<std::uint64_t>(id) < _IdToObject.Size() ? _IdToObject.Get(static_cast<std::size_t>(id)) : 0;
}

std::uint32_t ZEMPLMSession::ObjectType(std::int64_t id) const {
  const std::uint32_t object = ObjectIndex(id);
  return object ? TypeOf(_Objects[object - 1]) : 0u;
}

bool ZEMPLMSession::AddObject(std::int64_t id, std::int64_t type) {
  if (id <= 0 || static_cast<std::uint64_t>(id) >= _IdToObject.Size() || _IdToObject.Get(static_cast<std::size_t>(id)))
    return false;
  if (!_pDictionary->TypeByNumber(static_cast<std::uint32_t>(type)) || type <= 0) return false;
  const auto number = static_cast<std::uint32_t>(type);
  if (_TypeLayouts.size() <= number)
    _TypeLayouts.resize(std::max<std::size_t>(_pDictionary->TypeCount(), number) + 1, None);
  if (_TypeLayouts[number] == None) {
    if (_Layouts.size() >= None) return false;
    _TypeLayouts[number] = static_cast<std::uint32_t>(_Layouts.size());
    _Layouts.push_back({number, 0, 0, 0, 0});
  }
  // The table first: a page it cannot make leaves the arrays as they were.
  if (!_IdToObject.Set(static_cast<std::size_t>(id), static_cast<std::uint32_t>(_Objects.size() + 1))) return false;
  _Objects.push_back({static_cast<std::uint32_t>(_Values.size()), _TypeLayouts[number], None});
  _ObjectHosts.push_back(nullptr);
  return true;
}

std::uint32_t ZEMPLMSession::Extended(std::uint32_t layout, std::uint32_t number, const ZEMPLMAttribute* attribute) {
  LayoutRec& from = _Layouts[layout];
  if (from.NextAttribute == number) return from.Next;
  const std::uint64_t key = std::uint64_t{layout} << 32 | number;
  std::uint32_t next = None;
  if (const auto found = _LayoutIndex.find(key); found != _LayoutIndex.end()) {
    next = found->second;
  } else {
    if (_Layouts.size() >= None || _LayoutNames.size() >= None - 1) return None;
    const LayoutRec base = from;  // `from` moves when _Layouts grows
    LayoutRec made{base.Type, base.First, base.Count + 1, 0, 0};
    // Ending the array, the shorter sequence is the start of the longer one; else it is copied
    // (room made first: the names copied are the array's own).
    if (base.First + base.Count != _LayoutNames.size()) {
      made.First = static_cast<std::uint32_t>(_LayoutNames.size());
      _LayoutNames.reserve(_LayoutNames.size() + base.Count + 1);
      for (std::uint32_t k = 0; k < base.Count; ++k) _LayoutNames.push_back(_LayoutNames[base.First + k]);
    }
    _LayoutNames.push_back(attribute->UnicodeId());
    next = static_cast<std::uint32_t>(_Layouts.size());
    _Layouts.push_back(made);
    _LayoutIndex.emplace(key, next);
  }
  _Layouts[layout].NextAttribute = number;
  _Layouts[layout].Next = next;
  return next;
}

bool ZEMPLMSession::AddValue(std::int64_t object, std::int64_t attribute, std::string_view text) {
  std::uint32_t index = ObjectIndex(object);
  const ZEMPLMAttribute* described = attribute > 0 && attribute < (std::int64_t{1} << 31)
                                         ? _pDictionary->AttributeByNumber(static_cast<std::uint32_t>(attribute))
                                         : nullptr;
  if (!index || !described) return false;
  ObjectRec& rec = _Objects[index - 1];
  const std::uint32_t count = _Layouts[rec.Layout].Count;
  // Values come sorted by object, so each object's values are contiguous.
  if (count != 0 && rec.FirstValue + count != _Values.size()) return false;
  const auto number = static_cast<std::uint32_t>(attribute);
  if (_ShareTries.size() <= number)
    _ShareTries.resize(std::max<std::size_t>(_pDictionary->AttributeCount(), number) + 1);
  ShareTries& tries = _ShareTries[number];
  const bool shareable = !text.empty() && text.size() <= SharedTextUpTo &&
                         (tries.Tries < SharedTextTries || tries.Hits * 4 >= tries.Tries) &&
                         std::all_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The layout first: one that cannot be made leaves the text block as it was.
  const std::uint32_t layout = Extended(rec.Layout, number, described);
  if (layout == None) return false;
  ValueRec value{};
  std::unordered_map<std::string, std::uint32_t>::const_iterator shared;
  if (shareable) ++tries.Tries;
  if (shareable && (shared = _SharedIndex.find(std::string(text))) != _SharedIndex.end()) {
    ++tries.Hits;
    value.Shared = 1;
    value.Length = shared->second;
    value.Lower = _SharedTexts[shared->second].HasLower ? 1u : 0u;
  } else {
    ZEMTextBlock::Entry entry;
    if (text.size() > MaxValueLength || !_ValueTexts.Add(text, entry)) return false;
    // The block's texts come in the order of the values, and an object's values one after
    // the other: its first text's place is enough to find the others (ObjectValues).
    if (rec.FirstText == None) rec.FirstText = entry.Offset;
    value.Lower = entry.HasLower ? 1u : 0u;
    value.Narrow = entry.Narrow ? 1u : 0u;
    value.Length = entry.Length;
    if (shareable && _SharedTexts.size() < SharedTextCount) {
      _SharedIndex.emplace(std::string(text), static_cast<std::uint32_t>(_SharedTexts.size()));
      _SharedTexts.push_back(entry);
    }
  }
  if (count == 0) rec.FirstValue = static_cast<std::uint32_t>(_Values.size());
  _Values.push_back(value);
  rec.Layout = layout;
  return true;
}

void ZEMPLMSession::DropValues(std::size_t values, qsizetype valueTexts, std::size_t labels) {
  _Values.resize(values);
  _Labels.resize(labels);
  // Shared texts lie in the block in the order they came: those past the mark go with it.
  while (!_SharedTexts.empty() &&
         _SharedTexts.back().Offset >= static_cast<std::uint64_t>(valueTexts)) {
    _SharedIndex.erase(_ValueTexts.Get(_SharedTexts.back()).ToUtf8());
    _SharedTexts.pop_back();
  }
  _ValueTexts.Truncate(valueTexts);
}

bool ZEMPLMSession::EnsureObject(std::int64_t id) {
  if (id == 0 || ObjectIndex(id)) return true;
  bool ok = true;
  bool found = false;
  std::uint32_t type = 0;
  bool read = _pRepository->ReadObject(
      id,
      [&](const ZEMPLMRepository::ObjectRow& row) {
        found = true;
        type = static_cast<std::uint32_t>(row.Type);
        ok = (!_pCheck || _pCheck->ObjectAsRead(row)) && AddObject(row.Id, row.Type);
      },
      [&](const ZEMPLMRepository::ValueRow& row) {
        ok = ok && (!_pCheck || _pCheck->ValueAsRead(row, type)) && AddValue(row.Object, row.Attribute, row.Value);
      });
  return read && found && ok;
}

bool ZEMPLMSession::IsSeqLoaded(std::int64_t seq) const {
  return seq > 0 && static_cast<std::uint64_t>(seq) < _SeqToNode.Size() && _SeqToNode.Get(static_cast<std::size_t>(seq));
}

void ZEMPLMSession::ReadFailed(const ZEMUnicodeString& message) {
  _ReadError = message;
  if (_pCheck) _pCheck->Reset();
  if (_OnReadFailed) _OnReadFailed(message);
}

bool ZEMPLMSession::ReadChildren(std::uint32_t index) {
  ZEMPLMRepository& repository = *_pRepository;
  const bool root = index == None;
  if (!root) _Nodes[index].Flags |= Flag_ChildrenRead;
  const std::int64_t parentSeq = root ? 0 : _Nodes[index].Seq;
  const int depth = root ? 0 : _Nodes[index].Depth + 1;
  // A small subtree is read whole, in one range of positions (its nodes of gate 0 lie
  // between the node and the next node of a level not below it): a walk then costs a scan
  // instead of a few lookups a node.
  std::int64_t end = static_cast<std::int64_t>(_SeqToNode.Size());
  for (std::uint32_t n = index; !root && n != None; n = _Nodes[n].Parent)
    if (const std::uint32_t next = NextSibling(n); next != None) {
      end = _Nodes[next].Seq;
      break;
    }
  // Not while opening: then exactly what the tree shows is read.
  const bool subtree = !root && !_Opening && end - parentSeq - 1 <= SubtreeReadUpTo;
  const std::size_t objects = _Objects.size(), values = _Values.size(), texts = _Labels.size();
  const qsizetype valueTexts = _ValueTexts.Size();
  std::vector<std::int64_t> addedIds;
  std::vector<PendingNode> rows;
  auto keep = [&](const ZEMPLMRepository::NodeRow& row) {
    rows.push_back({row.Seq, row.Parent, row.First, row.Second, row.Target, row.Kind, row.Flags,
                    std::string(row.Label), std::string(row.Key)});
  };
  const bool read = subtree ? repository.ForEachNodeIn(0, parentSeq + 1, end - 1, keep)
                            : repository.ForEachChild(0, parentSeq, keep);
  ZEMUnicodeString message;
  if (!read) message = repository.Problem();
  if (subtree && message.IsEmpty()) {
    // Every row that gives a node of the range as its parent must lie in the range: one that
    // does not (a damaged parent or position) would else go unseen.
    std::vector<std::int64_t> counts(static_cast<std::size_t>(end - parentSeq), 0);
    for (const PendingNode& row : rows)
      if (row.Parent >= parentSeq && row.Parent < end) ++counts[static_cast<std::size_t>(row.Parent - parentSeq)];
    std::int64_t outside = 0;
    const bool counted = repository.ForEachChildCount(0, parentSeq, end - 1, [&](std::int64_t parent, std::int64_t count) {
      if (!outside && parent >= parentSeq && parent < end && counts[static_cast<std::size_t>(parent - parentSeq)] != count)
        outside = parent;
    });
    if (!counted) {
      message = repository.Problem();
    } else if (outside) {
      const std::string what = "the file is damaged (table nodes, the children of node " + std::to_string(outside) +
                               ": the parent is not an ancestor of the node before it (tree order))";
      message = repository.Problem(what.c_str());
    }
  }
  if (subtree && message.IsEmpty()) {
    // The objects first used in the subtree are one range of ids (numbered in tree order):
    // the closely numbered run at the top of those needed. The others (used again from
    // earlier) are read one by one below.
    std::vector<std::int64_t> needed;
    for (const PendingNode& row : rows)
      for (std::int64_t id : {row.First, row.Second})
        if (id > 0 && id < static_cast<std::int64_t>(_IdToObject.Size()) && !ObjectIndex(id)) needed.push_back(id);
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    if (!needed.empty()) {
      std::size_t low = needed.size() - 1;
      while (low > 0 && needed[low] - needed[low - 1] <= 8) --low;
      const std::int64_t from = needed[low], to = needed.back();
      bool ok = true;
      bool readRows = repository.ForEachObjectIn(0, from, to, [&](const ZEMPLMRepository::ObjectRow& row) {
        if (!ok || ObjectIndex(row.Id)) return;
        ok = _pCheck->ObjectAsRead(row) && AddObject(row.Id, row.Type);
        if (ok) addedIds.push_back(row.Id);
      });
      readRows = readRows && ok && repository.ForEachValueIn(0, from, to, [&](const ZEMPLMRepository::ValueRow& row) {
        const std::uint32_t object = ObjectIndex(row.Object);
        if (!ok || !object || object <= objects) return;  // values of objects read before are there
        ok = _pCheck->ValueAsRead(row, TypeOf(_Objects[object - 1])) && AddValue(row.Object, row.Attribute, row.Value);
      });
      if (!ok || !readRows)
        message = !_pCheck->GetError().IsEmpty() ? _pCheck->GetError()
                  : !readRows                     ? repository.Problem()
                                                  : repository.Problem("the file is damaged (an object's rows are wrong)");
    }
  }
  std::vector<int> depths;  // of the rows, for a subtree
  depths.reserve(subtree ? rows.size() : 0);
  for (const PendingNode& row : rows) {
    if (!message.IsEmpty()) break;
    for (std::int64_t id : {row.First, row.Second}) {
      if (id <= 0 || id >= static_cast<std::int64_t>(_IdToObject.Size()) || ObjectIndex(id)) continue;
      if (EnsureObject(id)) {
        addedIds.push_back(id);
        continue;
      }
      // An object without a row is named by the node's check below; one read in part is
      // taken back with the branch.
      if (ObjectIndex(id)) addedIds.push_back(id);
      if (!_pCheck->GetError().IsEmpty()) message = _pCheck->GetError();
      else if (ObjectIndex(id)) message = repository.Problem("the file is damaged (an object's values are wrong)");
      if (!message.IsEmpty()) break;
    }
    if (!message.IsEmpty()) break;
    if (IsSeqLoaded(row.Seq)) {
      const std::string what =
          "the file is damaged (table nodes, row (gate 0, seq " + std::to_string(row.Seq) + "): seq is given twice)";
      message = repository.Problem(what.c_str());
      break;
    }
    const ZEMPLMRepository::NodeRow check = CheckRowOf(row);
    std::int64_t parent = parentSeq;
    int level = depth;
    if (subtree && row.Parent != parentSeq) {
      // Within the subtree the parent is a node read before this one.
      auto before = std::lower_bound(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(depths.size()), row.Parent,
                                     [](const PendingNode& r, std::int64_t seq) { return r.Seq < seq; });
      if (before != rows.begin() + static_cast<std::ptrdiff_t>(depths.size()) && before->Seq == row.Parent) {
        parent = row.Parent;
        level = depths[static_cast<std::size_t>(before - rows.begin())] + 1;
      }
    }
    if (!_pCheck->NodeAsRead(check, parent, level, 0, ObjectType(row.First), ObjectType(row.Second)))
      message = _pCheck->GetError();
    depths.push_back(level);
  }
  if (!message.IsEmpty()) {
    // Nothing of the branch is kept: the node shows no children, and the message says why.
    for (std::int64_t id : addedIds) _IdToObject.Set(static_cast<std::size_t>(id), 0);
    _Objects.resize(objects);
    _ObjectHosts.resize(objects);
    DropValues(values, valueTexts, texts);
    ReadFailed(message);
    return false;
  }
  for (const PendingNode& row : rows) {
    if (InsertNode(row)) {
      if (subtree) _Nodes.back().Flags |= Flag_ChildrenRead;  // its children were in the range
      continue;
    }
    // Only a session past its limits (2^32 bytes of text) gets here; what came in stays.
    ReadFailed(repository.Problem("the structure is too large for a session"));
    return false;
  }
  for (const PendingNode& row : rows)
    if (std::binary_search(_PendingParents.begin(), _PendingParents.end(), row.Seq)) {
      AttachPending();
      break;
    }
  return true;
}

void ZEMPLMSession::AttachPending() {
  // The completion's nodes wait in tree order; one pass puts in those whose parent is loaded
  // (a parent comes before its children).
  std::vector<PendingNode> waiting;
  std::vector<std::uint32_t> changed;
  for (PendingNode& row : _Pending) {
    const std::uint32_t parent = IsSeqLoaded(row.Parent) ? _SeqToNode.Get(static_cast<std::size_t>(row.Parent)) : 0;
    if (!parent || !InsertNode(row)) {
      waiting.push_back(std::move(row));
      continue;
    }
    _Nodes.back().Flags |= Flag_ChildrenRead;  // a lazy gate's node: its rows came with the completion
    changed.push_back(parent - 1);
  }
  _Pending = std::move(waiting);
  PendingChanged(changed);
}

void ZEMPLMSession::PendingChanged(std::vector<std::uint32_t>& changed) {
  _PendingParents.clear();
  for (const PendingNode& row : _Pending) _PendingParents.push_back(row.Parent);
  std::sort(_PendingParents.begin(), _PendingParents.end());
  _PendingParents.erase(std::unique(_PendingParents.begin(), _PendingParents.end()), _PendingParents.end());
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (_OnChildrenChanged)
    for (std::uint32_t parent : changed)
      if (_NodeHosts[parent]) _OnChildrenChanged(_NodeHosts[parent]);
}

void ZEMPLMSession::ReadPathTo(std::int64_t seq) {
  // Up from the node to the first one loaded, then the branches down again.
  std::vector<std::int64_t> path;
  while (seq > 0 && !IsSeqLoaded(seq) && path.size() <= static_cast<std::size_t>(ZEMPLMRepository::MaxDepth)) {
    std::int64_t parent = -1;
    for (const PendingNode& row : _Pending)
      if (row.Seq == seq) parent = row.Parent;
    bool found = parent >= 0;
    if (!found && !_pRepository->ReadNode(0, seq, [&](const ZEMPLMRepository::NodeRow& row) { parent = row.Parent; }, found))
      return;
    if (!found || parent >= seq) return;  // not of a gate loaded, or not in tree order
    path.push_back(seq);
    seq = parent;
  }
  if (!IsSeqLoaded(seq)) return;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const std::uint32_t parent = _SeqToNode.Get(static_cast<std::size_t>(seq)) - 1;
    if (!(_Nodes[parent].Flags & Flag_ChildrenRead) && !ReadChildren(parent)) return;
    seq = *it;
    if (!IsSeqLoaded(seq)) return;
  }
}

bool ZEMPLMSession::InsertNode(const PendingNode& row) {
  if (row.Seq <= 0 || static_cast<std::uint64_t>(row.Seq) >= _SeqToNode.Size() || _SeqToNode.Get(static_cast<std::size_t>(row.Seq)))
    return false;
  if (row.Kind < ZEMPLMRepository::Node_Plain || row.Kind > ZEMPLMRepository::Node_FakeIdentifier) return false;
  std::uint32_t parent = None;
  if (row.Parent == 0) {
    if (!_Nodes.empty()) return false;
  } else {
    std::uint32_t p = row.Parent > 0 && static_cast<std::uint64_t>(row.Parent) < _SeqToNode.Size()
                          ? _SeqToNode.Get(static_cast<std::size_t>(row.Parent))
                          : 0;
    if (!p) return false;
    parent = p - 1;
  }
  std::uint32_t first = ObjectIndex(row.First), second = ObjectIndex(row.Second);
  if ((row.First && !first) || (row.Second && !second)) return false;
  NodeRec rec{};
  rec.Seq = static_cast<std::uint32_t>(row.Seq);
  rec.Parent = parent;
  rec.First = first;
  rec.Second = second;
  const auto target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(row.Target, 0, None - 1));
  rec.Kind = static_cast<std::uint8_t>(row.Kind);
  rec.Flags = static_cast<std::uint8_t>(row.Flags & ~(Flag_ChildrenRead | Flag_ChildList));
  rec.Depth = parent == None ? 0 : static_cast<std::uint16_t>(_Nodes[parent].Depth + 1);
  // Rows read by branch are checked for depth before they come here, except a completion's
  // whose parent was not loaded yet.
  if (parent != None && _Nodes[parent].Depth >= ZEMPLMRepository::MaxDepth) return false;
  auto index = static_cast<std::uint32_t>(_Nodes.size());
  // The label last: a node that does not come in leaves none behind (the labels' lengths
  // follow from where the next one begins).
  if (!AddLabel(row.Label, rec.Label)) return false;
  if (!_SeqToNode.Set(static_cast<std::size_t>(row.Seq), index + 1)) {
    _Labels.resize(rec.Label);
    return false;
  }
  if (target) _Targets[index] = target;
  _Nodes.push_back(rec);
  _NodeHosts.push_back(nullptr);
  if (parent == None) return true;
  LinkChild(parent, index);
  return true;
}

void ZEMPLMSession::LinkChild(std::uint32_t parent, std::uint32_t index) {
  NodeRec& p = _Nodes[parent];
  const std::uint32_t seq = _Nodes[index].Seq;
  const bool list = p.Flags & Flag_ChildList;
  // A branch read at once comes as the next nodes, in tree order: its run grows.
  if (!list && p.ChildCount == 0) {
    p.Children = index;
    p.ChildCount = 1;
    return;
  }
  if (!list && p.Children + p.ChildCount == index && _Nodes[index - 1].Seq < seq) {
    ++p.ChildCount;
    return;
  }
  if (!list || p.ChildCount == std::bit_ceil(p.ChildCount)) {
    // To the end of the list, with room for twice as many (the run it leaves stays unused).
    const auto start = static_cast<std::uint32_t>(_ChildList.size());
    const std::uint32_t room = std::bit_ceil(p.ChildCount + 1);
    for (std::uint32_t k = 0; k < p.ChildCount; ++k) _ChildList.push_back(ChildAt(p, k));
    for (std::uint32_t k = p.ChildCount; k < room; ++k) _ChildList.push_back(None);
    p.Children = start;
    p.Flags |= Flag_ChildList;
  }
  // Children stay in tree order: appended when they come last, else put in place among
  // those loaded before (a completion's nodes).
  std::uint32_t at = p.Children + p.ChildCount;
  for (; at > p.Children && _Nodes[_ChildList[at - 1]].Seq > seq; --at) _ChildList[at] = _ChildList[at - 1];
  _ChildList[at] = index;
  ++p.ChildCount;
}

std::uint32_t ZEMPLMSession::NextSibling(std::uint32_t index) const {
  const std::uint32_t parent = _Nodes[index].Parent;
  if (parent == None) return None;
  const NodeRec& p = _Nodes[parent];
  const std::uint32_t seq = _Nodes[index].Seq;
  // The first child later in tree order.
  std::uint32_t low = 0, high = p.ChildCount;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    if (_Nodes[ChildAt(p, mid)].Seq <= seq) low = mid + 1;
    else high = mid;
  }
  return low < p.ChildCount ? ChildAt(p, low) : None;
}

int ZEMPLMSession::GetCompletionCount(const ZEMString& typeName) const {
  auto it = _CompletionsByType.find(typeName.Std());
  return it == _CompletionsByType.end() ? 0 : it->second;
}

HRESULT ZEMPLMSession::IsComplete(const ZEMListValZEMString& typeNames) const {
  if (!IsOpen()) return E_FAIL;
  for (const ZEMString& name : typeNames) {
    ZEMPLMType* asked = _pDictionary->FindType(name);
    if (!asked) return E_FAIL;
    for (std::uint32_t n = 1; n <= _pDictionary->TypeCount(); ++n) {
      ZEMPLMType* t = _pDictionary->TypeByNumber(n);
      if (!_CompletedTypes[n] && IsLazy(t) && t->DerivesFrom(asked)) return S_FALSE;
    }
  }
  return S_OK;
}

HRESULT ZEMPLMSession::Complete(const ZEMListValZEMString& typeNames, const ZEMListValZEMString& attributeIds) {
  ++_CompletionCount;
  for (const ZEMString& name : typeNames) ++_CompletionsByType[name.Std()];
  _LastCompletionAttributes = attributeIds;
  if (!IsOpen() || typeNames.IsEmpty()) return E_FAIL;
  std::vector<std::uint32_t> gates;
  for (const ZEMString& name : typeNames) {
    ZEMPLMType* asked = _pDictionary->FindType(name);
    if (!asked) return E_FAIL;
    for (std::uint32_t n = 1; n <= _pDictionary->TypeCount(); ++n) {
      ZEMPLMType* t = _pDictionary->TypeByNumber(n);
      if (!_CompletedTypes[n] && IsLazy(t) && t->DerivesFrom(asked) &&
          std::find(gates.begin(), gates.end(), n) == gates.end())
        gates.push_back(n);
    }
  }
  if (gates.empty()) return S_OK;

  ZEMProgress progress(ZEMUnicodeString("loading objects"), 0);
  // Read everything first; on a failure, put the arrays back as they were.
  const std::size_t objects = _Objects.size(), values = _Values.size(), texts = _Labels.size();
  const qsizetype valueTexts = _ValueTexts.Size();
  std::vector<std::int64_t> addedIds;
  std::vector<PendingNode> rows;
  bool ok = true;
  // Read by branch, the rows of the gate are checked here (read whole, they were at open).
  auto addObject = [&](const ZEMPLMRepository::ObjectRow& row) {
    const std::int64_t id = row.Id, type = row.Type;
    if (!ok) return;
    if (ObjectIndex(id)) return;  // brought in earlier by a node that used it
    ok = (!_pCheck || _pCheck->ObjectAsRead(row)) && AddObject(id, type);
    if (ok) addedIds.push_back(id);
    progress.Step();
  };
  bool read = true;
  for (std::uint32_t gate : gates) {
    read = read && _pRepository->ForEachObject(gate, addObject);
    read = read && _pRepository->ForEachValue(gate, [&](const ZEMPLMRepository::ValueRow& row) {
      // Values of objects loaded before this completion (by their id) are there already.
      const std::uint32_t object = ObjectIndex(row.Object);
      if (!ok || (object && object <= objects)) return;
      if (_pCheck && !object) {
        const std::string what = "the file is damaged (table object_values, row (gate " + std::to_string(row.Gate) +
                                 ", object " + std::to_string(row.Object) + ", attribute " +
                                 std::to_string(row.Attribute) + "): no object " + std::to_string(row.Object) +
                                 " in that gate)";
        _ReadError = _pRepository->Problem(what.c_str());
        ok = false;
        return;
      }
      if (!object) return;
      ok = (!_pCheck || _pCheck->ValueAsRead(row, TypeOf(_Objects[object - 1]))) &&
           AddValue(row.Object, row.Attribute, row.Value);
    });
    read = read && _pRepository->ForEachNode(gate, [&](const ZEMPLMRepository::NodeRow& row) {
      if (!ok) return;
      if (row.Seq <= 0 || static_cast<std::uint64_t>(row.Seq) >= _SeqToNode.Size() ||
          _SeqToNode.Get(static_cast<std::size_t>(row.Seq)) || row.Kind < 0 || row.Kind > ZEMPLMRepository::Node_FakeIdentifier) {
        ok = false;
        return;
      }
      rows.push_back({row.Seq, row.Parent, row.First, row.Second, row.Target, row.Kind, row.Flags,
                      std::string(row.Label), _pCheck ? std::string(row.Key) : std::string(), row.Gate});
    });
  }
  for (const PendingNode& row : rows) {
    if (!ok || !read) break;
    for (std::int64_t id : {row.First, row.Second}) {
      if (!id || ObjectIndex(id)) continue;
      ok = EnsureObject(id);
      if (ok) addedIds.push_back(id);
      else if (ObjectIndex(id)) addedIds.push_back(id);
    }
    if (!ok || !_pCheck) continue;
    const ZEMPLMRepository::NodeRow check = CheckRowOf(row);
    // The parent's gate and depth are told when the node goes into the tree.
    ok = _pCheck->NodeAsRead(check, row.Parent, 0, -1, ObjectType(row.First), ObjectType(row.Second));
  }
  if (!read || !ok) {
    if (_pCheck) {
      ReadFailed(!_pCheck->GetError().IsEmpty() ? _pCheck->GetError()
                 : !read                         ? _pRepository->Problem()
                 : !_ReadError.IsEmpty()         ? _ReadError
                                                 : _pRepository->Problem("the file is damaged (a completion's row is wrong)"));
    }
    for (std::int64_t id : addedIds)
      if (id > 0 && static_cast<std::uint64_t>(id) < _IdToObject.Size()) _IdToObject.Set(static_cast<std::size_t>(id), 0);
    _Objects.resize(objects);
    _ObjectHosts.resize(objects);
    DropValues(values, valueTexts, texts);
    return E_FAIL;
  }
  for (std::uint32_t gate : gates) _CompletedTypes[gate] = true;

  // Nodes in tree order: a node comes in when its parent is loaded, else it waits.
  rows.insert(rows.end(), std::make_move_iterator(_Pending.begin()), std::make_move_iterator(_Pending.end()));
  _Pending.clear();
  std::sort(rows.begin(), rows.end(), [](const PendingNode& a, const PendingNode& b) { return a.Seq < b.Seq; });
  std::vector<std::uint32_t> changed;
  for (PendingNode& row : rows) {
    std::uint32_t parent = row.Parent > 0 && static_cast<std::uint64_t>(row.Parent) < _SeqToNode.Size()
                               ? _SeqToNode.Get(static_cast<std::size_t>(row.Parent))
                               : 0;
    if (!parent || !InsertNode(row)) {
      _Pending.push_back(std::move(row));
      continue;
    }
    _Nodes.back().Flags |= Flag_ChildrenRead;  // the node's own rows come with completions
    changed.push_back(parent - 1);
  }
  PendingChanged(changed);
  return S_OK;
}

ZEMPLMNavNode* ZEMPLMSession::NodeHost(std::uint32_t index) {
  if (index >= _Nodes.size()) return nullptr;
  ZEMPLMNavNode*& host = _NodeHosts[index];
  if (host) return host;
  const NodeRec& rec = _Nodes[index];
  bool navigable = !(rec.Flags & ZEMPLMRepository::NodeFlag_NotNavigable);
  switch (rec.Kind) {
    case ZEMPLMRepository::Node_Occurrence: host = new ZEMPLMNavOccurrenceNode(this, index, navigable); break;
    case ZEMPLMRepository::Node_RepOccurrence: host = new ZEMPLMNavRepOccurrenceNode(this, index, navigable); break;
    case ZEMPLMRepository::Node_Component: host = new ZEMPLMNavComponentNode(this, index, navigable); break;
    case ZEMPLMRepository::Node_FakeIdentifier: host = new ZEMPLMNavFakeIdentifierNode(this, index, navigable); break;
    default: host = new ZEMPLMNavTreeNode(this, index, navigable); break;
  }
  return host;
}

ZEMPLMObject* ZEMPLMSession::ObjectHost(std::uint32_t index) {
  if (index >= _Objects.size()) return nullptr;
  if (ZEMPLMObject* host = _ObjectHosts[index]) return host;
  auto* host = new ZEMPLMObject(this, index, _pDictionary->TypeByNumber(TypeOf(_Objects[index])));
  if (host && !_ObjectHosts.Set(index, host)) {
    host->ForgetSession();
    host->Release();
    host = nullptr;
  }
  return host;
}

HRESULT ZEMPLMSession::GetRootNode(ZEMBaseUnknown_var& oRoot) {
  oRoot = _Nodes.empty() ? nullptr : NodeHost(0);
  return oRoot ? S_OK : E_FAIL;
}

HRESULT ZEMPLMSession::GetDocument(ZEMBaseUnknown_var& oDocument) {
  if (!IsOpen()) {
    oDocument = nullptr;
    return E_FAIL;
  }
  if (!_pDocument) _pDocument = new ZEMPLMDocument(this);
  oDocument = _pDocument;
  return oDocument ? S_OK : E_OUTOFMEMORY;
}

ZEMListValZEMUnicodeString* ZEMPLMSession::NodeTexts(std::uint32_t index) {
  if (index >= _Nodes.size()) return nullptr;
  const NodeRec& rec = _Nodes[index];
  auto* texts = new ZEMListValZEMUnicodeString;
  const std::size_t length = LabelLength(index);
  if (const char* label = _Labels.Run(rec.Label, length)) {
    texts->Append(ZEMUnicodeString(QString::fromUtf8(label, static_cast<qsizetype>(length))));
  } else {
    std::string across(length, '\0');  // a label across two chunks, or empty
    _Labels.Copy(rec.Label, length, across.data());
    texts->Append(
        ZEMUnicodeString(QString::fromUtf8(across.data(), static_cast<qsizetype>(length))));
  }
  return texts;
}

ZEMListValZEMBaseUnknown_var* ZEMPLMSession::ListNodeChildren(std::uint32_t index) {
  if (index >= _Nodes.size()) return nullptr;
  if (_ByBranch && !(_Nodes[index].Flags & Flag_ChildrenRead)) ReadChildren(index);
  // A leaf is answered without the filling's registers and stack.
  const NodeRec& rec = _Nodes[index];
  auto* children = new ZEMListValZEMBaseUnknown_var;
  if (rec.ChildCount == 0) return children;
  if (!FillChildren(rec, *children)) [[unlikely]] {
    delete children;
    return nullptr;
  }
  return children;
}

bool ZEMPLMSession::FillChildren(const NodeRec& node, ZEMListValZEMBaseUnknown_var& children) {
  // Copied: the list's filling could otherwise make the compiler read the record again.
  const NodeRec rec = node;
  bool failed = false;
  // Made in the list's room in one go: one reservation, each child's reference taken in place.
  children.AppendMade(static_cast<int>(rec.ChildCount), [&](int k) {
    const std::uint32_t child = ChildAt(rec, static_cast<std::uint32_t>(k));
    // The host is nearly always made already (a tree's nodes are made as it is shown).
    ZEMPLMNavNode* host = _NodeHosts[child];
    if (!host) [[unlikely]] {
      host = NodeHost(child);
      if (!host) {
        failed = true;
        return ZEMBaseUnknown_var();
      }
    }
    // A walk that lists a node's children asks each of them for its objects next, and in a
    // large structure their hosts and rows lie anywhere in memory: their reads are started
    // now, so that they overlap instead of each waiting in turn. Both lines of a host: its
    // count and its interfaces' tables lie at either end.
    const NodeRec& childRec = _Nodes[child];
    for (const std::uint32_t object : {childRec.First, childRec.Second}) {
      const std::uint32_t at = object - 1;  // 0, no object, wraps past them all
      if (at >= _Objects.size()) continue;
      if (const ZEMPLMObject* objectHost = _ObjectHosts[at]) {
        __builtin_prefetch(objectHost);
        __builtin_prefetch(reinterpret_cast<const char*>(objectHost) + sizeof(ZEMPLMObject) - 1);
      }
      __builtin_prefetch(&_Objects[at]);
    }
    return ZEMBaseUnknown_var(static_cast<ZEMBaseUnknown*>(host));
  });
  return !failed;
}

HRESULT ZEMPLMSession::NodeObjectMade(std::uint32_t index, int which, ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  if (index >= _Nodes.size()) return E_FAIL;
  const NodeRec& node = _Nodes[index];
  const std::uint32_t object = which == 0 ? node.First : node.Second;
  if (!object) return S_FALSE;
  if (object <= _Objects.size()) StartValueReads(object - 1);
  ZEMPLMObject* host = ObjectHost(object - 1);
  oObject = host;
  return host ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMPLMSession::NodeTarget(std::uint32_t index, ZEMBaseUnknown_var& oNode) {
  oNode = nullptr;
  if (index >= _Nodes.size()) return E_FAIL;
  const auto found = _Targets.find(index);
  const std::uint32_t seq = found == _Targets.end() ? 0 : found->second;
  if (_ByBranch && !IsSeqLoaded(seq)) ReadPathTo(seq);
  std::uint32_t target = seq < _SeqToNode.Size() ? _SeqToNode.Get(seq) : 0;
  if (!target) return E_FAIL;  // not loaded (yet)
  oNode = NodeHost(target - 1);
  return oNode ? S_OK : E_OUTOFMEMORY;
}

bool ZEMPLMSession::IsNodeExpanded(std::uint32_t index) const {
  return index < _Nodes.size() && (_Nodes[index].Flags & ZEMPLMRepository::NodeFlag_Expanded);
}

HRESULT ZEMPLMSession::ObjectValues(std::uint32_t index, ZEMListValZEMUnicodeString& oNames,
                                    ZEMListValZEMUnicodeString& oValues) {
  if (index >= _Objects.size()) return E_FAIL;
  const ObjectRec rec = _Objects[index];
  const LayoutRec& layout = _Layouts[rec.Layout];
  const auto count = static_cast<int>(layout.Count);
  if (count == 0) return S_OK;
  oNames.AppendHoldingNothing(_LayoutNames.data() + layout.First, count);
  // Nearly always the records lie in one chunk: read them in place, else from a copy.
  const ValueRec* run = _Values.Run(rec.FirstValue, layout.Count);
  ValueRec few[16];
  std::vector<ValueRec> many;
  if (!run) {
    ValueRec* copy = few;
    if (layout.Count > std::size(few)) {
      many.resize(layout.Count);
      copy = many.data();
    }
    _Values.Copy(rec.FirstValue, layout.Count, copy);
    run = copy;
  }
  ZEMTextBlock::Run texts(_ValueTexts, rec.FirstText);
  const ZEMTextBlock::Entry* const shared = _SharedTexts.data();
  // Nearly every value is a Latin-1 text of its own without a lower-case form: told apart
  // from the others by one test of its record's bits.
  constexpr auto form = std::bit_cast<std::uint32_t>(ValueRec{0, 1, 1, 1});
  constexpr auto latin1 = std::bit_cast<std::uint32_t>(ValueRec{0, 0, 1, 0});
  oValues.AppendMade(count, [&](int k) {
    const ValueRec value = run[k];
    if ((std::bit_cast<std::uint32_t>(value) & form) == latin1) return texts.NextLatin1(value.Length);
    if (value.Shared) return texts.Get(shared[value.Length]);
    return texts.Next(value.Length, value.Lower != 0, value.Narrow != 0);
  });
  return S_OK;
}

std::size_t ZEMPLMSession::GetMemoryBytes() const {
  return _Nodes.GetMemoryBytes() + _NodeHosts.GetMemoryBytes() + _ChildList.GetMemoryBytes() + _SeqToNode.GetMemoryBytes() +
         _Objects.GetMemoryBytes() + _ObjectHosts.GetMemoryBytes() + _IdToObject.GetMemoryBytes() +
         _Values.GetMemoryBytes() + _Layouts.capacity() * sizeof(LayoutRec) +
         _TypeLayouts.capacity() * sizeof(std::uint32_t) +
         _LayoutNames.capacity() * sizeof(ZEMUnicodeString) +
         _LayoutIndex.size() * (sizeof(std::uint64_t) + sizeof(std::uint32_t) + 2 * sizeof(void*)) +
         _LayoutIndex.bucket_count() * sizeof(void*) + _Labels.GetMemoryBytes() +
         _Targets.size() * (2 * sizeof(std::uint32_t) + 2 * sizeof(void*)) +
         _ValueTexts.GetMemoryBytes();
}

HRESULT ZEMPLMSession::ShowInWindow(ZEMFrmWindow* window, ZEMFrmEditor* editor) {
  if (!window || !IsOpen()) return E_INVALIDARG;
  ZEMNavigBox* box = window->GetNavigBox();
  ZEMNavigController* controller = box ? box->GetController() : nullptr;
  ZEMBaseUnknown_var root;
  if (!controller || FAILED(GetRootNode(root))) return E_FAIL;
  HRESULT rc = controller->SetRoot(root);
  if (FAILED(rc)) return rc;
  // Expanded as the structure says, from the root down, without recursion.
  std::vector<ZEMIGraphNode*> stack;
  if (ZEMIGraphNode* top = controller->GetRootGraphNode()) stack.push_back(top);
  while (!stack.empty()) {
    ZEMIGraphNode* graphNode = stack.back();
    stack.pop_back();
    auto node = ZEMQueryVar<ZEMPLMNavNode>(graphNode->GetNode());
    if (!node || !node->IsInitiallyExpanded()) continue;
    graphNode->Expand();
    for (int i = graphNode->GetChildCount(); i >= 1; --i) stack.push_back(graphNode->GetChildGraphNode(i));
  }
  SetWindow(window);
  ZEMBaseUnknown_WR shown(window);
  _OnChildrenChanged = [shown](ZEMBaseUnknown* node) {
    auto alive = ZEMQueryVar<ZEMFrmWindow>(shown.Get().get());
    ZEMNavigBox* box = alive ? alive->GetNavigBox() : nullptr;
    if (ZEMNavigController* controller = box ? box->GetController() : nullptr) controller->RefreshChildren(node);
  };
  if (editor) {
    ZEMBaseUnknown_var document;
    if (SUCCEEDED(GetDocument(document))) editor->SetEditedContents(document);
  }
  return S_OK;
}

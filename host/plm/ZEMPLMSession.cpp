#include "host/plm/ZEMPLMSession.h"

#include <algorithm>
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
#include "host/plm/ZEMPLMRepositoryCheck.h"
#include "host/sys/ZEMProgress.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMSession)

namespace {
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
  ZEMProgress progress(ZEMUnicodeString("opening " + path.mid(path.lastIndexOf(u'/') + 1).toStdString()), 0, true);
  auto* session = new ZEMPLMSession;
  if (!session) {
    oError = ZEMUnicodeString(path.toStdString() + ": out of memory");
    return E_OUTOFMEMORY;
  }
  session->_pRepository = std::make_unique<ZEMPLMRepository>();
  bool ok = ZEMPLMStructureFile::ImportToMemory(path, options, *session->_pRepository, oError, oWarnings);
  ok = ok && !ZEMProgress::IsCancelRequested() && session->Load(oError);
  if (ZEMProgress::IsCancelRequested()) {
    session->Release();
    oError = ZEMUnicodeString(path.toStdString() + ": opening canceled");
    return E_ABORT;
  }
  if (!ok) {
    session->Release();
    return E_FAIL;
  }
  oSession = session;
  return S_OK;
}

HRESULT ZEMPLMSession::MakeCurrent() {
  if (g_pCurrent == this) return S_FALSE;
  if (g_pCurrent || !_pDictionary) return E_UNEXPECTED;
  g_pCurrent = this;
  ZEMPLMDictionary::SetCurrent(_pDictionary.get());
  return S_OK;
}

void ZEMPLMSession::Close() {
  if (g_pCurrent == this) g_pCurrent = nullptr;
  for (ZEMPLMNavNode*& host : _NodeHosts) {
    if (!host) continue;
    host->ForgetSession();
    host->Release();
    host = nullptr;
  }
  for (ZEMPLMObject*& host : _ObjectHosts) {
    if (!host) continue;
    host->ForgetSession();
    host->Release();
    host = nullptr;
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
  _SeqToNode.clear();
  _Objects.clear();
  _ObjectHosts.clear();
  _IdToObject.clear();
  _Values.clear();
  _Texts.clear();
  _ValueTexts.Clear();
  _Pending.clear();
  _Window.Reset();
  _OnChildrenChanged = nullptr;
}

bool ZEMPLMSession::Load(ZEMUnicodeString& oError) {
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
  _SeqToNode.assign(static_cast<std::size_t>(nodes) + 1, 0);
  _IdToObject.assign(static_cast<std::size_t>(maxObject) + 1, 0);
  _CompletedTypes.assign(_pDictionary->TypeCount() + 1, false);
  _Nodes.reserve(static_cast<std::size_t>(nodes));
  _NodeHosts.reserve(static_cast<std::size_t>(nodes));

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

bool ZEMPLMSession::AddText(std::string_view text, std::uint32_t& oOffset) {
  if (_Texts.size() + text.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  oOffset = static_cast<std::uint32_t>(_Texts.size());
  _Texts.append(text);
  return true;
}

std::uint32_t ZEMPLMSession::ObjectIndex(std::int64_t id) const {
  return id > 0 && static_cast<std::uint64_t>(id) < _IdToObject.size() ? _IdToObject[static_cast<std::size_t>(id)] : 0;
}

bool ZEMPLMSession::AddObject(std::int64_t id, std::int64_t type) {
  if (id <= 0 || static_cast<std::uint64_t>(id) >= _IdToObject.size() || _IdToObject[static_cast<std::size_t>(id)])
    return false;
  if (!_pDictionary->TypeByNumber(static_cast<std::uint32_t>(type)) || type <= 0) return false;
  _Objects.push_back({static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(_Values.size()), 0});
  _ObjectHosts.push_back(nullptr);
  _IdToObject[static_cast<std::size_t>(id)] = static_cast<std::uint32_t>(_Objects.size());
  return true;
}

bool ZEMPLMSession::AddValue(std::int64_t object, std::int64_t attribute, std::string_view text) {
  std::uint32_t index = ObjectIndex(object);
  if (!index || attribute <= 0 || !_pDictionary->AttributeByNumber(static_cast<std::uint32_t>(attribute))) return false;
  ObjectRec& rec = _Objects[index - 1];
  // Values come sorted by object, so each object's values are contiguous.
  if (rec.ValueCount == 0) rec.FirstValue = static_cast<std::uint32_t>(_Values.size());
  else if (rec.FirstValue + rec.ValueCount != _Values.size()) return false;
  ZEMTextBlock::Entry entry;
  if (text.size() >= (std::uint32_t{1} << 31) || !_ValueTexts.Add(text, entry)) return false;
  _Values.push_back({static_cast<std::uint32_t>(attribute), entry.Offset, entry.Length, entry.HasLower ? 1u : 0u});
  ++rec.ValueCount;
  return true;
}

bool ZEMPLMSession::EnsureObject(std::int64_t id) {
  if (id == 0 || ObjectIndex(id)) return true;
  bool ok = true;
  bool found = false;
  bool read = _pRepository->ReadObject(
      id,
      [&](const ZEMPLMRepository::ObjectRow& row) {
        found = true;
        ok = AddObject(row.Id, row.Type);
      },
      [&](const ZEMPLMRepository::ValueRow& row) { ok = ok && AddValue(row.Object, row.Attribute, row.Value); });
  return read && found && ok;
}

bool ZEMPLMSession::InsertNode(const PendingNode& row) {
  if (row.Seq <= 0 || static_cast<std::uint64_t>(row.Seq) >= _SeqToNode.size() || _SeqToNode[static_cast<std::size_t>(row.Seq)])
    return false;
  if (row.Kind < ZEMPLMRepository::Node_Plain || row.Kind > ZEMPLMRepository::Node_FakeIdentifier) return false;
  std::uint32_t parent = None;
  if (row.Parent == 0) {
    if (!_Nodes.empty()) return false;
  } else {
    std::uint32_t p = row.Parent > 0 && static_cast<std::uint64_t>(row.Parent) < _SeqToNode.size()
                          ? _SeqToNode[static_cast<std::size_t>(row.Parent)]
                          : 0;
    if (!p) return false;
    parent = p - 1;
  }
  std::uint32_t first = ObjectIndex(row.First), second = ObjectIndex(row.Second);
  if ((row.First && !first) || (row.Second && !second)) return false;
  NodeRec rec{};
  rec.Seq = static_cast<std::uint32_t>(row.Seq);
  rec.Parent = parent;
  rec.FirstChild = rec.NextSibling = rec.LastChild = None;
  if (!AddText(row.Label, rec.Label)) return false;
  rec.LabelLength = static_cast<std::uint32_t>(row.Label.size());
  rec.First = first;
  rec.Second = second;
  rec.Target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(row.Target, 0, None - 1));
  rec.Kind = static_cast<std::uint8_t>(row.Kind);
  rec.Flags = static_cast<std::uint8_t>(row.Flags);
  auto index = static_cast<std::uint32_t>(_Nodes.size());
  _Nodes.push_back(rec);
  _NodeHosts.push_back(nullptr);
  _SeqToNode[static_cast<std::size_t>(row.Seq)] = index + 1;
  if (parent == None) return true;
  // Children stay in tree order: appended when they come last (always, while opening),
  // else put in place among those loaded before.
  NodeRec& p = _Nodes[parent];
  if (p.LastChild == None) {
    p.FirstChild = p.LastChild = index;
  } else if (_Nodes[p.LastChild].Seq < rec.Seq) {
    _Nodes[p.LastChild].NextSibling = index;
    p.LastChild = index;
  } else if (_Nodes[p.FirstChild].Seq > rec.Seq) {
    _Nodes[index].NextSibling = p.FirstChild;
    p.FirstChild = index;
  } else {
    std::uint32_t before = p.FirstChild;
    while (_Nodes[before].NextSibling != None && _Nodes[_Nodes[before].NextSibling].Seq < rec.Seq)
      before = _Nodes[before].NextSibling;
    _Nodes[index].NextSibling = _Nodes[before].NextSibling;
    _Nodes[before].NextSibling = index;
  }
  return true;
}

int ZEMPLMSession::GetCompletionCount(const ZEMString& typeName) const {
  auto it = _CompletionsByType.find(typeName.Std());
  return it == _CompletionsByType.end() ? 0 : it->second;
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
  const std::size_t objects = _Objects.size(), values = _Values.size(), texts = _Texts.size();
  const qsizetype valueTexts = _ValueTexts.Size();
  std::vector<std::int64_t> addedIds;
  std::vector<PendingNode> rows;
  bool ok = true;
  auto addObject = [&](std::int64_t id, std::int64_t type) {
    if (!ok) return;
    if (ObjectIndex(id)) return;  // brought in earlier by a node that used it
    ok = AddObject(id, type);
    if (ok) addedIds.push_back(id);
    progress.Step();
  };
  bool read = true;
  for (std::uint32_t gate : gates) {
    read = read && _pRepository->ForEachObject(gate, [&](const ZEMPLMRepository::ObjectRow& row) { addObject(row.Id, row.Type); });
    read = read && _pRepository->ForEachValue(gate, [&](const ZEMPLMRepository::ValueRow& row) {
      // Values of objects loaded before this completion (by their id) are there already.
      if (!ok || ObjectIndex(row.Object) <= objects) return;
      ok = AddValue(row.Object, row.Attribute, row.Value);
    });
    read = read && _pRepository->ForEachNode(gate, [&](const ZEMPLMRepository::NodeRow& row) {
      if (!ok) return;
      if (row.Seq <= 0 || static_cast<std::uint64_t>(row.Seq) >= _SeqToNode.size() ||
          _SeqToNode[static_cast<std::size_t>(row.Seq)] || row.Kind < 0 || row.Kind > ZEMPLMRepository::Node_FakeIdentifier) {
        ok = false;
        return;
      }
      rows.push_back({row.Seq, row.Parent, row.First, row.Second, row.Target, row.Kind, row.Flags, std::string(row.Label)});
    });
  }
  for (const PendingNode& row : rows) {
    if (!ok || !read) break;
    for (std::int64_t id : {row.First, row.Second}) {
      if (!id || ObjectIndex(id)) continue;
      ok = EnsureObject(id);
      if (ok) addedIds.push_back(id);
    }
  }
  if (!read || !ok) {
    for (std::int64_t id : addedIds)
      if (id > 0 && static_cast<std::uint64_t>(id) < _IdToObject.size()) _IdToObject[static_cast<std::size_t>(id)] = 0;
    _Objects.resize(objects);
    _ObjectHosts.resize(objects);
    _Values.resize(values);
    _Texts.resize(texts);
    _ValueTexts.Truncate(valueTexts);
    return E_FAIL;
  }
  for (std::uint32_t gate : gates) _CompletedTypes[gate] = true;

  // Nodes in tree order: a node comes in when its parent is loaded, else it waits.
  rows.insert(rows.end(), std::make_move_iterator(_Pending.begin()), std::make_move_iterator(_Pending.end()));
  _Pending.clear();
  std::sort(rows.begin(), rows.end(), [](const PendingNode& a, const PendingNode& b) { return a.Seq < b.Seq; });
  std::vector<std::uint32_t> changed;
  for (PendingNode& row : rows) {
    std::uint32_t parent = row.Parent > 0 && static_cast<std::uint64_t>(row.Parent) < _SeqToNode.size()
                               ? _SeqToNode[static_cast<std::size_t>(row.Parent)]
                               : 0;
    if (!parent || !InsertNode(row)) {
      _Pending.push_back(std::move(row));
      continue;
    }
    changed.push_back(parent - 1);
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (_OnChildrenChanged)
    for (std::uint32_t parent : changed)
      if (_NodeHosts[parent]) _OnChildrenChanged(_NodeHosts[parent]);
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
  ZEMPLMObject*& host = _ObjectHosts[index];
  if (!host) host = new ZEMPLMObject(this, index, _pDictionary->TypeByNumber(_Objects[index].Type));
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
  texts->Append(ZEMUnicodeString(QString::fromUtf8(_Texts.data() + rec.Label, static_cast<qsizetype>(rec.LabelLength))));
  return texts;
}

ZEMListValZEMBaseUnknown_var* ZEMPLMSession::NodeChildren(std::uint32_t index) {
  if (index >= _Nodes.size()) return nullptr;
  auto* children = new ZEMListValZEMBaseUnknown_var;
  int count = 0;
  for (std::uint32_t child = _Nodes[index].FirstChild; child != None; child = _Nodes[child].NextSibling) ++count;
  children->Reserve(count);
  for (std::uint32_t child = _Nodes[index].FirstChild; child != None; child = _Nodes[child].NextSibling) {
    ZEMPLMNavNode* host = NodeHost(child);
    if (!host) {
      delete children;
      return nullptr;
    }
    children->Append(ZEMBaseUnknown_var(host));
  }
  return children;
}

HRESULT ZEMPLMSession::NodeObject(std::uint32_t index, int which, ZEMBaseUnknown_var& oObject) {
  oObject = nullptr;
  if (index >= _Nodes.size()) return E_FAIL;
  std::uint32_t object = which == 0 ? _Nodes[index].First : _Nodes[index].Second;
  if (!object) return S_FALSE;
  oObject = ObjectHost(object - 1);
  return oObject ? S_OK : E_OUTOFMEMORY;
}

HRESULT ZEMPLMSession::NodeTarget(std::uint32_t index, ZEMBaseUnknown_var& oNode) {
  oNode = nullptr;
  if (index >= _Nodes.size()) return E_FAIL;
  std::uint32_t seq = _Nodes[index].Target;
  std::uint32_t target = seq < _SeqToNode.size() ? _SeqToNode[seq] : 0;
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
  const ObjectRec& rec = _Objects[index];
  oNames.Reserve(oNames.Size() + static_cast<int>(rec.ValueCount));
  oValues.Reserve(oValues.Size() + static_cast<int>(rec.ValueCount));
  for (std::uint32_t v = rec.FirstValue; v < rec.FirstValue + rec.ValueCount; ++v) {
    const ValueRec& value = _Values[v];
    oNames.Append(_pDictionary->AttributeByNumber(value.Attribute)->UnicodeId());
    oValues.Append(_ValueTexts.Get({value.Text, value.Length, value.Lower != 0}));
  }
  return S_OK;
}

std::size_t ZEMPLMSession::GetMemoryBytes() const {
  return _Nodes.capacity() * sizeof(NodeRec) + _NodeHosts.capacity() * sizeof(void*) +
         _SeqToNode.capacity() * sizeof(std::uint32_t) + _Objects.capacity() * sizeof(ObjectRec) +
         _ObjectHosts.capacity() * sizeof(void*) + _IdToObject.capacity() * sizeof(std::uint32_t) +
         _Values.capacity() * sizeof(ValueRec) + _Texts.capacity() + _ValueTexts.GetMemoryBytes();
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

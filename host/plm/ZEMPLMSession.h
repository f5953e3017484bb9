#pragma once
// A PLM session: a product structure opened from a repository (or from a JSON, STEP or CSV
// file, imported into memory). It holds the dictionary, which it makes the current one while it is open,
// and what is loaded of the structure: nodes in tree order and objects in compact arrays,
// with their counted host objects made the first time they are asked for. Nodes brought in
// by lazy types are not loaded until a completion asks for their type.
// A large repository is read one branch at a time: the root and the branches stored
// expanded at open, then a node's children the first time anything asks for them (the tree,
// a walk, a fake identifier's node), each row checked as it is read. A small one is read whole at open.
// One session is open at a time; closing it (or its last release) tears the dictionary down
// and leaves the node and object objects still held elsewhere answering empty.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/ZEMChunkedArray.h"
#include "host/base/ZEMList.h"
#include "host/base/ZEMPagedTable.h"
#include "host/base/ZEMSparsePointerArray.h"
#include "host/base/ZEMTextBlock.h"
#include "host/om/ZEMBaseUnknown_WR.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMObject.h"
#include "host/plm/ZEMPLMStructureFile.h"

class ZEMFrmEditor;
class ZEMFrmWindow;
class ZEMPLMAttribute;
class ZEMPLMDictionary;
class ZEMPLMDocument;
class ZEMPLMNavNode;
class ZEMPLMObject;
class ZEMPLMRepository;
class ZEMPLMRepositoryCheck;

class ZEMPLMSession : public virtual ZEMBaseUnknown {
  ZEM_DECLARE_INTERFACE(ZEMPLMSession)
 public:
  // Opens a structure file of any format ZEMPLMStructureFile reads: a repository file for
  // reading, any other imported into memory. The new session (one reference) in oSession, or
  // null and a message naming the file and the problem. Warnings of the reader (CSV) are
  // appended to oWarnings when given.
  static HRESULT Open(const QString& path, ZEMPLMSession*& oSession, ZEMUnicodeString& oError);
  static HRESULT Open(const QString& path, const ZEMPLMStructureFile::Options& options, ZEMPLMSession*& oSession,
                      ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
  // Reads the file completely into a new session that is not the open one yet, so that a
  // host can keep the structure it shows until the new one has been read; allowed while
  // another session is open. Same results as Open, and E_ABORT when the user canceled the read
  // (ZEMProgress::RequestCancel): nothing is kept.
  static HRESULT Read(const QString& path, ZEMPLMSession*& oSession, ZEMUnicodeString& oError);
  static HRESULT Read(const QString& path, const ZEMPLMStructureFile::Options& options, ZEMPLMSession*& oSession,
                      ZEMUnicodeString& oError, std::vector<std::string>* oWarnings);
  // Makes a session made by Read the open one: S_OK; S_FALSE when it is already;
  // E_UNEXPECTED while another is open or once this one is closed.
  HRESULT MakeCurrent();
  // The open session (borrowed), or null.
  static ZEMPLMSession* GetCurrent();
  // The open session shown in that window (see SetWindow), or null.
  static ZEMPLMSession* FindForWindow(ZEMBaseUnknown* window);

  void Close();
  bool IsOpen() const { return _pDictionary != nullptr; }
  ZEMPLMDictionary* GetDictionary() const { return _pDictionary.get(); }  // borrowed
  const ZEMUnicodeString& GetDocumentLabel() const { return _DocumentLabel; }
  // The document's root occurrence node (one reference).
  HRESULT GetRootNode(ZEMBaseUnknown_var& oRoot);
  // The document object, the edited contents: label and the root as its child.
  HRESULT GetDocument(ZEMBaseUnknown_var& oDocument);

  // Where the structure lives as it may be shown (a file path, a URI without its password).
  QString GetLocation() const;
  // A socket that becomes readable when the repository may have been told that the
  // structure was replaced (a server's notification), for a front end's socket notifier;
  // -1 when it is never told (a file, a structure read into memory).
  int ChangeSocket() const;
  // Consumes what arrived on ChangeSocket; true when the structure was replaced since it
  // was read (the session keeps showing what it read).
  bool TakeChange();

  // Shows the structure in the window's navigation tree: the root node becomes the tree's
  // root, the nodes the structure marks expanded are expanded, completions refresh the tree,
  // and the editor (when given) gets the document as its edited contents.
  HRESULT ShowInWindow(ZEMFrmWindow* window, ZEMFrmEditor* editor);
  // The window whose navigation tree shows this session (referenced weakly).
  void SetWindow(ZEMBaseUnknown* window) { _Window = window; }
  ZEMBaseUnknown_var GetWindow() const { return _Window.Get(); }
  // Called after a completion for every node whose children changed, so the tree shows them.
  using ChildrenChangedHandler = std::function<void(ZEMBaseUnknown* node)>;
  void SetChildrenChangedHandler(ChildrenChangedHandler handler) { _OnChildrenChanged = std::move(handler); }

  // Session completion: loads the not yet loaded objects of each named type and of its
  // derived types, with the nodes they bring under the loaded nodes, before returning.
  // The attribute identifiers are recorded; every attribute of an object is loaded. Fails,
  // changing nothing, for an unknown type name or a repository read failure.
  HRESULT Complete(const ZEMListValZEMString& typeNames, const ZEMListValZEMString& attributeIds);
  // S_OK when Complete(typeNames) would load nothing, S_FALSE when it would; E_FAIL for an
  // unknown type name or a closed session.
  HRESULT IsComplete(const ZEMListValZEMString& typeNames) const;
  // Completion requests so far, in all and for one type name.
  int GetCompletionCount() const { return _CompletionCount; }
  int GetCompletionCount(const ZEMString& typeName) const;
  const ZEMListValZEMString& GetLastCompletionAttributes() const { return _LastCompletionAttributes; }

  // Structures of fewer nodes are read whole at open (with the check of every row) unless
  // the options or SELECTUNDER_READING ("whole", "branch") say otherwise.
  static constexpr std::int64_t WholeReadBelow = 20000;
  // After opening, a node whose subtree spans at most this many positions has the whole
  // subtree read with its children (one scan, where a walk would ask node by node).
  static constexpr std::int64_t SubtreeReadUpTo = 2048;
  bool IsReadByBranch() const { return _ByBranch; }
  // The last failure to read a branch or a completion's rows ("FILE: PROBLEM"), empty when
  // none failed. The node whose children could not be read shows none.
  const ZEMUnicodeString& GetReadError() const { return _ReadError; }
  // Called with the message when a branch or a completion cannot be read.
  using ReadFailedHandler = std::function<void(const ZEMUnicodeString& message)>;
  void SetReadFailedHandler(ReadFailedHandler handler) { _OnReadFailed = std::move(handler); }

  std::size_t GetLoadedNodeCount() const { return _Nodes.size(); }
  std::size_t GetLoadedObjectCount() const { return _Objects.size(); }
  std::size_t GetPendingNodeCount() const { return _Pending.size(); }
  // Bytes held by the loaded structure (node, object and value arrays and their texts).
  std::size_t GetMemoryBytes() const;

  // For the node, object and document classes.
  ZEMListValZEMUnicodeString* NodeTexts(std::uint32_t index);
  // A new list of the node's children that the caller deletes; null for no such node. A leaf
  // of a session read whole (most nodes of a tree, each asked once after a walk) is answered
  // here, from its count.
  ZEMListValZEMBaseUnknown_var* NodeChildren(std::uint32_t index) {
    if (index < _Nodes.size() && !_ByBranch && _Nodes[index].ChildCount == 0) return new ZEMListValZEMBaseUnknown_var;
    return ListNodeChildren(index);
  }
  // which 0: instance, representation or component; 1: reference. Inline: a walk asks every
  // occurrence for its object, and one made before is handed out from the node's record and
  // the host array; the rest is NodeObjectMade's.
  [[gnu::always_inline]] HRESULT NodeObject(std::uint32_t index, int which, ZEMBaseUnknown_var& oObject) {
    if (index < _Nodes.size()) {
      const NodeRec& node = _Nodes[index];
      const std::uint32_t object = which == 0 ? node.First : node.Second;
      if (object && object <= _Objects.size())
        if (ZEMPLMObject* made = _ObjectHosts[object - 1]) {
          ZEMBaseUnknown* host = made;
          StartValueReads(object - 1);
          host->AddRef();
          ZEMBaseUnknown_var before = std::move(oObject);
          oObject = ZEMBaseUnknown_var::Adopt(host);
          return S_OK;
        }
    }
    return NodeObjectMade(index, which, oObject);
  }
  HRESULT NodeTarget(std::uint32_t index, ZEMBaseUnknown_var& oNode);
  bool IsNodeExpanded(std::uint32_t index) const;
  HRESULT ObjectValues(std::uint32_t index, ZEMListValZEMUnicodeString& oNames, ZEMListValZEMUnicodeString& oValues);

 protected:
  ~ZEMPLMSession() override;

 private:
  ZEMPLMSession();
  bool Load(const ZEMPLMStructureFile::Options& options, ZEMUnicodeString& oError);
  bool LoadWhole(std::int64_t nodes, ZEMUnicodeString& oError);
  // Reads the children of gate 0 of the node (None: the root) with the objects they use,
  // checked; on a failure keeps none of them and records the message.
  bool ReadChildren(std::uint32_t index);
  // Reads the branches down to the node at `seq` (a fake identifier's node).
  void ReadPathTo(std::int64_t seq);
  // After nodes waiting for their parents were placed: the parents still waited for, and
  // the tree told which nodes (indexes in `changed`) got children.
  void PendingChanged(std::vector<std::uint32_t>& changed);
  // Puts in the tree the completion's nodes that waited for a parent now loaded.
  void AttachPending();
  void ReadFailed(const ZEMUnicodeString& message);

  struct NodeRec {
    std::uint32_t Seq;
    std::uint32_t Parent;  // index, or None
    // The children, in tree order: the nodes Children .. Children + ChildCount - 1 while they
    // lie side by side (a branch read at once), else ChildCount entries of _ChildList from
    // Children on (Flag_ChildList). So a walk lists them without a chain through rows that
    // lie a subtree apart.
    std::uint32_t Children;
    std::uint32_t ChildCount;
    std::uint32_t Label;  // offset in _Labels; the next node's label follows it
    std::uint32_t First;  // object index + 1, 0 for none
    std::uint32_t Second;
    std::uint8_t Kind;
    std::uint8_t Flags;   // NodeFlags, Flag_ChildList and Flag_ChildrenRead
    std::uint16_t Depth;  // levels below the root
  };
  static constexpr std::uint8_t Flag_ChildList = 0x40;
  static constexpr std::uint8_t Flag_ChildrenRead = 0x80;
  struct ObjectRec {
    std::uint32_t FirstValue;
    // Its type and its values' attributes (_Layouts), which give their count: objects of a
    // type mostly have the same attributes in the same order, so neither an object keeps its
    // type nor a value its attribute.
    std::uint32_t Layout;
    // Place of the first value's text in _ValueTexts (None while it has none there); the
    // texts of its next values follow it there (ZEMTextBlock::Next), as an object's values
    // are added one after the other. Shared values are not among them.
    std::uint32_t FirstText;
  };
  struct ValueRec {
    std::uint32_t Length : 29;  // of the text; for a shared value its index in _SharedTexts
    std::uint32_t Lower : 1;    // its lower-case form follows it in _ValueTexts
    std::uint32_t Narrow : 1;   // Latin-1 in _ValueTexts, one byte a character
    std::uint32_t Shared : 1;   // a short text met before: its text is that one
  };
  static_assert(sizeof(ObjectRec) == 12 && sizeof(ValueRec) == 4, "what a large structure holds most of");
  static constexpr std::uint32_t MaxValueLength = (std::uint32_t{1} << 29) - 1;
  // A type and a sequence of attributes, _LayoutNames First .. First + Count - 1.
  // An object starts with its type's layout without attributes, and layouts grow by one
  // attribute as its values come: each sequence met for a type is one layout, found from the
  // one an attribute shorter (Extended). The last extension made from it is kept beside it,
  // as the next object of the type nearly always makes the same one.
  struct LayoutRec {
    std::uint32_t Type;  // dictionary number
    std::uint32_t First;
    std::uint32_t Count;
    std::uint32_t NextAttribute;  // its number, 0 for none yet
    std::uint32_t Next;
  };
  // A node row read from the repository, kept until its parent is loaded.
  struct PendingNode {
    std::int64_t Seq, Parent, First, Second, Target;
    int Kind, Flags;
    std::string Label;
    std::string Key;  // for the check of a row read by branch
    std::int64_t Gate = 0;
  };
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  ZEMPLMNavNode* NodeHost(std::uint32_t index);
  ZEMPLMObject* ObjectHost(std::uint32_t index);
  // NodeObject for an object not made yet, none, or a bad index.
  HRESULT NodeObjectMade(std::uint32_t index, int which, ZEMBaseUnknown_var& oObject);
  // The object's values are what a walk reads of it next, after its type: their rows are
  // started when the object is handed out (its own row was when its node was listed).
  void StartValueReads(std::uint32_t object) const {
    const ObjectRec& rec = _Objects[object];
    if (const std::uint32_t count = _Layouts[rec.Layout].Count) {
      const ValueRec* first = &_Values[rec.FirstValue];
      const ValueRec* last = &_Values[rec.FirstValue + count - 1];
      __builtin_prefetch(first);
      __builtin_prefetch(last);
      // GCC 12 at -O2 drops prefetches under a test whose loads feed nothing else, test and
      // all: the empty statement uses the addresses, which keeps them.
      asm volatile("" : : "r"(first), "r"(last));
    }
  }
  bool AddObject(std::int64_t id, std::int64_t type);
  bool AddValue(std::int64_t object, std::int64_t attribute, std::string_view text);
  // The layout of `layout`'s attributes followed by `attribute` (made when first met), or
  // None when the arrays cannot grow.
  std::uint32_t Extended(std::uint32_t layout, std::uint32_t number, const ZEMPLMAttribute* attribute);
  std::uint32_t TypeOf(const ObjectRec& rec) const { return _Layouts[rec.Layout].Type; }
  // Takes back the values and texts added after the marks (a branch or a completion that
  // could not be read).
  void DropValues(std::size_t values, qsizetype valueTexts, std::size_t labels);
  bool AddLabel(std::string_view text, std::uint32_t& oOffset);
  std::size_t LabelLength(std::uint32_t index) const;
  bool EnsureObject(std::int64_t id);
  bool IsSeqLoaded(std::int64_t seq) const;
  std::uint32_t ObjectIndex(std::int64_t id) const;
  // The dictionary type of the object with this id; 0 when the session holds none.
  std::uint32_t ObjectType(std::int64_t id) const;
  bool InsertNode(const PendingNode& row);
  // Puts the node among its parent's children, in tree order.
  void LinkChild(std::uint32_t parent, std::uint32_t index);
  // Fills `children` with the children of a node that has some; false, the list left for the
  // caller to give back, when a child's host cannot be made.
  bool FillChildren(const NodeRec& rec, ZEMListValZEMBaseUnknown_var& children);
  // NodeChildren's other cases.
  ZEMListValZEMBaseUnknown_var* ListNodeChildren(std::uint32_t index);
  std::uint32_t ChildAt(const NodeRec& rec, std::uint32_t k) const {
    return rec.Flags & Flag_ChildList ? _ChildList[rec.Children + k] : rec.Children + k;
  }
  // The loaded node after this one among its parent's children, or None.
  std::uint32_t NextSibling(std::uint32_t index) const;
  bool LoadGate(std::int64_t gate, std::vector<PendingNode>& oRows);

  std::unique_ptr<ZEMPLMRepository> _pRepository;
  std::unique_ptr<ZEMPLMRepositoryCheck> _pCheck;  // rows read by branch; null when read whole
  bool _ByBranch = false;
  bool _Opening = false;  // reading the branches stored expanded
  std::vector<std::int64_t> _PendingParents;  // sorted: parents the pending nodes wait for
  ZEMUnicodeString _ReadError;
  ReadFailedHandler _OnReadFailed;
  std::unique_ptr<ZEMPLMDictionary> _pDictionary;
  ZEMUnicodeString _DocumentLabel;
  // The arrays grow by chunks: a large structure read branch by branch holds no doubled
  // arrays, and growing them moves nothing.
  ZEMChunkedArray<NodeRec> _Nodes;
  ZEMChunkedArray<ZEMPLMNavNode*> _NodeHosts;  // counted, made on demand (null until then)
  // Children of the nodes whose children do not lie side by side, a run per node. A run
  // has room for the next power of two of its count; a full one moves to the end with
  // twice the room, so that adding children one by one costs a constant each.
  ZEMChunkedArray<std::uint32_t> _ChildList;
  // Index + 1 of the node of each Seq, 0 while not loaded; paged, so that a structure read
  // by branch holds pages only where nodes were read.
  ZEMPagedTable _SeqToNode;
  ZEMChunkedArray<ObjectRec> _Objects;
  // Counted, made on demand: a tree shown without a walk over its objects makes none, and
  // then the array costs a pointer per 1,024 objects.
  ZEMSparsePointerArray<ZEMPLMObject> _ObjectHosts;
  ZEMPagedTable _IdToObject;  // index + 1 of the object of each id, paged the same way
  ZEMChunkedArray<ValueRec> _Values;
  // The layouts of the objects, their attributes back to back: a layout that extends the
  // last one made shares its attributes. Layouts made for a branch that could not be read
  // stay: they are sequences met, and a later read meets them again.
  std::vector<LayoutRec> _Layouts;
  std::vector<std::uint32_t> _TypeLayouts;  // by dictionary number: its layout without attributes, or None
  // The names of the layouts' attributes (their permanent identifiers), ready to be handed
  // out in one copy per object, without a lookup by number nor a read of each attribute.
  std::vector<ZEMUnicodeString> _LayoutNames;
  std::unordered_map<std::uint64_t, std::uint32_t> _LayoutIndex;  // layout << 32 | attribute number to its extension
  // The nodes' labels, back to back in node order: a label ends where the next node's begins.
  ZEMChunkedArray<char, 14> _Labels;
  // Seq of the node a fake identifier identifies, by node index: the few nodes that have one.
  std::unordered_map<std::uint32_t, std::uint32_t> _Targets;
  // The values' texts, handed out as slices of it: a value kept after the session closes
  // keeps its part of the block.
  ZEMTextBlock _ValueTexts{ZEMTextBlock::Latin1::Narrow};  // most values are Latin-1
  // Short texts that recur (a state, a format), each stored once in _ValueTexts: a value
  // that meets one again refers to it. Up to SharedTextCount of them, the first ones met.
  // An attribute whose first SharedTextTries short values met a stored one less than once in
  // four (names, numbers) is not looked up any more.
  static constexpr std::size_t SharedTextUpTo = 12;  // bytes, ASCII
  static constexpr std::size_t SharedTextCount = 65536;
  static constexpr std::uint32_t SharedTextTries = 256;
  struct ShareTries {
    std::uint32_t Tries = 0, Hits = 0;
  };
  std::vector<ShareTries> _ShareTries;  // by attribute number
  std::vector<ZEMTextBlock::Entry> _SharedTexts;
  std::unordered_map<std::string, std::uint32_t> _SharedIndex;  // text to its index there
  std::vector<PendingNode> _Pending;
  std::vector<bool> _CompletedTypes;        // by dictionary number
  std::unordered_map<std::string, int> _CompletionsByType;
  int _CompletionCount = 0;
  ZEMListValZEMString _LastCompletionAttributes;
  ZEMPLMDocument* _pDocument = nullptr;     // counted, made on demand
  ZEMBaseUnknown_WR _Window;
  ChildrenChangedHandler _OnChildrenChanged;
};

#pragma once
// The team's repository: the structures of one PostgreSQL database (the schema and the
// grants are in docs/postgres.md). Several structures live side by side, each by its name;
// an import writes a new version of one in a single transaction and replaces the old one
// at its commit, and tells the listeners with a notification on ChangeChannel that carries
// the name. A reader reads one snapshot (REPEATABLE READ) for its whole life, so an import
// running at the same time is never half seen; a second connection listens for changes.
//
// When a read finds the connection gone, the repository resets it with back-off and
// retries the read once; the snapshot is then a new one, and the read is refused when the
// structure was replaced meanwhile. A listener that went away is replaced by TakeChange.
//
// The reads of one branch come in pages of whole results; a range goes in parts on the
// reader and on helper connections, with the reads a session asks for next sent behind
// it (docs/postgres.md, "How the rows come").
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/postgres/ZEMPGConnection.h"
#include "host/plm/postgres/ZEMPGResult.h"
#include "host/plm/postgres/ZEMPGStatement.h"

class ZEMPGCopy;

class ZEMPLMPostgresRepository : public ZEMPLMRepository {
 public:
  // The most rows the reads of one branch take from the server in one result.
  static constexpr int PageRows = 8192;
  // A range read by branch goes to the server in this many parts per connection, the
  // connections in turn: the client works on a part's rows while the server's backends
  // read the next ones.
  static constexpr int PartsPerConnection = 2;
  // The connections that read the parts of a range: the reader and helpers. The
  // environment's SELECTUNDER_PG_CONNECTIONS (1 to MaxConnections) sets another count.
  static constexpr int DefaultConnections = 3;
  static constexpr int MaxConnections = 8;
  // The most objects read ahead for the objects one range of positions names.
  static constexpr std::size_t MaxObjectsAhead = 8192;
  static constexpr const char* ChangeChannel = "selectunder_structure_replaced";

  // `structure` names the structure to read or write: empty reads the only one and writes
  // under the document's name.
  explicit ZEMPLMPostgresRepository(const QString& structure);
  ~ZEMPLMPostgresRepository() override;

  // The names of the structures in the database at `uri`, in order; false with a message.
  static bool ListStructures(const QString& uri, std::vector<std::string>& oNames,
                             ZEMUnicodeString& oError);

  bool OpenForReading(const QString& uri, ZEMUnicodeString& oError) override;
  bool Create(const QString& uri, ZEMUnicodeString& oError) override;
  bool CreateInMemory(ZEMUnicodeString& oError) override;
  bool Commit(ZEMUnicodeString& oError) override;
  void Close() override;

  bool IsOpen() const override { return _Reader.IsOpen(); }
  const QString& GetPath() const override { return _Display; }
  ZEMUnicodeString Problem(const char* what = nullptr) const override;
  const std::string& GetStructure() const { return _Structure; }
  // Pages of fewer rows than PageRows (at least 1), so that a test's small structure spans
  // several pages.
  void SetPageRows(int rows) { _PageRows = rows < 1 ? 1 : rows; }
  // The connections a range is read on (clamped to 1..MaxConnections; 1 reads alone).
  // Helpers already open beyond the new count are let go.
  void SetConnections(int count);
  int GetConnections() const { return _Connections; }

  bool WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) override;
  bool WriteInfo(const char* key, std::string_view value) override;
  bool WriteNode(const NodeRow& row) override;
  bool WriteObject(const ObjectRow& row) override;
  bool WriteValue(const ValueRow& row) override;

  void ReleaseCache() override {}

  bool ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) override;
  bool ReadMaxObjectId(std::int64_t& oId) override;
  bool ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId,
                  ZEMUnicodeString& oError) override;
  bool ReadInfo(const char* key, std::string& oValue, bool& oFound) override;
  bool ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeExcept(std::int64_t gate,
                         const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachObject(std::int64_t gate,
                     const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectExcept(std::int64_t gate,
                           const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueExcept(std::int64_t gate,
                          const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit) override;
  bool ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                  const std::function<void(const ValueRow&)>& visitValue) override;

  int ChangeSocket() const override;
  bool TakeChange() override;

  // By-branch reads, inside the same snapshot and with the same reconnect as the others.
  bool HasChildIndex() override;
  bool ForEachChild(std::int64_t gate, std::int64_t parent,
                    const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                     const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachObjectIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                       const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachValueIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                      const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachChildCount(
      std::int64_t gate, std::int64_t from, std::int64_t to,
      const std::function<void(std::int64_t parent, std::int64_t count)>& visit) override;
  bool ReadNode(std::int64_t gate, std::int64_t seq,
                const std::function<void(const NodeRow&)>& visit, bool& oFound) override;

 private:
  bool Fail(const std::string& what, ZEMUnicodeString& oError);
  bool BeginSnapshot(std::string& oWhy);
  bool Reconnect();
  // Opens the listening connection and LISTENs; false (and no listener) when it cannot.
  bool Listen();
  // Runs a read; when it fails before giving a row because the connection went away,
  // reconnects and runs it once more.
  bool Read(const std::function<bool(bool& oGaveRows)>& read);
  bool Stream(const ZEMPGStatement& statement,
              const std::function<void(const ZEMPGResult&, int row)>& each);
  template <class Row>
  bool ReadRows(const char* sql, const std::int64_t* pGate,
                const std::function<void(const Row&)>& visit);
  // Runs a read in pages of at most _PageRows rows, each one whole result: far less work a
  // row than single-row mode, and memory bounded by the page whatever the read's size.
  // `page` gives the statement for the first page (pLast null) or for the rows after the
  // last one of pLast; `first`, when given, is the first page's result, already received.
  bool Paged(const std::function<ZEMPGStatement(const ZEMPGResult* pLast)>& page,
             const std::function<void(const ZEMPGResult&, int row)>& each,
             ZEMPGResult first = ZEMPGResult());
  // A page of a read of the keys [from, to] (after pLast's last row when given).
  using RangePage =
      std::function<ZEMPGStatement(std::int64_t from, std::int64_t to, const ZEMPGResult* pLast)>;
  // A read sent ahead of the session's asking, by its kind and keys, in parts on the
  // connections `On` (by index: 0 the reader, c the helper c - 1) in turn.
  struct Ahead {
    const char* Name = nullptr;
    std::int64_t Gate = 0, From = 0, To = 0;
    std::vector<int> On;
    int AlsoOn = 0;  // the helper a further result was sent on behind its parts (0: none)
  };
  // The connection of index `c`: 0 the reader, c >= 1 the helper c - 1.
  ZEMPGConnection& On(int c);
  // Whether connection `c` is the reader or an open helper.
  bool Usable(int c) const;
  // Opens helper `c` once (again after a reconnect or its loss); false when it cannot or
  // its snapshot sees another version of the structure: the others then read without it.
  bool OpenHelper(int c);
  // The connections a range is read on now, the reader first (helpers opened as needed).
  std::vector<int> OpenHelpers();
  void LetHelperGo(int c);
  void LetHelpersGo();
  // Reads [from, to] in PartsPerConnection parts per usable connection, the connections in
  // turn from the reader on, with the parts of `ahead` (the read likely asked for next)
  // sent behind them; without a helper, on the reader alone and nothing ahead. `pAlso`,
  // when given, goes on the last helper behind them.
  bool ReadInParts(const RangePage& page, std::int64_t from, std::int64_t to, const Ahead& ahead,
                   const RangePage& aheadPage,
                   const std::function<void(const ZEMPGResult&, int row)>& each,
                   const ZEMPGStatement* pAlso = nullptr);
  // Gives object `id` and its values from the objects read ahead; false when it was not
  // among them (or their read failed): it is read alone then.
  bool ReadObjectAhead(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                       const std::function<void(const ValueRow&)>& visitValue, bool& oFound);
  void ForgetObjectsAhead();
  // Notes that object `id` was given by a read of one branch: a session keeps what it was
  // given, so it is not read ahead again (one asked for again is read alone).
  void Given(std::int64_t id);
  bool WasGiven(std::int64_t id) const;
  // The statement that reads the objects `ioIds` names with their values; the ids come
  // back in order and without those in [exceptFrom, exceptTo] or given before.
  ZEMPGStatement ObjectsNamed(std::vector<std::int64_t>& ioIds, std::int64_t exceptFrom,
                              std::int64_t exceptTo) const;
  // Reads `what`, from the parts sent ahead where they are still on their connections.
  bool ReadAhead(const RangePage& page, const Ahead& what,
                 const std::function<void(const ZEMPGResult&, int row)>& each);
  // The next part's first page from connection `c`, or a null one when the connection
  // let it go (or the helper failed): the reader then reads it. False when the reader failed.
  bool TakePart(int c, ZEMPGResult& oFirst);
  // A page of `sql` (prepared as `name`) over the keys from..to of one gate: parameters
  // version, gate, first key, last key, page rows; the first key follows the last one of
  // pLast, the page before, when there is one (the key is its first column).
  ZEMPGStatement KeyedPage(const char* sql, const char* name, std::int64_t gate, std::int64_t from,
                           std::int64_t to, const ZEMPGResult* pLast) const;
  ZEMPGStatement NodesPage(std::int64_t gate, std::int64_t from, std::int64_t to,
                           const ZEMPGResult* pLast) const;
  ZEMPGStatement ObjectsPage(std::int64_t gate, std::int64_t from, std::int64_t to,
                             const ZEMPGResult* pLast) const;
  ZEMPGStatement CountsPage(std::int64_t gate, std::int64_t from, std::int64_t to,
                            const ZEMPGResult* pLast) const;
  ZEMPGStatement ValuesPage(std::int64_t gate, std::int64_t from, std::int64_t to,
                            const ZEMPGResult* pLast) const;
  bool Query(const ZEMPGStatement& statement, ZEMPGResult& oResult);
  bool FlushIfFull(ZEMPGCopy& copy);

  std::string _Location;  // as given, password included: for libpq only, never shown
  QString _Display;       // the URI without its password
  std::string _Structure;
  std::int64_t _Version = 0;  // the structure's version read, or the one being written
  bool _Creating = false;
  std::string _Document;      // the document's name, written under "document"
  ZEMPGConnection _Reader;    // reads and, while creating, writes
  ZEMPGConnection _Listener;  // LISTENs outside the reader's long transaction
  // Further readers for parts of the ranges and reads sent ahead, so that several backends
  // of the server read at once; each used while its snapshot sees the reader's version.
  struct Helper {
    ZEMPGConnection Connection;
    int State = 0;  // 0 not opened yet, 1 open, -1 could not be opened
  };
  std::vector<std::unique_ptr<Helper>> _Helpers;  // _Connections - 1 of them
  int _Connections = DefaultConnections;
  // The objects the last range of positions named (up to MaxObjectsAhead), and those of
  // them read ahead: their ids in order, the connection their result still waits on (0
  // none), and the result once taken.
  std::vector<std::int64_t> _Named, _ObjectsAhead;
  int _ObjectsOn = 0;
  ZEMPGResult _ObjectsRead;
  std::vector<std::uint64_t> _Given;  // a bit by object id: given by a read of one branch
  std::string _Error;
  int _PageRows = PageRows;
  Ahead _Ahead;          // the read sent ahead whose parts wait on the connections
  int _ChildIndex = -1;  // whether the schema has the index of children: -1 not yet looked
  std::unique_ptr<ZEMPGCopy> _pInfo, _pNodes, _pObjects, _pValues, _pDictionary[4];
};

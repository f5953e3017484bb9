#pragma once
// The embedded repository: one SQLite file holding a dictionary and one product structure
// (the schema is in docs/repository.md). Opened for reading read-only, with SQLite's
// defensive settings and, for a small file, an integrity_check; created into a side file that
// replaces the target only when complete. Every query is a fixed text with bound parameters.
#include <memory>
#include <string>

#include "host/plm/ZEMPLMRepository.h"

struct sqlite3;
class ZEMPLMStatement;

class ZEMPLMSQLiteRepository : public ZEMPLMRepository {
 public:
  // Files up to this size get SQLite's integrity_check at open.
  static constexpr std::int64_t QuickCheckUpTo = 4 << 20;

  ZEMPLMSQLiteRepository();
  ~ZEMPLMSQLiteRepository() override;

  // Opens an existing repository read-only. On failure the message names the file and the
  // problem: missing, not a repository, another version, or damaged.
  bool OpenForReading(const QString& path, ZEMUnicodeString& oError) override;
  // Starts a new repository that replaces `path` when Commit succeeds.
  bool Create(const QString& path, ZEMUnicodeString& oError) override;
  // Starts a new repository in memory (for structures opened from a JSON file).
  bool CreateInMemory(ZEMUnicodeString& oError) override;
  // Finishes a created repository: stamps the version, commits, and moves the file in place.
  // The repository stays open for reading.
  bool Commit(ZEMUnicodeString& oError) override;
  // Closes; a created repository that was not committed leaves no file behind.
  void Close() override;

  bool IsOpen() const override { return _pDb != nullptr; }
  const QString& GetPath() const override { return _Path; }
  // The raw handle, for the tests and benchmarks that look below the interface.
  sqlite3* Handle() const { return _pDb; }
  // "<file>: <problem>" for the last SQLite failure (or `what` when given).
  ZEMUnicodeString Problem(const char* what = nullptr) const override;

  bool WriteDictionary(const ZEMPLMDictionary& dictionary, ZEMUnicodeString& oError) override;
  bool WriteInfo(const char* key, std::string_view value) override;
  bool WriteNode(const NodeRow& row) override;
  bool WriteObject(const ObjectRow& row) override;
  bool WriteValue(const ValueRow& row) override;

  // Lets go of the pages read so far: a check that read every row keeps none of them.
  void ReleaseCache() override;

  // Reads the dictionary into an empty one (it holds the core types only) and finishes it.
  bool ReadDictionary(ZEMPLMDictionary& oDictionary, ZEMUnicodeString& oError) override;
  // The highest object id (0 when there is none).
  bool ReadMaxObjectId(std::int64_t& oId) override;
  // The stated node count (at least 1) and the highest object id, both within the range a
  // session can hold; false with a message otherwise or on a read failure.
  bool ReadCounts(std::int64_t& oNodeCount, std::int64_t& oMaxObjectId, ZEMUnicodeString& oError) override;
  // Empty and false in oFound when the key is absent.
  bool ReadInfo(const char* key, std::string& oValue, bool& oFound) override;
  // Rows of one gate in key order (tree order for nodes, id order for objects and values);
  // the *Except forms read every other gate in key order, the *All forms every gate (nodes
  // in tree order). False on a read failure, and for a row whose column holds a value of
  // the wrong storage class (an integer column a text, a text column a number), which
  // Problem() then names.
  bool ForEachNode(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeExcept(std::int64_t gate, const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachNodeAll(const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachObject(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectExcept(std::int64_t gate, const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachObjectAll(const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachValue(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueExcept(std::int64_t gate, const std::function<void(const ValueRow&)>& visit) override;
  bool ForEachValueAll(const std::function<void(const ValueRow&)>& visit) override;
  // One object and its values by id; false when it is absent or on a read failure.
  bool ReadObject(std::int64_t id, const std::function<void(const ObjectRow&)>& visitObject,
                  const std::function<void(const ValueRow&)>& visitValue) override;
  // From the index nodes_by_parent the import writes; a file written before it has none.
  bool HasChildIndex() override;
  bool ForEachChild(std::int64_t gate, std::int64_t parent, const std::function<void(const NodeRow&)>& visit) override;
  bool ReadNode(std::int64_t gate, std::int64_t seq, const std::function<void(const NodeRow&)>& visit,
                bool& oFound) override;
  bool ForEachChildCount(std::int64_t gate, std::int64_t from, std::int64_t to,
                         const std::function<void(std::int64_t parent, std::int64_t count)>& visit) override;
  bool ForEachNodeIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                     const std::function<void(const NodeRow&)>& visit) override;
  bool ForEachObjectIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                       const std::function<void(const ObjectRow&)>& visit) override;
  bool ForEachValueIn(std::int64_t gate, std::int64_t from, std::int64_t to,
                      const std::function<void(const ValueRow&)>& visit) override;

 private:
  bool Configure(ZEMUnicodeString& oError);
  bool Check(ZEMUnicodeString& oError);
  bool Exec(const char* sql);
  template <class Row>
  bool Visit(ZEMPLMStatement& statement, const std::function<void(const Row&)>& visit);
  ZEMPLMStatement* Writer(int which, const char* sql);
  // The reads a lazy session repeats for every branch, prepared once.
  ZEMPLMStatement* Reader(int which, const char* sql);

  sqlite3* _pDb = nullptr;
  QString _Path;       // the file named by the caller
  QString _WorkPath;   // the side file a created repository is written to
  bool _Creating = false;
  std::string _Damage;  // the first badly typed row read, for Problem()
  std::unique_ptr<ZEMPLMStatement> _pWriters[4];
  std::unique_ptr<ZEMPLMStatement> _pReaders[8];
  int _ChildIndex = -1;  // -1 until asked, then 0 or 1
};

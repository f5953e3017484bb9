#include "host/plm/ZEMPLMRepositoryCopy.h"

#include <string>

#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryCheck.h"
#include "host/sys/ZEMProgress.h"

namespace {

// The rows of one copy: the first problem (a check refused, a write failed, a cancel) stops
// every later write, while the source's read runs on to its end without work.
class RowCopy {
 public:
  RowCopy(ZEMPLMRepository& source, ZEMPLMRepository& target, ZEMPLMRepositoryCheck& check,
          ZEMProgress& progress)
      : _Source(source), _Target(target), _Check(check), _Progress(progress) {}

  void Object(const ZEMPLMRepository::ObjectRow& row) {
    if (Going() && _Check.Object(row)) Written(_Target.WriteObject(row), true);
  }
  void Value(const ZEMPLMRepository::ValueRow& row) {
    if (Going() && _Check.Value(row)) Written(_Target.WriteValue(row), false);
  }
  void Node(const ZEMPLMRepository::NodeRow& row) {
    if (Going() && _Check.Node(row)) Written(_Target.WriteNode(row), true);
  }

  // After a read: the problem that stopped the copy, else the read's failure; true when
  // neither happened.
  bool Read(bool read, ZEMUnicodeString& oError) {
    if (!_Error.IsEmpty()) {
      oError = _Error;
      return false;
    }
    if (!_Check.GetError().IsEmpty()) {
      oError = _Check.GetError();
      return false;
    }
    if (!read) {
      oError = _Source.Problem();
      return false;
    }
    return true;
  }

 private:
  bool Going() { return _Error.IsEmpty() && _Check.GetError().IsEmpty(); }

  void Written(bool ok, bool counted) {
    if (!ok) {
      _Error = _Target.Problem();
      return;
    }
    if (!counted) return;
    _Progress.Step();
    // The user stopped the copy: what was written is dropped with the target.
    if (ZEMProgress::IsCancelRequested()) _Error = _Source.Problem("canceled");
  }

  ZEMPLMRepository& _Source;
  ZEMPLMRepository& _Target;
  ZEMPLMRepositoryCheck& _Check;
  ZEMProgress& _Progress;
  ZEMUnicodeString _Error;
};
}  // namespace

bool ZEMPLMRepositoryCopy::Copy(ZEMPLMRepository& source, ZEMPLMRepository& target, ZEMUnicodeString& oError) {
  ZEMPLMDictionary dictionary;
  if (!source.ReadDictionary(dictionary, oError)) return false;
  std::string document;
  bool found = false;
  if (!source.ReadInfo("document", document, found)) {
    oError = source.Problem();
    return false;
  }
  std::int64_t nodeCount = 0, maxObject = 0;
  if (!source.ReadCounts(nodeCount, maxObject, oError)) return false;

  if (!target.WriteDictionary(dictionary, oError)) return false;
  if (!target.WriteInfo("document", document) || !target.WriteInfo("nodeCount", std::to_string(nodeCount))) {
    oError = target.Problem();
    return false;
  }
  // Objects before their values, both before the nodes that use them: the order the check
  // takes them in. Finish then checks the tree the nodes make.
  ZEMPLMRepositoryCheck check(source, dictionary, nodeCount, maxObject, ZEMPLMRepositoryCheck::Rows_InTreeOrder);
  ZEMProgress progress(ZEMUnicodeString("importing"), nodeCount + maxObject);
  RowCopy copy(source, target, check, progress);
  if (!copy.Read(source.ForEachObjectAll([&](const ZEMPLMRepository::ObjectRow& row) { copy.Object(row); }),
                 oError) ||
      !copy.Read(source.ForEachValueAll([&](const ZEMPLMRepository::ValueRow& row) { copy.Value(row); }), oError) ||
      !copy.Read(source.ForEachNodeAll([&](const ZEMPLMRepository::NodeRow& row) { copy.Node(row); }), oError))
    return false;
  source.ReleaseCache();
  if (!check.Finish()) {
    oError = check.GetError();
    return false;
  }
  return true;
}

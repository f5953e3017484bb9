#pragma once
// Copies one repository into another being created, row by row: each row read from the
// source is checked (ZEMPLMRepositoryCheck, the checks a session and the export apply) and
// handed to the target's writer at once, so the copy holds no structure of its own. What the
// check keeps to see the whole tree is all it holds (nodes come in tree order): a bit a
// node, 9 bytes an object and 8 a key (see ZEMPLMRepositoryCheck).
//
// The copy keeps the document's name, the dictionary (and its reserved-by attribute) and
// every node, object and value as stored; its export is the source's. A source that fails a
// check is refused with the check's message, and the target is left uncommitted: its
// Close() then leaves nothing behind.
#include "host/base/ZEMUnicodeString.h"

class ZEMPLMRepository;

class ZEMPLMRepositoryCopy {
 public:
  // `source` open for reading, `target` created and not committed (the caller commits it, or
  // closes it on failure). False with a message naming the source for a read failure or a
  // check refused, naming the target for a write failure; "<source>: canceled" when the user
  // stopped it.
  static bool Copy(ZEMPLMRepository& source, ZEMPLMRepository& target, ZEMUnicodeString& oError);
};

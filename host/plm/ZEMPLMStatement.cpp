/*
 * Wraps one SQLite prepared statement from preparation to finalization. Callers bind parameters,
 * then either loop on Step and read columns from the current row, or call Run when rows don't
 * matter. Binding and stepping leave their failures in _Code, which Reset sets back to SQLITE_OK
 * along with clearing the bindings for the next use.
 */
#include "host/plm/ZEMPLMStatement.h"

#include <sqlite3.h>

ZEMPLMStatement::ZEMPLMStatement(sqlite3* db, const char* sql) {
  _Code = db ? sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_pStatement, nullptr) : SQLITE_MISUSE;
  if (_Code != SQLITE_OK && _pStatement) {
    sqlite3_finalize(_pStatement);
    _pStatement = nullptr;
  }
}

ZEMPLMStatement::~ZEMPLMStatement() { sqlite3_finalize(_pStatement); }

ZEMPLMStatement& ZEMPLMStatement::Bind(int position, std::int64_t value) {
  if (_pStatement) {
    int code = sqlite3_bind_int64(_pStatement, position, value);
    // Only failures are stored, so a later successful bind cannot hide an earlier one, and Run
    // then refuses to start.
    if (code != SQLITE_OK) _Code = code;
  }
  return *this;
}

ZEMPLMStatement& ZEMPLMStatement::Bind(int position, std::string_view text) {
  if (_pStatement) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's text need not outlive this call.
    int code = sqlite3_bind_text64(_pStatement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) _Code = code;
  }
  return *this;
}

ZEMPLMStatement& ZEMPLMStatement::BindNull(int position) {
  if (_pStatement) sqlite3_bind_null(_pStatement, position);
  return *this;
}

bool ZEMPLMStatement::Step() {
  if (!_pStatement) return false;
  int code = sqlite3_step(_pStatement);
  if (code == SQLITE_ROW) return true;
  // The normal end is stored as SQLITE_OK, which lets GetCode tell it from an error after false.
  _Code = code == SQLITE_DONE ? SQLITE_OK : code;
  return false;
}

bool ZEMPLMStatement::Run() {
  if (!_pStatement || _Code != SQLITE_OK) return false;
  while (Step()) {
  }
  // Taken before Reset, which overwrites _Code.
  bool ok = _Code == SQLITE_OK;
  Reset();
  return ok;
}

void ZEMPLMStatement::Reset() {
  if (_pStatement) {
    sqlite3_reset(_pStatement);
    sqlite3_clear_bindings(_pStatement);
    _Code = SQLITE_OK;
  }
}

std::int64_t ZEMPLMStatement::Int(int column) const { return sqlite3_column_int64(_pStatement, column); }

// The view points into SQLite's own memory and lasts only until the next Step, Reset or
// destruction.
std::string_view ZEMPLMStatement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(_pStatement, column);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<std::size_t>(sqlite3_column_bytes(_pStatement, column)));
}

bool ZEMPLMStatement::IsNull(int column) const { return sqlite3_column_type(_pStatement, column) == SQLITE_NULL; }

// Call it before Int or Text on the same columns, since a conversion leaves the reported type
// undefined. With "T.K" and a row of 'a', 5, '' the result is 2: the text passes, the dot is
// skipped, the empty text fails K.
int ZEMPLMStatement::FirstMistyped(const char* classes) const {
  for (int c = 0; classes[c]; ++c) {
    if (classes[c] == '.') continue;
    const int type = sqlite3_column_type(_pStatement, c);
    if (classes[c] == 'T' ? type != SQLITE_TEXT
                          : type != SQLITE_NULL && (type != SQLITE_TEXT || sqlite3_column_bytes(_pStatement, c) == 0))
      return c;
  }
  return -1;
}

bool ZEMPLMStatement::IsText(int column) const { return sqlite3_column_type(_pStatement, column) == SQLITE_TEXT; }

/*
 * Wraps one SQLite statement from preparation to finalizing. Errors are remembered rather than
 * thrown: a failed preparation or bind is kept in the object and comes back from Step, so a caller
 * can bind several values and check once. The usual order is bind, then Step or Run, then read
 * columns while a row is current, and Reset before the next use.
 */
#include "document/SqlStatement.h"

CSqlStatement::CSqlStatement(sqlite3* db, const char* sql) {
  // Without a database the result keeps its initial SQLITE_ERROR, so the statement counts as
  // unprepared.
  if (db) m_nPrepare = sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr);
  if (m_nPrepare != SQLITE_OK) {
    sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    if (m_nPrepare == SQLITE_OK) m_nPrepare = SQLITE_ERROR;
  }
}

// Finalizing a null statement is a harmless no-op in SQLite, so a failed preparation needs no test
// here.
CSqlStatement::~CSqlStatement() { sqlite3_finalize(m_pStmt); }

bool CSqlStatement::Bind(int index, int value) {
  bool ok = m_pStmt && sqlite3_bind_int(m_pStmt, index, value) == SQLITE_OK;
  // The flag only accumulates: a later successful bind does not clear an earlier failure, only
  // Reset does.
  m_bBindFailed |= !ok;
  return ok;
}

bool CSqlStatement::Bind(int index, double value) {
  bool ok = m_pStmt && sqlite3_bind_double(m_pStmt, index, value) == SQLITE_OK;
  m_bBindFailed |= !ok;
  return ok;
}

bool CSqlStatement::BindText(int index, const std::string& value) {
  // The size test protects the cast to int. SQLITE_TRANSIENT makes SQLite copy the text, so a
  // temporary string may be passed.
  bool ok = m_pStmt && value.size() <= 0x7fffffff &&
            sqlite3_bind_text(m_pStmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) ==
                SQLITE_OK;
  m_bBindFailed |= !ok;
  return ok;
}

bool CSqlStatement::BindBlob(int index, const void* data, int size) {
  // The callers keep the bytes alive until the statement has stepped, so SQLite need not copy them.
  bool ok = m_pStmt && sqlite3_bind_blob(m_pStmt, index, data, size, SQLITE_STATIC) == SQLITE_OK;
  m_bBindFailed |= !ok;
  return ok;
}

int CSqlStatement::Step() {
  if (!m_pStmt) return m_nPrepare;
  // Running with a missing parameter would treat it as NULL, so the statement is refused before
  // SQLite sees it.
  if (m_bBindFailed) return SQLITE_MISUSE;
  return sqlite3_step(m_pStmt);
}

// Rows are discarded, which suits statements run for their effect. An error ends the loop too and
// gives false.
bool CSqlStatement::Run() {
  int rc;
  while ((rc = Step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

void CSqlStatement::Reset() {
  if (!m_pStmt) return;
  sqlite3_reset(m_pStmt);
  // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
  // again is then NULL.
  sqlite3_clear_bindings(m_pStmt);
  m_bBindFailed = false;
}

std::string CSqlStatement::ColumnText(int column) const {
  // The text is fetched before its length because the fetch may convert the value and change its
  // byte count. Using the length keeps zero bytes inside the text.
  const unsigned char* text = sqlite3_column_text(m_pStmt, column);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column)));
}

const void* CSqlStatement::ColumnBlob(int column, int* size) const {
  // The pointer belongs to SQLite and is valid only until the next step, reset or finalize, or a
  // conversion of the same column.
  const void* data = sqlite3_column_blob(m_pStmt, column);
  *size = data ? sqlite3_column_bytes(m_pStmt, column) : 0;
  return data;
}

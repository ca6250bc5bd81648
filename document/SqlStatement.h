#pragma once
// A prepared SQLite statement that finalizes itself. Every number and text reaches SQL through a bound
// parameter; the SQL texts themselves are constants.

#include <sqlite3.h>

#include <string>

class CSqlStatement {
 public:
  CSqlStatement(sqlite3* db, const char* sql);
  ~CSqlStatement();
  CSqlStatement(const CSqlStatement&) = delete;
  CSqlStatement& operator=(const CSqlStatement&) = delete;

  bool IsPrepared() const { return m_pStmt != nullptr; }
  // The result of sqlite3_prepare_v2 (SQLITE_OK when prepared).
  int PrepareResult() const { return m_nPrepare; }

  // Each bind returns true on SQLITE_OK; a failed bind makes Step fail too.
  bool Bind(int index, int value);
  bool Bind(int index, double value);
  bool BindText(int index, const std::string& value);
  bool BindBlob(int index, const void* data, int size);

  // SQLITE_ROW, SQLITE_DONE or an error code (also for an unprepared statement or an earlier failed bind).
  int Step();
  // Steps until no row is left; true when the statement ran to completion.
  bool Run();
  void Reset();

  int ColumnInt(int column) const { return sqlite3_column_int(m_pStmt, column); }
  double ColumnDouble(int column) const { return sqlite3_column_double(m_pStmt, column); }
  bool ColumnIsNull(int column) const { return sqlite3_column_type(m_pStmt, column) == SQLITE_NULL; }
  int ColumnType(int column) const { return sqlite3_column_type(m_pStmt, column); }
  // The column as text; NULL reads as an empty string.
  std::string ColumnText(int column) const;
  // The blob's bytes and size (null and 0 for NULL or an empty blob).
  const void* ColumnBlob(int column, int* size) const;

 private:
  sqlite3_stmt* m_pStmt = nullptr;
  int m_nPrepare = SQLITE_ERROR;
  bool m_bBindFailed = false;
};

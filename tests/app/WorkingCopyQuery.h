#pragma once
// The working copy (or any document file) read with SQLite while the program may be writing it. Kept apart from
// the X11 helpers so that tests running the program in their own process can use it too.

#include <sqlite3.h>

#include <string>

namespace apptest {

// One integer from a query on a document file the program may be writing; -1 when it cannot be read.
inline long long queryInt(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  long long v = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

}  // namespace apptest

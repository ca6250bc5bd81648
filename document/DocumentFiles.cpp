#include "document/DocumentFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/Database.h"
#include "document/DocumentHandle.h"
#include "document/DocumentIdentity.h"
#include "document/PaintCanvas.h"

namespace {

int Fail(const std::string& why, char* message, int capacity) {
  if (message && capacity > 0) {
    const size_t n = std::min(why.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(message, why.data(), n);
    message[n] = '\0';
  }
  return -1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// fsync of a file or folder by path; a folder's sync makes a rename in it durable.
bool SyncPath(const std::string& path, bool directory) {
  const int fd = open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Copies the database at source into the new file dest with the backup interface, under one read transaction
// of the source, so the copy is one consistent state even while the document's save thread writes.
bool BackupFile(const std::string& source, const std::string& dest, std::string* error) {
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    *error = std::string("cannot read the working copy: ") + sqlite3_errmsg(from);
  } else if (sqlite3_open_v2(dest.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *error = std::string("cannot create ") + dest + ": " + sqlite3_errmsg(to);
  } else {
    sqlite3_busy_timeout(from, 10000);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
      *error = sqlite3_errmsg(to);
    } else {
      int rc;
      do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
      } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
      sqlite3_backup_finish(backup);
      ok = rc == SQLITE_DONE && sqlite3_errcode(to) == SQLITE_OK;
      if (!ok) *error = std::string("writing the copy failed: ") + sqlite3_errstr(rc);
    }
  }
  sqlite3_close(from);
  if (to && sqlite3_close(to) != SQLITE_OK && ok) {
    *error = "closing the copy failed";
    ok = false;
  }
  return ok;
}

}  // namespace

int DWD_SaveCopyTo(DWD_HANDLE h, const char* target, char* message, int capacity) {
  // A document handle is a box whose first member is its canvas (DocumentInterface.cpp).
  CPaintCanvas* canvas = h ? *static_cast<CPaintCanvas**>(h) : nullptr;
  if (!canvas || !canvas->GetDatabase()) return Fail("no document is open", message, capacity);
  if (!target || !*target) return Fail("no file name was given", message, capacity);
  const std::string source = canvas->GetDatabase()->GetFileName();
  const std::string dest = target;

  struct stat src {}, dst {};
  if (stat(source.c_str(), &src) != 0) return Fail("the working copy is missing", message, capacity);
  if (stat(dest.c_str(), &dst) == 0) {
    if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)
      return Fail("the working copy cannot be saved over itself", message, capacity);
    if (!S_ISREG(dst.st_mode)) return Fail(dest + " is not a regular file", message, capacity);
  }

  // The temporary file lies beside the target, so the rename stays on one file system.
  std::string temp = FolderOf(dest) + "/.quellane-save-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Fail("cannot write in " + FolderOf(dest) + ": " + std::strerror(errno), message, capacity);
  close(fd);

  std::string error;
  // Work the working file has no room for yet is in memory: the copy takes it. A state reached by undo is not
  // in the working file yet (it keeps its redo branch): the copy gets it.
  if (!BackupFile(source, temp, &error) || canvas->GetDatabase()->WritePendingInto(temp.c_str(), &error) != 0 ||
      canvas->WriteShownStateInto(temp.c_str(), &error) != 0 ||
      !SyncPath(temp, false)) {
    if (error.empty()) error = std::string("cannot sync the copy: ") + std::strerror(errno);
    unlink(temp.c_str());
    return Fail(error, message, capacity);
  }
  // A file made by mkstemp is private; a saved document gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temp.c_str(), 0666 & ~mask);
  if (rename(temp.c_str(), dest.c_str()) != 0) {
    error = "cannot replace " + dest + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return Fail(error, message, capacity);
  }
  SyncPath(FolderOf(dest), true);
  return 0;
}

int DWD_CheckDocumentFile(const char* path, char* message, int capacity) {
  if (!path) return Fail("no file name was given", message, capacity);
  struct stat st {};
  if (stat(path, &st) != 0) return Fail(std::string(path) + " does not exist", message, capacity);
  if (!S_ISREG(st.st_mode)) return Fail(std::string(path) + " is not a regular file", message, capacity);

  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    error = std::string("cannot open the file: ") + sqlite3_errmsg(db);
  } else {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
      error = std::string("not a document: ") + sqlite3_errmsg(db);
    } else {
      const int rc = sqlite3_step(stmt);
      const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
      if (!text) {
        error = std::string("not a document: ") + sqlite3_errmsg(db);
      } else if (std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0) {
        error = std::string("the file is damaged: ") + reinterpret_cast<const char*>(text);
      }
    }
    sqlite3_finalize(stmt);
    if (error.empty()) {
      // A document has its layer table; an empty database (a new file) would only become one when opened.
      const char* sql = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Layer'";
      stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_ROW ||
          sqlite3_column_int(stmt, 0) != 1) {
        error = "not a Quellane document";
      }
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  if (!error.empty()) return Fail(error, message, capacity);
  return 0;
}

int DWD_GetOpenNotice(DWD_HANDLE h, char* message, int capacity) {
  CDatabase* db = dwd::DatabaseOf(h);
  if (!db) return 0;
  const std::string& notice = db->GetOpenNotice();
  Fail(notice, message, capacity);
  return static_cast<int>(notice.size());
}

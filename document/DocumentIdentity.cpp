// The document's identity and its change counter. The identity is four 32-bit words kept in the settings table
// (a document from before identities gets one at its first open that may write it, or with its first write
// when the disk is full then); the change counter is SQLite's, in the file header.
#include "document/DocumentIdentity.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "document/Database.h"
#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"

namespace dwd {

CDatabase* DatabaseOf(DWD_HANDLE h) {
  CPaintCanvas* canvas = CanvasOf(h);
  return canvas ? canvas->GetDatabase() : nullptr;
}

long long ChangeCounterFromHeader(const unsigned char bytes[4]) {
  return static_cast<long long>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

}  // namespace dwd

std::string CDatabase::IdentityText(const std::vector<double>& words) {
  if (words.size() != 4) return std::string();
  std::string text;
  for (double w : words) {
    if (!(w >= 0 && w <= 4294967295.0) || w != std::trunc(w)) return std::string();
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(w));
    text += part;
  }
  return text;
}

std::string CDatabase::GetIdentity() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_strIdentity;
}

int CDatabase::ReadOrMakeIdentity() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  std::vector<double> words;
  const std::string stored = GetSetting(kIdentitySetting, words) == 0 ? IdentityText(words) : std::string();
  {
    std::lock_guard<std::mutex> data(m_mutexData);
    m_strIdentity = stored;
    m_vecPendingIdentity.clear();
  }
  // A document from before identities gets one at its first open that may write it; one opened for reading
  // stays without, and so owns no recovery file.
  if (!stored.empty() || m_bReadOnly) return 0;
  uint32_t random[4] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::random_device device;
    for (uint32_t& r : random) r = device();
  }
  words.assign(random, random + 4);
  bool ok = sqlite3_exec(m_pDB, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && WriteSettingRows(m_pDB, kIdentitySetting, words);
  ok = ok && sqlite3_exec(m_pDB, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  std::lock_guard<std::mutex> data(m_mutexData);
  if (ok) {
    m_strIdentity = IdentityText(words);
    return 0;
  }
  // The work it holds can still be read and added to (a full disk lets nothing be written until room is made):
  // the identity goes in with the first write that succeeds. Until then the document owns no recovery file.
  std::fprintf(stderr, "document: %s gets its identity later: %s\n", m_strFileName.c_str(), sqlite3_errmsg(m_pDB));
  if (!sqlite3_get_autocommit(m_pDB)) sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
  m_vecPendingIdentity = words;
  return 0;
}

std::vector<std::string> CDatabase::PendingIdentityStatements() const {
  std::vector<std::string> sql;
  if (m_vecPendingIdentity.empty()) return sql;
  sql.push_back(kCreateSettings);
  sql.push_back(std::string("DELETE FROM DocumentSetting WHERE name = '") + kIdentitySetting + "'");
  for (size_t i = 0; i < m_vecPendingIdentity.size(); ++i) {
    sql.push_back(std::string("INSERT INTO DocumentSetting(name, position, value) VALUES('") + kIdentitySetting +
                  "', " + std::to_string(i) + ", " +
                  std::to_string(static_cast<unsigned long long>(m_vecPendingIdentity[i])) + ")");
  }
  return sql;
}

void CDatabase::IdentityWritten() {
  if (m_vecPendingIdentity.empty()) return;
  m_strIdentity = IdentityText(m_vecPendingIdentity);
  m_vecPendingIdentity.clear();
}

long long CDatabase::GetChangeCounter() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  if (!m_pDB) return -1;
  // Read through SQLite's own handle of the file: opening and closing another descriptor of it would drop the
  // connection's POSIX locks. Holding the connection lock, no transaction of ours is half-written.
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(m_pDB, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return -1;
  unsigned char b[4] = {};
  const int rc = file->pMethods->xRead(file, b, sizeof b, 24);
  if (rc == SQLITE_IOERR_SHORT_READ) return 0;  // nothing committed yet
  if (rc != SQLITE_OK) return -1;
  return dwd::ChangeCounterFromHeader(b);
}

int DWD_GetDocumentIdentity(DWD_HANDLE h, char* identity, int capacity) {
  CDatabase* db = dwd::DatabaseOf(h);
  const std::string text = db ? db->GetIdentity() : std::string();
  if (text.empty()) return -1;
  if (identity && capacity > 0) std::snprintf(identity, static_cast<size_t>(capacity), "%s", text.c_str());
  return 0;
}

long long DWD_GetChangeCounter(DWD_HANDLE h) {
  CDatabase* db = dwd::DatabaseOf(h);
  return db ? db->GetChangeCounter() : -1;
}

long long DWD_GetContentChanges(DWD_HANDLE h) {
  CDatabase* db = dwd::DatabaseOf(h);
  return db ? db->GetContentChanges() : -1;
}

long long DWD_ReadChangeCounter(const char* path) {
  if (!path) return -1;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char b[4] = {};
  const ssize_t n = pread(fd, b, sizeof b, 24);
  close(fd);
  if (n == 0) return 0;
  if (n != static_cast<ssize_t>(sizeof b)) return -1;
  return dwd::ChangeCounterFromHeader(b);
}

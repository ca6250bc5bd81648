// The document's settings table: one row per value of a named setting, in order. It also holds the
// document's identity (DocumentIdentity.cpp), which no setting call may change.
#include <cmath>
#include <cstdio>
#include <iterator>

#include "document/Database.h"
#include "document/SqlStatement.h"

const char* const CDatabase::kCreateSettings =
    "CREATE TABLE IF NOT EXISTS DocumentSetting(name VARCHAR NOT NULL, position INTEGER NOT NULL, value Double,"
    "PRIMARY KEY(name, position));";

bool CDatabase::WriteSettingRows(sqlite3* db, const std::string& name, const std::vector<double>& values) {
  if (sqlite3_exec(db, kCreateSettings, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  CSqlStatement remove(db, "DELETE FROM DocumentSetting WHERE name = ?");
  remove.BindText(1, name);
  bool ok = remove.Run();
  CSqlStatement insert(db, "INSERT INTO DocumentSetting(name, position, value) VALUES(?,?,?)");
  for (size_t i = 0; ok && i < values.size(); ++i) {
    insert.Reset();
    insert.BindText(1, name);
    insert.Bind(2, static_cast<int>(i));
    insert.Bind(3, values[i]);
    ok = insert.Step() == SQLITE_DONE;
  }
  return ok;
}

int CDatabase::GetSetting(const std::string& name, std::vector<double>& values) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  values.clear();
  if (!m_pDB) return -1;
  {
    std::lock_guard<std::mutex> queued(m_mutexData);
    // Held values are the newest, then those queued, newest first.
    for (const auto* list : {&m_listHeldShown, &m_listPendingSettings}) {
      for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (it->first != name) continue;
        values = it->second;
        return values.empty() ? -1 : 0;
      }
    }
  }
  // A document from before settings existed has no table: it holds none.
  CSqlStatement stmt(m_pDB, "SELECT value FROM DocumentSetting WHERE name = ? ORDER BY position");
  if (!stmt.IsPrepared()) return -1;
  stmt.BindText(1, name);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    // A value that is not a number (a damaged or foreign file) makes the whole setting unknown.
    const int type = stmt.ColumnType(0);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
      values.clear();
      return -1;
    }
    values.push_back(stmt.ColumnDouble(0));
  }
  if (rc != SQLITE_DONE || values.empty()) {
    values.clear();
    return -1;
  }
  return 0;
}

int CDatabase::SetSetting(const std::string& name, const std::vector<double>& values) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  if (!m_pDB || name == kIdentitySetting) return -1;
  // SQLite stores a NaN as NULL, which reads back as no setting at all: it is refused here, not lost later.
  for (double v : values) {
    if (std::isnan(v)) return -1;
  }
  std::vector<double> stored;
  const bool held = GetSetting(name, stored) == 0;
  if (held ? stored == values : values.empty()) return 0;
  if (m_bReadOnly) return -1;
  // The connection lock keeps the save thread's transactions out of this one.
  bool ok = sqlite3_exec(m_pDB, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && WriteSettingRows(m_pDB, name, values);
  ok = ok && sqlite3_exec(m_pDB, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok && !sqlite3_get_autocommit(m_pDB)) sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
  return ok ? 0 : -1;
}

int CDatabase::QueueSetting(const std::string& name, const std::vector<double>& values) {
  return EnqueueSetting(name, values, false);
}

int CDatabase::QueueShownSetting(const std::string& name, const std::vector<double>& values) {
  return EnqueueSetting(name, values, true);
}

int CDatabase::EnqueueSetting(const std::string& name, const std::vector<double>& values, bool shown) {
  if (name == kIdentitySetting) return -1;
  for (double v : values) {
    if (std::isnan(v)) return -1;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
    if (!m_pDB || m_bReadOnly) return -1;
  }
  if (shown) {
    std::vector<double> held;
    const bool holds = GetSetting(name, held) == 0;
    if (holds ? held == values : values.empty()) return 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (!m_bRunning || m_bExit) return -1;
    if (shown && m_nShownChanges > 0) {
      m_setShownSettings.insert(name);
      // Only the change's last values of a setting reach the file.
      m_listHeldShown.remove_if([&name](const auto& held) { return held.first == name; });
      m_listHeldShown.emplace_back(name, values);
      return 0;
    }
    if (shown) {
      m_setShownSettings.insert(name);
      // Sealed: before the settings of the open action, after those the save thread may be writing.
      auto at = m_listPendingSettings.end();
      std::advance(at, -static_cast<std::ptrdiff_t>(m_nOpenSettings));
      m_listPendingSettings.emplace(at, name, values);
    } else {
      m_listPendingSettings.emplace_back(name, values);
      if (m_bGrouping) ++m_nOpenSettings;
    }
  }
  m_condWork.notify_one();
  return 0;
}

void CDatabase::BeginShownChange() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  ++m_nShownChanges;
}

void CDatabase::EndShownChange() {
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (m_nShownChanges == 0 || --m_nShownChanges > 0) return;
    ReleaseHeldShownSettings();
  }
  m_condWork.notify_one();
}

void CDatabase::ReleaseHeldShownSettings() {
  m_nShownChanges = 0;
  if (!m_bRunning || m_bExit) {
    m_listHeldShown.clear();
    return;
  }
  // All in one place of the queue, sealed: the save thread takes every sealed setting into one transaction.
  auto at = m_listPendingSettings.end();
  std::advance(at, -static_cast<std::ptrdiff_t>(m_nOpenSettings));
  m_listPendingSettings.splice(at, m_listHeldShown);
}

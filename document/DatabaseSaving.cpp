// The save thread of CDatabase: producers queue copies of cell pictures and events and return at once; one
// thread per database writes them in batches, each batch one transaction. An item leaves its queue only once
// it is in the file, so the queries that look at the queues and the waits see it during its write. A write
// that fails keeps its items, is reported, and is retried.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "document/Database.h"
#include "document/SqlStatement.h"

namespace {
// Items written per transaction: large enough to make the commit cheap, small enough to keep the connection
// free for the queries of other threads most of the time.
constexpr size_t kCellsPerBatch = 64;
constexpr size_t kEventsPerBatch = 256;
// After a failed write the thread waits before it tries again, doubling up to the longest pause.
constexpr int kFirstRetryMs = 20;
constexpr int kLongestRetryMs = 1000;
// How long a close keeps retrying the items that still fail; what is left then goes into a recovery file.
constexpr auto kRetryAtClose = std::chrono::seconds(2);
}  // namespace

void CDatabase::StartSaveThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    m_bExit = false;
    m_bRunning = true;
    m_nSaveError = 0;
    m_strSaveError.clear();
  }
  m_saveThread = std::thread(&CDatabase::SaveInThread, this);
}

void CDatabase::StopSaveThread() {
  if (!m_saveThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    m_bExit = true;
  }
  m_condWork.notify_all();
  m_saveThread.join();
  // What the thread could not write stays queued for the close.
  std::lock_guard<std::mutex> lock(m_mutexData);
  m_bRunning = false;
  m_condIdle.notify_all();
}

int CDatabase::CloseDB() {
  m_strCloseError.clear();
  StopSaveThread();
  size_t cells = 0;
  size_t events = 0;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    cells = m_mapPendingCells.size();
    events = m_listPendingEvents.size();
    reason = m_strSaveError;
  }
  int rc = 0;
  if (cells + events > 0) {
    std::string error;
    const std::string where = WriteRecoveryFile(&error);
    const std::string what = std::to_string(cells) + " cells and " + std::to_string(events) +
                             " events could not be written to " + m_strFileName + " (" + reason + ")";
    m_strCloseError =
        where.empty() ? what + "; they could not be kept elsewhere either: " + error
                      : what + "; they are kept in " + where + " and go into the document the next time it is opened";
    std::fprintf(stderr, "document: %s\n", m_strCloseError.c_str());
    std::lock_guard<std::mutex> lock(m_mutexData);
    m_mapPendingCells.clear();
    m_setPendingByPos.clear();
    m_listPendingEvents.clear();
    rc = -1;
  }
  CloseFile();
  return rc;
}

int CDatabase::SaveCellInfo(const unsigned char* picture, int x, int y, int stroke, int layer) {
  if (!picture) return -1;
  // The copy is made before the lock, so producers hold the queue only to link the copy in.
  std::shared_ptr<unsigned char[]> copy(new unsigned char[kCellBytes]);
  std::memcpy(copy.get(), picture, kCellBytes);
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (!m_bRunning || m_bExit) return -1;
    STROKE_POS key{stroke, x, y};
    auto it = m_mapPendingCells.find(key);
    if (it == m_mapPendingCells.end()) {
      m_mapPendingCells.emplace(key, PendingCell{layer, 0, std::move(copy)});
      m_setPendingByPos.emplace(x, y, stroke);
    } else {
      // A newer picture of a queued cell replaces it; the pending layer stays. The old copy lives on while
      // the thread may still be writing it.
      it->second.picture = std::move(copy);
      ++it->second.generation;
    }
  }
  m_condWork.notify_one();
  return 0;
}

int CDatabase::SaveEventInfo(const myeventinfo* event) {
  if (!event) return -1;
  myeventinfo copy = *event;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (!m_bRunning || m_bExit) return -1;
    m_listPendingEvents.push_back(std::move(copy));
  }
  m_condWork.notify_one();
  return 0;
}

int CDatabase::WaitFinfishSaving() {
  std::unique_lock<std::mutex> lock(m_mutexData);
  auto drained = [this] { return m_mapPendingCells.empty() && m_listPendingEvents.empty() && m_nInFlight == 0; };
  m_condIdle.wait(lock, [&] { return drained() || m_nSaveError != 0 || !m_bRunning; });
  return drained() ? 1 : -1;
}

bool CDatabase::BeSaved() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_mapPendingCells.empty() && m_listPendingEvents.empty() && m_nInFlight == 0;
}

int CDatabase::GetSaveError(std::string* message) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  if (message) *message = m_strSaveError;
  return m_nSaveError;
}

void CDatabase::SetSaveErrorCallback(std::function<void(int, const std::string&)> callback) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  m_saveErrorCallback = std::move(callback);
}

long long CDatabase::GetSavedCount() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nSaved;
}

void CDatabase::SaveInThread() {
  std::unique_lock<std::mutex> lock(m_mutexData);
  int retryMs = 0;
  bool closing = false;
  std::chrono::steady_clock::time_point giveUpAt;
  std::vector<STROKE_POS> keys;
  std::vector<PendingCell> cells;
  std::vector<myeventinfo> events;
  for (;;) {
    m_condWork.wait(lock, [this] { return m_bExit || !m_mapPendingCells.empty() || !m_listPendingEvents.empty(); });
    if (m_mapPendingCells.empty() && m_listPendingEvents.empty()) break;  // exit asked and all written
    if (retryMs > 0) {
      // A close during the pause cuts it short; once closing, every pause is taken in full.
      const bool exitSeen = m_bExit;
      m_condWork.wait_for(lock, std::chrono::milliseconds(retryMs), [&] { return m_bExit != exitSeen; });
    }

    keys.clear();
    cells.clear();
    events.clear();
    for (auto it = m_mapPendingCells.begin(); it != m_mapPendingCells.end() && keys.size() < kCellsPerBatch; ++it) {
      keys.push_back(it->first);
      cells.push_back(it->second);
    }
    for (auto it = m_listPendingEvents.begin(); it != m_listPendingEvents.end() && events.size() < kEventsPerBatch;
         ++it) {
      events.push_back(*it);
    }
    m_nInFlight = static_cast<int>(keys.size() + events.size());
    lock.unlock();

    int errorCode = 0;
    std::string errorMessage;
    bool written = WriteBatch(keys, cells, events, &errorCode, &errorMessage);

    lock.lock();
    m_nInFlight = 0;
    std::function<void(int, const std::string&)> report;
    if (written) {
      for (size_t i = 0; i < keys.size(); ++i) {
        auto it = m_mapPendingCells.find(keys[i]);
        // Re-queued during the write: the newer picture stays queued and is written next.
        if (it != m_mapPendingCells.end() && it->second.generation == cells[i].generation) {
          m_setPendingByPos.erase(std::make_tuple(keys[i].x, keys[i].y, keys[i].nStroke));
          m_mapPendingCells.erase(it);
        }
      }
      for (size_t i = 0; i < events.size(); ++i) m_listPendingEvents.pop_front();
      m_nSaved += static_cast<long long>(keys.size() + events.size());
      m_nSaveError = 0;
      m_strSaveError.clear();
      retryMs = 0;
    } else {
      m_nSaveError = errorCode;
      m_strSaveError = errorMessage;
      report = m_saveErrorCallback;
      retryMs = retryMs == 0 ? kFirstRetryMs : std::min(retryMs * 2, kLongestRetryMs);
      if (m_bExit && !closing) {
        closing = true;
        giveUpAt = std::chrono::steady_clock::now() + kRetryAtClose;
      }
      if (closing && std::chrono::steady_clock::now() >= giveUpAt) {
        // The close writes what is left into a recovery file.
        m_condIdle.notify_all();
        break;
      }
    }
    m_condIdle.notify_all();
    if (report) {
      lock.unlock();
      report(errorCode, errorMessage);
      lock.lock();
    }
  }
}

bool CDatabase::WriteBatch(const std::vector<STROKE_POS>& keys, const std::vector<PendingCell>& cells,
                           const std::vector<myeventinfo>& events, int* errorCode, std::string* errorMessage) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  return WriteRows(m_pDB, keys, cells, events, errorCode, errorMessage);
}

bool CDatabase::WriteRows(sqlite3* db, const std::vector<STROKE_POS>& keys, const std::vector<PendingCell>& cells,
                          const std::vector<myeventinfo>& events, int* errorCode, std::string* errorMessage) {
  auto fail = [&](int rc) {
    *errorCode = rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE ? rc : SQLITE_ERROR;
    *errorMessage = db ? sqlite3_errmsg(db) : "no file";
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
  };
  if (!db) return fail(SQLITE_MISUSE);
  int rc = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (!keys.empty()) {
    CSqlStatement stmt(
        db, "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) VALUES(?,?,?,?,?);");
    if (!stmt.IsPrepared()) return fail(stmt.PrepareResult());
    for (size_t i = 0; i < keys.size(); ++i) {
      stmt.Reset();
      stmt.Bind(1, keys[i].nStroke);
      stmt.Bind(2, keys[i].x);
      stmt.Bind(3, keys[i].y);
      stmt.Bind(4, cells[i].layer);
      stmt.BindBlob(5, cells[i].picture.get(), static_cast<int>(kCellBytes));
      rc = stmt.Step();
      if (rc != SQLITE_DONE) return fail(rc);
    }
  }
  if (!events.empty()) {
    CSqlStatement stmt(db,
                       "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, "
                       "Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    if (!stmt.IsPrepared()) return fail(stmt.PrepareResult());
    for (const myeventinfo& event : events) {
      stmt.Reset();
      stmt.Bind(1, event.EventIndex);
      stmt.Bind(2, event.Time);
      stmt.Bind(3, event.EventClass);
      stmt.Bind(4, event.StrokeID);
      stmt.BindText(5, event.FileName);
      const double paras[] = {event.Para1, event.Para2, event.Para3, event.Para4, event.Para5,
                              event.Para6, event.Para7, event.Para8, event.Para9};
      for (int p = 0; p < 9; ++p) stmt.Bind(6 + p, paras[p]);
      stmt.BindText(15, event.FileNameFrom);
      rc = stmt.Step();
      if (rc != SQLITE_DONE) return fail(rc);
    }
  }
  rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  return true;
}

bool CDatabase::PendingCellAtOrBelow(int x, int y, int stroke, int layer, unsigned char* picture, int* foundStroke) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  auto it = m_setPendingByPos.upper_bound(std::make_tuple(x, y, stroke));
  while (it != m_setPendingByPos.begin()) {
    --it;
    if (std::get<0>(*it) != x || std::get<1>(*it) != y) break;
    int pendingStroke = std::get<2>(*it);
    auto cell = m_mapPendingCells.find(STROKE_POS{pendingStroke, x, y});
    if (cell != m_mapPendingCells.end() && cell->second.layer == layer) {
      if (picture) std::memcpy(picture, cell->second.picture.get(), kCellBytes);
      *foundStroke = pendingStroke;
      return true;
    }
  }
  return false;
}

bool CDatabase::PendingCellExact(int x, int y, int stroke, unsigned char* picture) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  auto cell = m_mapPendingCells.find(STROKE_POS{stroke, x, y});
  if (cell == m_mapPendingCells.end()) return false;
  if (picture) std::memcpy(picture, cell->second.picture.get(), kCellBytes);
  return true;
}

std::vector<std::pair<STROKE_POS, int>> CDatabase::PendingCellKeys() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  std::vector<std::pair<STROKE_POS, int>> keys;
  keys.reserve(m_mapPendingCells.size());
  for (const auto& entry : m_mapPendingCells) keys.emplace_back(entry.first, entry.second.layer);
  return keys;
}

// The save thread of CDatabase: producers queue copies of cell pictures, events and layer rows and return at
// once; one thread per database writes them. With action grouping on, the items of the action still open
// stay queued until the owner seals it, and every batch the thread writes is whole sealed actions in one
// transaction: a process killed at any moment leaves each action in the file whole or not at all. An item
// leaves its queue only once it is in the file, so the queries that look at the queues and the waits see it
// during its write. A write that fails keeps its items, is reported, and is retried with the batch it had, to
// which only what was sealed since is added; while it fails the work not written is bounded (TakesNewWork).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "document/Database.h"
#include "document/SqlStatement.h"

namespace {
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
    m_bSaveNoRoom = false;
    m_bSaveSizeLimit = false;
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
  {
    // A shown change left open ends here: what it holds is the state shown last.
    std::lock_guard<std::mutex> lock(m_mutexData);
    ReleaseHeldShownSettings();
  }
  // Closing writes everything queued; an owner that wants an open action dropped discards it first.
  SealAction();
  StopSaveThread();
  std::vector<std::string> identity;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    identity = PendingIdentityStatements();
  }
  if (m_pDB && !identity.empty()) {
    // Last chance for an identity the open could not write; a recovery file can then name its owner.
    int errorCode = 0;
    std::string errorMessage;
    if (WriteBatch(Batch(), &errorCode, &errorMessage, identity)) {
      std::lock_guard<std::mutex> lock(m_mutexData);
      IdentityWritten();
    }
  }
  size_t cells = 0;
  size_t events = 0;
  size_t settings = 0;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    cells = m_mapPendingCells.size();
    events = m_listPendingEvents.size() + m_listPendingRows.size();
    settings = m_listPendingSettings.size();
    reason = m_strSaveError;
  }
  int rc = 0;
  if (cells + events + settings > 0) {
    std::string error;
    const std::string where = WriteRecoveryFile(&error);
    const std::string what = std::to_string(cells) + " cells and " + std::to_string(events) +
                             " events or layer rows" + (settings ? " (and " + std::to_string(settings) + " settings)" : "") +
                             " could not be written to " + m_strFileName + " (" + reason + ")";
    m_strCloseError =
        where.empty() ? what + "; they could not be kept elsewhere either: " + error
                      : what + "; they are kept in " + where + " and go into the document the next time it is opened";
    std::fprintf(stderr, "document: %s\n", m_strCloseError.c_str());
    std::lock_guard<std::mutex> lock(m_mutexData);
    m_mapPendingCells.clear();
    m_setPendingByPos.clear();
    m_vecOpenCellKeys.clear();
    m_vecSealedCellKeys.clear();
    m_listPendingEvents.clear();
    m_listPendingRows.clear();
    m_listPendingSettings.clear();
    m_nOpenCells = m_nOpenEvents = m_nOpenRows = m_nOpenSettings = 0;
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
      it = m_mapPendingCells.emplace(key, PendingCell{layer, 0, std::move(copy), m_bGrouping}).first;
      m_setPendingByPos.emplace(x, y, stroke);
      if (m_bGrouping) {
        ++m_nOpenCells;
        m_vecOpenCellKeys.push_back(key);
      } else {
        ListSealedCell(key, it->second);
      }
    } else {
      // A newer picture of a queued cell replaces it; the pending layer stays. The old copy lives on while
      // the thread may still be writing it. The cell now belongs to the open action.
      it->second.picture = std::move(copy);
      ++it->second.generation;
      if (m_bGrouping && !it->second.open) {
        it->second.open = true;
        ++m_nOpenCells;
        m_vecOpenCellKeys.push_back(key);
      } else if (!m_bGrouping) {
        ListSealedCell(key, it->second);
      }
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
    if (m_bGrouping) ++m_nOpenEvents;
  }
  m_condWork.notify_one();
  return 0;
}

int CDatabase::QueueLayerRow(const qv_layer_info& row) {
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (!m_bRunning || m_bExit) return -1;
    m_listPendingRows.push_back(row);
    if (m_bGrouping) ++m_nOpenRows;
  }
  m_condWork.notify_one();
  return 0;
}

void CDatabase::ListSealedCell(const STROKE_POS& key, PendingCell& cell) {
  if (cell.listed) return;
  cell.listed = true;
  m_vecSealedCellKeys.push_back(key);
}

size_t CDatabase::UnwrittenBytesLocked() const {
  return m_mapPendingCells.size() * kCellBytes + m_listPendingEvents.size() * sizeof(myeventinfo) +
         m_listPendingRows.size() * sizeof(qv_layer_info);
}

void CDatabase::SetUnwrittenBound(size_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  m_nUnwrittenBound = bytes;
}

size_t CDatabase::GetUnwrittenBound() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nUnwrittenBound;
}

size_t CDatabase::GetUnwrittenBytes() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return UnwrittenBytesLocked();
}

bool CDatabase::TakesNewWork() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nSaveError == 0 || UnwrittenBytesLocked() < m_nUnwrittenBound;
}

CDatabase::UnwrittenKind CDatabase::GetUnwrittenKind() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  bool strokes = false;
  // Asked when the user is told, not at every write: a look through the queue is cheap enough then. A photo
  // comes in as layers with strokes that paint it: layers added say more than the strokes then.
  for (const myeventinfo& event : m_listPendingEvents) {
    if (event.EventClass == 30 || event.EventClass == 80) return UnwrittenKind::kLayers;  // a layer, a picture
    if (event.EventClass == 10) strokes = true;  // a stroke's begin
  }
  if (strokes) return UnwrittenKind::kMarks;
  return m_mapPendingCells.empty() && m_listPendingEvents.empty() && m_listPendingRows.empty() &&
                 m_listPendingSettings.empty()
             ? UnwrittenKind::kNone
             : UnwrittenKind::kChanges;
}

bool CDatabase::HasSealedWork() const {
  return m_mapPendingCells.size() > m_nOpenCells || m_listPendingEvents.size() > m_nOpenEvents ||
         m_listPendingRows.size() > m_nOpenRows || m_listPendingSettings.size() > m_nOpenSettings;
}

void CDatabase::SetActionGrouping(bool on) {
  if (!on) SealAction();
  std::lock_guard<std::mutex> lock(m_mutexData);
  m_bGrouping = on;
}

void CDatabase::SealAction() {
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    if (m_nOpenCells + m_nOpenEvents + m_nOpenRows + m_nOpenSettings == 0) return;
    for (const STROKE_POS& key : m_vecOpenCellKeys) {
      auto it = m_mapPendingCells.find(key);
      if (it == m_mapPendingCells.end() || !it->second.open) continue;
      it->second.open = false;
      ListSealedCell(key, it->second);
    }
    m_vecOpenCellKeys.clear();
    m_nOpenCells = m_nOpenEvents = m_nOpenRows = m_nOpenSettings = 0;
  }
  m_condWork.notify_one();
}

void CDatabase::DiscardOpenAction() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  for (const STROKE_POS& key : m_vecOpenCellKeys) {
    auto it = m_mapPendingCells.find(key);
    if (it == m_mapPendingCells.end() || !it->second.open) continue;
    m_setPendingByPos.erase(std::make_tuple(key.x, key.y, key.nStroke));
    m_mapPendingCells.erase(it);
  }
  m_vecOpenCellKeys.clear();
  for (; m_nOpenEvents > 0; --m_nOpenEvents) m_listPendingEvents.pop_back();
  for (; m_nOpenRows > 0; --m_nOpenRows) m_listPendingRows.pop_back();
  for (; m_nOpenSettings > 0; --m_nOpenSettings) m_listPendingSettings.pop_back();
  m_nOpenCells = 0;
  m_condIdle.notify_all();
}

int CDatabase::CommitRedoCut(int keptStroke, int eventIndex) {
  // Everything sealed goes first: the cut then holds only what undo and redo changed in the layer rows.
  if (WaitFinfishSaving() != 1) return -1;
  Batch batch;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    // The cut leaves no undo place: one a shown change holds is gone with it.
    m_listHeldShown.remove_if([](const auto& held) { return held.first == kUndoPlaceSetting; });
    batch.rows.assign(m_listPendingRows.begin(), m_listPendingRows.end());
    // A setting queued meanwhile describes the history as the cut leaves it: it goes in with the cut.
    batch.settings.assign(m_listPendingSettings.begin(), m_listPendingSettings.end());
  }
  const size_t queuedSettings = batch.settings.size();
  // No redo branch is left to stand in.
  batch.settings.emplace_back(kUndoPlaceSetting, std::vector<double>());
  int errorCode = 0;
  std::string errorMessage;
  bool content = false;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    content = HoldsContentSetting(batch.settings);
  }
  // The cut and the rows that undo and redo changed give the file the state shown, which a saved copy holds too.
  const bool written =
      WriteBatch(batch, &errorCode, &errorMessage, RedoCutStatements(keptStroke, eventIndex), nullptr, content);
  std::lock_guard<std::mutex> lock(m_mutexData);
  if (!written) {
    m_nSaveError = errorCode;
    m_strSaveError = errorMessage;
    return -1;
  }
  // Only this thread queues rows, so the rows written are still the first ones.
  for (size_t i = 0; i < batch.rows.size() && !m_listPendingRows.empty(); ++i) m_listPendingRows.pop_front();
  m_nOpenRows = std::min(m_nOpenRows, m_listPendingRows.size());
  for (size_t i = 0; i < queuedSettings && !m_listPendingSettings.empty(); ++i) m_listPendingSettings.pop_front();
  m_nOpenSettings = std::min(m_nOpenSettings, m_listPendingSettings.size());
  m_nSaved += static_cast<long long>(batch.rows.size() + queuedSettings);
  return 0;
}

std::vector<std::string> CDatabase::RedoCutStatements(int keptStroke, int eventIndex) {
  // Brush events (3, 4, 7, 8) stay: later brush calls rely on the brushes they made.
  return {"DELETE FROM StrokesDataInfo WHERE StrokeID > " + std::to_string(keptStroke),
          "DELETE FROM EventDataInfo WHERE EventIndex > " + std::to_string(eventIndex) +
              " AND EventClass NOT IN (3, 4, 7, 8)"};
}

int CDatabase::ApplyRedoCutTo(const char* file, int keptStroke, int eventIndex, std::string* error) {
  if (!file || WaitFinfishSaving() != 1) {
    if (error) *error = "the document's changes are not all written";
    return -1;
  }
  Batch batch;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    batch.rows.assign(m_listPendingRows.begin(), m_listPendingRows.end());
  }
  batch.settings.emplace_back(kUndoPlaceSetting, std::vector<double>());
  sqlite3* copy = nullptr;
  int errorCode = 0;
  std::string errorMessage;
  bool written = sqlite3_open_v2(file, &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK;
  if (!written) errorMessage = copy ? sqlite3_errmsg(copy) : "cannot open the copy";
  written = written && WriteRows(copy, batch, &errorCode, &errorMessage, RedoCutStatements(keptStroke, eventIndex));
  sqlite3_close(copy);
  if (!written && error) *error = errorMessage;
  return written ? 0 : -1;
}

int CDatabase::WaitFinfishSaving() {
  std::unique_lock<std::mutex> lock(m_mutexData);
  auto drained = [this] { return !HasSealedWork() && m_nInFlight == 0; };
  m_condIdle.wait(lock, [&] { return drained() || m_nSaveError != 0 || !m_bRunning; });
  return drained() ? 1 : -1;
}

bool CDatabase::BeSaved() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_mapPendingCells.empty() && m_listPendingEvents.empty() && m_listPendingRows.empty() &&
         m_listPendingSettings.empty() && m_nInFlight == 0;
}

int CDatabase::GetSaveError(std::string* message) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  if (message) *message = m_strSaveError;
  return m_nSaveError;
}

bool CDatabase::SaveFailedForRoom() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nSaveError != 0 && m_bSaveNoRoom;
}

bool CDatabase::SaveFailedForFileSize() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nSaveError != 0 && m_bSaveSizeLimit;
}

int CDatabase::WritePendingInto(const char* file, std::string* error) {
  Batch batch;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    for (const auto& entry : m_mapPendingCells) {
      if (entry.second.open) continue;
      batch.keys.push_back(entry.first);
      batch.cells.push_back(entry.second);
    }
    batch.events.assign(m_listPendingEvents.begin(),
                        std::next(m_listPendingEvents.begin(), static_cast<long>(m_listPendingEvents.size() - m_nOpenEvents)));
    batch.rows.assign(m_listPendingRows.begin(),
                      std::next(m_listPendingRows.begin(), static_cast<long>(m_listPendingRows.size() - m_nOpenRows)));
    batch.settings.assign(m_listPendingSettings.begin(),
                          std::next(m_listPendingSettings.begin(),
                                    static_cast<long>(m_listPendingSettings.size() - m_nOpenSettings)));
  }
  if (batch.Size() == 0) return 0;
  sqlite3* copy = nullptr;
  int errorCode = 0;
  std::string errorMessage;
  bool written = file && sqlite3_open_v2(file, &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK;
  if (!written) errorMessage = copy ? sqlite3_errmsg(copy) : "cannot open the copy";
  // Rows written meanwhile by the save thread are in the copy already; writing them again replaces them.
  written = written && WriteRows(copy, batch, &errorCode, &errorMessage);
  sqlite3_close(copy);
  if (!written && error) *error = errorMessage;
  return written ? 0 : -1;
}

void CDatabase::SetSaveErrorCallback(std::function<void(int, const std::string&)> callback) {
  std::lock_guard<std::mutex> lock(m_mutexData);
  m_saveErrorCallback = std::move(callback);
}

long long CDatabase::GetSavedCount() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nSaved;
}

long long CDatabase::GetTakenCount() {
  std::lock_guard<std::mutex> lock(m_mutexData);
  return m_nTaken;
}

namespace {
// Appends to the batch the items of a list's sealed part that follow those taken before (last: the newest taken).
template <typename Item>
void TakeFromList(std::list<Item>& list, size_t sealed, size_t& taken, typename std::list<Item>::iterator& last,
                  std::vector<Item>& batch) {
  auto it = taken == 0 ? list.begin() : std::next(last);
  for (; taken < sealed; ++taken, ++it) {
    batch.push_back(*it);
    last = it;
  }
}
}  // namespace

void CDatabase::TakeSealedWork(Batch& batch, Taken& taken) {
  const size_t before = batch.Size();
  for (const STROKE_POS& key : m_vecSealedCellKeys) {
    auto it = m_mapPendingCells.find(key);
    if (it == m_mapPendingCells.end()) continue;  // dropped with its open action
    it->second.listed = false;
    if (it->second.open) continue;  // queued again since: listed again when its action is sealed
    // A cell taken before with an older picture is written again after it: the newer one wins.
    batch.keys.push_back(key);
    batch.cells.push_back(it->second);
  }
  m_vecSealedCellKeys.clear();
  TakeFromList(m_listPendingEvents, m_listPendingEvents.size() - m_nOpenEvents, taken.events, taken.lastEvent,
               batch.events);
  TakeFromList(m_listPendingRows, m_listPendingRows.size() - m_nOpenRows, taken.rows, taken.lastRow, batch.rows);
  TakeFromList(m_listPendingSettings, m_listPendingSettings.size() - m_nOpenSettings, taken.settings,
               taken.lastSetting, batch.settings);
  m_nTaken += static_cast<long long>(batch.Size() - before);
}

void CDatabase::SaveInThread() {
  std::unique_lock<std::mutex> lock(m_mutexData);
  int retryMs = 0;
  bool closing = false;
  std::chrono::steady_clock::time_point giveUpAt;
  Batch batch;
  Taken taken;
  for (;;) {
    m_condWork.wait(lock, [this] { return m_bExit || HasSealedWork(); });
    if (!HasSealedWork()) break;  // exit asked and all written
    if (retryMs > 0) {
      // A close during the pause cuts it short; once closing, every pause is taken in full.
      const bool exitSeen = m_bExit;
      m_condWork.wait_for(lock, std::chrono::milliseconds(retryMs), [&] { return m_bExit != exitSeen; });
    }

    // Everything sealed, in one transaction: whole actions only. A batch that failed is kept and what was
    // sealed since is added to it: a retry never copies the queues again.
    TakeSealedWork(batch, taken);
    m_nInFlight = static_cast<int>(batch.Size());
    // An identity the open could not write goes in with the first batch the file takes.
    const std::vector<std::string> identity = PendingIdentityStatements();
    const bool content = !batch.rows.empty() || !batch.keys.empty() || !batch.events.empty() ||
                         HoldsContentSetting(batch.settings);
    lock.unlock();

    int errorCode = 0;
    std::string errorMessage;
    bool noRoom = false;
    bool sizeLimit = false;
    bool written = WriteBatch(batch, &errorCode, &errorMessage, identity, &noRoom, content, &sizeLimit);

    lock.lock();
    m_nInFlight = 0;
    std::function<void(int, const std::string&)> report;
    if (written) {
      // The owner hears that writes go through again (room was made).
      if (m_nSaveError != 0) report = m_saveErrorCallback;
      if (!identity.empty()) IdentityWritten();
      for (size_t i = 0; i < batch.keys.size(); ++i) {
        auto it = m_mapPendingCells.find(batch.keys[i]);
        // Re-queued during the write: the newer picture stays queued and is written next.
        if (it != m_mapPendingCells.end() && it->second.generation == batch.cells[i].generation) {
          m_setPendingByPos.erase(std::make_tuple(batch.keys[i].x, batch.keys[i].y, batch.keys[i].nStroke));
          m_mapPendingCells.erase(it);
        }
      }
      for (size_t i = 0; i < batch.events.size(); ++i) m_listPendingEvents.pop_front();
      for (size_t i = 0; i < batch.rows.size(); ++i) m_listPendingRows.pop_front();
      for (size_t i = 0; i < batch.settings.size(); ++i) m_listPendingSettings.pop_front();
      m_nSaved += static_cast<long long>(batch.Size());
      batch = Batch();
      taken = Taken();
      m_nSaveError = 0;
      m_bSaveNoRoom = false;
      m_bSaveSizeLimit = false;
      m_strSaveError.clear();
      retryMs = 0;
      errorCode = 0;
    } else {
      m_nSaveError = errorCode;
      m_bSaveNoRoom = noRoom;
      m_bSaveSizeLimit = sizeLimit;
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

bool CDatabase::WriteBatch(const Batch& batch, int* errorCode, std::string* errorMessage,
                           const std::vector<std::string>& first, bool* noRoom, bool content, bool* sizeLimit) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  std::set<std::string> shown;
  {
    std::lock_guard<std::mutex> data(m_mutexData);
    shown = m_setShownSettings;
  }
  const long long before = m_pDB ? sqlite3_total_changes64(m_pDB) : 0;
  long long shownChanges = 0;
  const bool written = WriteRows(m_pDB, batch, errorCode, errorMessage, first, &shown, &shownChanges);
  // The settings of the state shown change no content, also beside rows or events in the same batch.
  if (m_pDB && (!written || !content)) m_nQuietChanges += sqlite3_total_changes64(m_pDB) - before;
  else if (m_pDB) m_nQuietChanges += shownChanges;
  // The failure's code was taken before the rollback; the files keep their errno.
  if (!written && noRoom) *noRoom = m_pDB && WantsRoom(m_pDB, *errorCode);
  if (!written && sizeLimit) *sizeLimit = m_pDB && HitFileSizeLimit(m_pDB, *errorCode);
  return written;
}

bool CDatabase::HoldsContentSetting(const std::vector<std::pair<std::string, std::vector<double>>>& settings) const {
  for (const auto& setting : settings) {
    if (m_setShownSettings.count(setting.first) == 0) return true;
  }
  return false;
}

long long CDatabase::GetContentChanges() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  return m_pDB ? sqlite3_total_changes64(m_pDB) - m_nQuietChanges : -1;
}

bool CDatabase::WriteLayerRow(sqlite3* db, const qv_layer_info& row) {
  // A row the file already holds as it is stays untouched: undo and redo back to where the document was saved
  // write the layers' rows again, and that leaves the content unchanged (GetContentChanges).
  CSqlStatement stmt(db,
                     "INSERT INTO Layer(layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,nAlpha "
                     ",nMethod, bActive,bDelete, nLeft, nTop, nWidth, nHeight) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
                     "ON CONFLICT DO UPDATE SET layerType = excluded.layerType, dOrder = excluded.dOrder, "
                     "bVisible = excluded.bVisible, nOffsetX = excluded.nOffsetX, nOffsetY = excluded.nOffsetY, "
                     "nAlpha = excluded.nAlpha, nMethod = excluded.nMethod, bActive = excluded.bActive, "
                     "bDelete = excluded.bDelete, nLeft = excluded.nLeft, nTop = excluded.nTop, "
                     "nWidth = excluded.nWidth, nHeight = excluded.nHeight "
                     "WHERE (layerType, dOrder, bVisible, nOffsetX, nOffsetY, nAlpha, nMethod, bActive, bDelete, "
                     "nLeft, nTop, nWidth, nHeight) IS NOT (excluded.layerType, excluded.dOrder, excluded.bVisible, "
                     "excluded.nOffsetX, excluded.nOffsetY, excluded.nAlpha, excluded.nMethod, excluded.bActive, "
                     "excluded.bDelete, excluded.nLeft, excluded.nTop, excluded.nWidth, excluded.nHeight);");
  stmt.Bind(1, row.layerID);
  stmt.Bind(2, row.layerType);
  stmt.Bind(3, row.dOrder);
  const int ints[] = {row.bVisible, row.nOffsetX, row.nOffsetY, row.nAlpha, row.nMethod, row.bActive,
                      row.bDelete,  row.nLeft,    row.nTop,     row.nWidth, row.nHeight};
  for (int i = 0; i < 11; ++i) stmt.Bind(4 + i, ints[i]);
  return stmt.Step() == SQLITE_DONE;
}

bool CDatabase::WriteRows(sqlite3* db, const Batch& batch, int* errorCode, std::string* errorMessage,
                          const std::vector<std::string>& first, const std::set<std::string>* shown,
                          long long* shownChanges) {
  auto fail = [&](int rc) {
    *errorCode = rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE ? rc : SQLITE_ERROR;
    *errorMessage = db ? sqlite3_errmsg(db) : "no file";
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
  };
  if (!db) return fail(SQLITE_MISUSE);
  int rc = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  for (const std::string& sql : first) {
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  // A layer's last row in the batch is what the file keeps: the rows before it (undo and redo back and forth)
  // are not written, so that a row the file holds as it was changes nothing.
  std::set<int> written;
  std::vector<const qv_layer_info*> last;
  for (auto row = batch.rows.rbegin(); row != batch.rows.rend(); ++row) {
    if (written.insert(row->layerID).second) last.push_back(&*row);
  }
  for (auto row = last.rbegin(); row != last.rend(); ++row) {
    if (!WriteLayerRow(db, **row)) return fail(sqlite3_errcode(db));
  }
  if (!batch.keys.empty()) {
    CSqlStatement stmt(
        db, "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) VALUES(?,?,?,?,?);");
    if (!stmt.IsPrepared()) return fail(stmt.PrepareResult());
    for (size_t i = 0; i < batch.keys.size(); ++i) {
      stmt.Reset();
      stmt.Bind(1, batch.keys[i].nStroke);
      stmt.Bind(2, batch.keys[i].x);
      stmt.Bind(3, batch.keys[i].y);
      stmt.Bind(4, batch.cells[i].layer);
      stmt.BindBlob(5, batch.cells[i].picture.get(), static_cast<int>(kCellBytes));
      rc = stmt.Step();
      if (rc != SQLITE_DONE) return fail(rc);
    }
  }
  if (!batch.events.empty()) {
    CSqlStatement stmt(db,
                       "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, "
                       "Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    if (!stmt.IsPrepared()) return fail(stmt.PrepareResult());
    for (const myeventinfo& event : batch.events) {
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
  if (!batch.settings.empty()) {
    if ((rc = sqlite3_exec(db, kCreateSettings, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    for (const auto& setting : batch.settings) {
      const long long before = sqlite3_total_changes64(db);
      if (!WriteSettingRows(db, setting.first, setting.second)) return fail(sqlite3_errcode(db));
      if (shown && shownChanges && shown->count(setting.first)) *shownChanges += sqlite3_total_changes64(db) - before;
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

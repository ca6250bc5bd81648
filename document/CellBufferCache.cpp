#include "document/CellBufferCache.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "brush/TileMemory.h"

namespace {

// The brush engine asks its owner for tile memory; the document lends its cell caches. Installed once, when
// the first cache exists.
void InstallTileMemoryProvider() {
  static std::once_flag once;
  std::call_once(once, [] { DW_SetTileMemoryProvider(&DWD_GetTileMemory); });
}

std::unique_ptr<unsigned char[]> NewCell() { return std::unique_ptr<unsigned char[]>(new unsigned char[kCellBytes]); }

}  // namespace

unsigned char* DWD_GetTileMemory(void* cache, int x, int y, int readonly) {
  if (!cache) return nullptr;
  unsigned char* buffer = nullptr;
  static_cast<CCellBufferCache*>(cache)->AllocCellBuffer(x, y, &buffer, readonly);
  return buffer;
}

CCellBufferCache::CCellBufferCache(CDatabase* database, int layerID, int strokeID, int capacity, int centerX,
                                   int centerY)
    : m_nLayerID(layerID),
      m_nCapacity(capacity),
      m_mapCells(CenterOrder{centerX, centerY}),
      m_nCenterX(centerX),
      m_nCenterY(centerY),
      m_nCurrentStroke(strokeID),
      m_pDatabase(database) {
  (void)m_nCapacity;  // kept for the layer's bookkeeping; the cache does not evict by count
  InstallTileMemoryProvider();
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadMaxStrokes();
}

bool CCellBufferCache::LoadMaxStrokes() {
  if (m_bMapLoaded || !m_pDatabase) return true;
  CELL_STROKE_MAP map;
  if (m_pDatabase->GetMaxStrokesInfo(m_nCurrentStroke, map, m_nLayerID) != 0) return false;
  // Cells painted while the map could not be read keep their entries.
  for (const auto& entry : m_mapMaxStrokes) map[entry.first] = entry.second;
  m_mapMaxStrokes.swap(map);
  m_bMapLoaded = true;
  return true;
}

CCellBufferCache::~CCellBufferCache() { RemoveCache(false, -1); }

int CCellBufferCache::AllocCellBuffer(int x, int y, unsigned char** buffer, int readonly) {
  if (buffer) *buffer = nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Without the layer's map a write could not be recorded against the right history: no buffer until it reads.
  if (!LoadMaxStrokes()) return -1;
  const STROKE_POSXY pos{x, y};
  auto it = m_mapCells.find(pos);
  if (it == m_mapCells.end()) {
    std::unique_ptr<unsigned char[]> cell = NewCell();
    // Pictures still waiting for the save thread count as stored. A cell that cannot be read is no empty cell:
    // painting on a blank buffer would save it over the real picture.
    const int read = m_pDatabase ? m_pDatabase->GetCellInfo(cell.get(), x, y, m_nCurrentStroke, m_nLayerID, nullptr)
                                 : CDatabase::kNoCell;
    if (read == CDatabase::kReadFailed) return -1;
    if (read != CDatabase::kCellFound) std::memset(cell.get(), 0, kCellBytes);
    it = m_mapCells.emplace(pos, std::move(cell)).first;
  }
  if (!readonly) m_mapMaxStrokes[pos] = m_nCurrentStroke;
  if (buffer) *buffer = it->second.get();
  return 0;
}

void CCellBufferCache::AddCellBufferToCache(const STROKE_POSXY& pos, std::unique_ptr<unsigned char[]> buffer) {
  bool inserted = m_mapCells.emplace(pos, std::move(buffer)).second;
  assert(inserted && "cell cached twice");
  (void)inserted;
}

int CCellBufferCache::GetCellBuffer(int x, int y, int stroke, unsigned char* destination) {
  if (!destination) return -1;
  std::lock_guard<std::mutex> lock(m_mutex);
  const STROKE_POSXY pos{x, y};
  if (m_mapMaxStrokes.find(pos) == m_mapMaxStrokes.end()) return -1;
  auto it = m_mapCells.find(pos);
  if (it != m_mapCells.end()) {
    std::memcpy(destination, it->second.get(), kCellBytes);
    return 0;
  }
  std::unique_ptr<unsigned char[]> cell = NewCell();
  if (!m_pDatabase || m_pDatabase->GetCellInfoDirect(cell.get(), x, y, stroke) != 0) return -1;
  std::memcpy(destination, cell.get(), kCellBytes);
  // While a stroke is painted, cells read for the refresh thread are not kept.
  if (!m_nPainting) AddCellBufferToCache(pos, std::move(cell));
  return 0;
}

int CCellBufferCache::GetPixelValue(int px, int py, int stroke, unsigned int* value) {
  if (!value) return -1;
  const int cx = CellIndexOfPixel(px);
  const int cy = CellIndexOfPixel(py);
  const size_t offset =
      (static_cast<size_t>(py - cy * kCellSide) * kCellSide + static_cast<size_t>(px - cx * kCellSide)) * 4;
  std::lock_guard<std::mutex> lock(m_mutex);
  const STROKE_POSXY pos{cx, cy};
  auto it = m_mapCells.find(pos);
  if (it == m_mapCells.end()) {
    std::unique_ptr<unsigned char[]> cell = NewCell();
    if (!m_pDatabase || m_pDatabase->GetCellInfoDirect(cell.get(), cx, cy, stroke) != 0) return -1;
    it = m_mapCells.emplace(pos, std::move(cell)).first;
  }
  std::memcpy(value, it->second.get() + offset, 4);
  return 0;
}

int CCellBufferCache::GetCellMaxStroke(int x, int y) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapMaxStrokes.find(STROKE_POSXY{x, y});
  return it == m_mapMaxStrokes.end() ? -1 : it->second;
}

int CCellBufferCache::SetCacheForPainting(int stroke) {
  // Taking the lock also waits until no other thread is inside the cache.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nCurrentStroke = stroke;
  m_nPainting = 1;
  return 0;
}

int CCellBufferCache::SetCache(int stroke, std::vector<STROKE_POSXY>* changed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nPainting = 0;
  if (changed) changed->clear();
  if (stroke == m_nCurrentStroke) return 0;
  if (!m_pDatabase) return -1;
  const int current = m_nCurrentStroke;
  // A few strokes away only the cells of the strokes in between change; farther the map is read afresh.
  const long long distance = static_cast<long long>(stroke) - current;
  if ((-4 <= distance && distance < 0) || (0 < distance && distance <= 8)) {
    CELL_STROKE_MAP changes;
    // On failure the cache stays at its stroke rather than mixing two states.
    if (m_pDatabase->GetStrokesChangedFrom(current, m_mapMaxStrokes, stroke, &changes, m_nLayerID) != 0) return -1;
    m_nCurrentStroke = stroke;
    m_bMapLoaded = true;
    for (const auto& [pos, newest] : changes) {
      if (newest < 0) {
        m_mapMaxStrokes.erase(pos);
      } else {
        m_mapMaxStrokes[pos] = newest;
      }
      // The cached picture is stale, also for a cell that was empty: a read-only fetch may have cached zeros.
      m_mapCells.erase(pos);
      if (changed) changed->push_back(pos);
    }
    return 0;
  }
  CELL_STROKE_MAP next;
  if (m_pDatabase->GetMaxStrokesInfo(stroke, next, m_nLayerID) != 0) return -1;
  m_nCurrentStroke = stroke;
  m_bMapLoaded = true;
  // Cached pictures whose stroke changed are stale. That includes cells that were empty before and have a
  // picture now: a read-only fetch may have cached them as zeros.
  for (const auto& entry : m_mapMaxStrokes) {
    auto found = next.find(entry.first);
    if (found == next.end() || found->second != entry.second) {
      m_mapCells.erase(entry.first);
      if (changed) changed->push_back(entry.first);
    }
  }
  for (const auto& entry : next) {
    if (m_mapMaxStrokes.find(entry.first) == m_mapMaxStrokes.end()) {
      m_mapCells.erase(entry.first);
      if (changed) changed->push_back(entry.first);
    }
  }
  m_mapMaxStrokes.swap(next);
  return 0;
}

int CCellBufferCache::SetCacheCenter(int x, int y) {
  // Only the owning thread moves the centre, so it may look without the lock.
  if (x == m_nCenterX && y == m_nCenterY) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  CellMap reordered(CenterOrder{x, y});
  while (!m_mapCells.empty()) reordered.insert(m_mapCells.extract(m_mapCells.begin()));
  m_mapCells.swap(reordered);
  m_nCenterX = x;
  m_nCenterY = y;
  return 0;
}

int CCellBufferCache::ResetCacheCenter(int x, int y, int stroke) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapCells = CellMap(CenterOrder{x, y});
  m_nCurrentStroke = stroke;
  m_nCenterX = x;
  m_nCenterY = y;
  return 0;
}

int CCellBufferCache::RemoveCache(bool reload, int stroke) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapCells.clear();
    if (!reload) return 0;
    m_nCurrentStroke = stroke;
  }
  // The map is read without the cache lock, so that painting goes on meanwhile, and swapped in only if the
  // cache is still at that stroke.
  CELL_STROKE_MAP fresh;
  const bool read = m_pDatabase && m_pDatabase->GetMaxStrokesInfo(stroke, fresh, m_nLayerID) == 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!read) {
    // Painting waits until the map reads (AllocCellBuffer tries again); only this stroke's cells are known.
    if (m_nCurrentStroke == stroke) {
      m_bMapLoaded = false;
      for (auto it = m_mapMaxStrokes.begin(); it != m_mapMaxStrokes.end();) {
        it = it->second == stroke ? std::next(it) : m_mapMaxStrokes.erase(it);
      }
    }
    return -1;
  }
  if (m_nCurrentStroke != stroke) return 0;
  m_bMapLoaded = true;
  // Cells painted by this stroke during the read may not be in the file yet: they stay.
  for (const auto& entry : m_mapMaxStrokes) {
    if (entry.second == stroke) fresh.emplace(entry.first, entry.second);
  }
  m_mapMaxStrokes.swap(fresh);
  return 0;
}

int CCellBufferCache::GetMaxStrokesInfo(CELL_STROKE_MAP& map) {
  std::lock_guard<std::mutex> lock(m_mutex);
  map = m_mapMaxStrokes;
  return 0;
}

int CCellBufferCache::GetCurrentStroke() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nCurrentStroke;
}

size_t CCellBufferCache::GetCachedCellCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mapCells.size();
}

void* CCellBufferCache::BeginGetCellsInfo(DW_RECT cells) {
  return m_pDatabase ? m_pDatabase->BeginGetCellsInfo(GetCurrentStroke(), cells) : nullptr;
}

int CCellBufferCache::GetNextCellsInfo(void* stream, std::vector<CELL_ITEM>& items, int count, std::mutex* itemsMutex,
                                       const std::atomic<bool>* cancel) {
  return m_pDatabase ? m_pDatabase->GetNextCellsInfo(stream, items, count, itemsMutex, cancel) : 0;
}

int CCellBufferCache::EndGetCellsInfo(void* stream) { return m_pDatabase ? m_pDatabase->EndGetCellsInfo(stream) : 0; }

#pragma once
// The cells of one paint layer that it currently needs, as they look at the layer's current stroke id: one
// 16,384-byte buffer per cell, which is also the tile memory the brush engine paints into. The cache also
// knows, for every cell of the layer, which stroke holds its current picture (the max-stroke map), and moves
// that knowledge when undo and redo change the current stroke. One mutex guards it: the layer's refresh thread
// reads cells while the main thread paints.

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "document/Database.h"
#include "document/DocumentTypes.h"

class CCellBufferCache {
 public:
  CCellBufferCache(CDatabase* database, int layerID, int strokeID, int capacity, int centerX, int centerY);
  ~CCellBufferCache();
  CCellBufferCache(const CCellBufferCache&) = delete;
  CCellBufferCache& operator=(const CCellBufferCache&) = delete;

  // The cell's buffer, loaded (or zeroed when the layer has no picture there) on first use; a writable fetch
  // records the cell as changed by the current stroke. The buffer stays valid until the cell is evicted by
  // SetCache or RemoveCache. -1 and no buffer when the cell or the layer's map cannot be read.
  int AllocCellBuffer(int x, int y, unsigned char** buffer, int readonly);
  // Copies the cell's picture (16,384 bytes) into destination: 0, or -1 when the layer is empty there.
  int GetCellBuffer(int x, int y, int stroke, unsigned char* destination);
  // One pixel as the four bytes R, G, B, A in memory order: 0, or -1 when its cell cannot be read.
  int GetPixelValue(int px, int py, int stroke, unsigned int* value);
  int GetCellMaxStroke(int x, int y);
  int SetCacheForPainting(int stroke);
  // `changed`, when given, receives the cells whose newest stroke differs between the two states.
  int SetCache(int stroke, std::vector<STROKE_POSXY>* changed = nullptr);
  int SetCacheCenter(int x, int y);
  int ResetCacheCenter(int x, int y, int stroke);
  int RemoveCache(bool reload, int stroke);
  int GetMaxStrokesInfo(CELL_STROKE_MAP& map);
  // The database's cell stream at the cache's current stroke.
  void* BeginGetCellsInfo(DW_RECT cells);
  int GetNextCellsInfo(void* stream, std::vector<CELL_ITEM>& items, int count, std::mutex* itemsMutex,
                       const std::atomic<bool>* cancel);
  int EndGetCellsInfo(void* stream);

  int GetLayerID() const { return m_nLayerID; }
  int GetCurrentStroke();
  // Number of cells held (for tests and diagnostics).
  size_t GetCachedCellCount();

 private:
  // Cells farther from the centre come first; then larger y, then larger x.
  struct CenterOrder {
    int centerX = 0;
    int centerY = 0;
    bool operator()(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
      // 64-bit: cells at opposite ends of the int range are still ordered.
      const long long da =
          std::llabs(static_cast<long long>(a.x) - centerX) + std::llabs(static_cast<long long>(a.y) - centerY);
      const long long db =
          std::llabs(static_cast<long long>(b.x) - centerX) + std::llabs(static_cast<long long>(b.y) - centerY);
      if (da != db) return da > db;
      if (a.y != b.y) return a.y > b.y;
      return a.x > b.x;
    }
  };
  typedef std::map<STROKE_POSXY, std::unique_ptr<unsigned char[]>, CenterOrder> CellMap;

  void AddCellBufferToCache(const STROKE_POSXY& pos, std::unique_ptr<unsigned char[]> buffer);
  // Reads the max-stroke map when it could not be read before (under the mutex): false while it still fails.
  bool LoadMaxStrokes();

  const int m_nLayerID;
  int m_nPainting = 0;
  const int m_nCapacity;
  CellMap m_mapCells;
  CELL_STROKE_MAP m_mapMaxStrokes;
  bool m_bMapLoaded = false;
  int m_nCenterX;
  int m_nCenterY;
  int m_nCurrentStroke;
  CDatabase* const m_pDatabase;
  std::mutex m_mutex;
};

// The brush engine's tile callback: the writable (or read-only) buffer of cell (x, y) of the cache.
unsigned char* DWD_GetTileMemory(void* cache, int x, int y, int readonly);

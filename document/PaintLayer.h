#pragma once
// The layer that holds painted pixels (type 0) in cells of 64 x 64 RGBA. Its cell cache holds the cells of
// its current stroke and lends their memory to the brush engine, which paints straight into them; after each
// stroke point the changed cells are limited by the selection mask, drawn at once and queued for the save
// thread. When the view moves or the document changes under it, the layer reloads the cells of the view on
// its refresh thread (CLayerRefreshThread) and draws them on the main thread as they arrive.
//
// Threads and locks:
// - Main thread (GL context owner): everything but the refresh thread's reads and the plug-in worker's
//   CopyToContinuousMemory and GetBoundRect.
// - m_pixelMutex, the pixel lock: lent cell memory is written only under it (stroke points, clear, import,
//   fills, transform, undo and redo moving the cache) and whole cells are copied out only under it (refresh
//   thread, copy-out, reading a mask). Lock order: this layer's pixel lock, then a mask layer's pixel lock,
//   then a cell cache's mutex, then the database.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "document/CellBufferCache.h"
#include "document/CellTransfers.h"
#include "document/LayerRefreshThread.h"
#include "document/VirtualLayer.h"

class CTexture2D;

class CPaintLayer : public CVirtualLayer {
 public:
  CPaintLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify, void* context,
              int stroke);
  ~CPaintLayer() override;

  DW_RECT GetBoundRect() override;
  int Clear(CDisplayTexture* target, int stroke) override;
  int SetViewPos(DW_VIEW_RECT view) override;
  int SetActive(bool active) override;
  int SetNeedRefresh() override;
  int StartRefresh(bool flag) override;
  int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
  // Draws the arrived cells until the budget's deadline; the rest wait for the next call.
  int UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget) override;
  bool DrawsCellsWithTheirFilter() const override { return true; }
  int DrawingTempSignToTexture(CDisplayTexture* target) override;
  int PostCancelRefreshing() override;
  int CancelRefreshing() override;
  int StopRefreshing() override;
  int WaitForRefreshed(CDisplayTexture* target) override;
  int RefreshInThread() override;
  int ApplyTransform(CDisplayTexture* target, QVAffineTransform& t, int stroke) override;
  // Imports an RGBA image (bottom row first) at (x, y) of the layer; the cells are stored under the layer's
  // stroke id, which then becomes `stroke`.
  virtual int ImportImageData(CDisplayTexture* target, unsigned char* image, int width, int height, int x, int y,
                              int stroke);

  // ---- strokes ----
  int BeginOneStroke(int stroke);
  int StrokeTo(CDisplayTexture* target, void* brush, unsigned int colour, int x, int y, float pressure,
               float interval, std::map<STROKE_POS, void*, stroke_cmp>& changed);
  int EndOneStroke();
  int UndoOneStroke(CDisplayTexture* target, int stroke);
  int RedoOneStroke(CDisplayTexture* target, int stroke);
  // Steps the layer to the picture of `stroke` like UndoOneStroke. When target holds this layer alone, whole
  // and refreshed, the cells whose picture changed are redrawn in it and true is returned; false means the
  // layer needs a refresh (no target, hidden, filtered, not refreshed, or a cell that cannot be read).
  bool StepToStroke(CDisplayTexture* target, int stroke);

  // ---- cells ----
  // Draws one cell (top row first) into target and the thumbnail; blend false replaces what is there.
  int UpdateCell(CDisplayTexture* target, int x, int y, unsigned char* pixels, bool blend);
  // Where UpdateCell draws cell (x, y) in target: x, y, width, height in the texture's valid pixels, top-left
  // origin. False when there is no target or no geometry to place it by.
  bool CellOnTexture(CDisplayTexture* target, int x, int y, float placed[4]) const;
  int UpdateCellFromCellBuf(CDisplayTexture* target, int x, int y, unsigned char* pixels, bool blend);
  // The cell's lent memory: flag 0 for writing, 1 for reading. Main thread, under the pixel lock when written.
  unsigned char* GetCellBuffer(int x, int y, int flag);
  // The pixel lock, for a writer outside the layer that fills lent cell memory itself.
  std::mutex& PixelLock() { return m_pixelMutex; }
  int UpdateCellToDisplay(CDisplayTexture* target, int x, int y, bool blend);
  int SaveCellInfo(int x, int y);
  void ConvertRectToCellRect(const DW_VIEW_RECT& rect, DW_RECT& cells);
  int Copy(CDisplayTexture* target, int layer, int stroke);
  void EnableCache(bool) {}
  // A copy of cell (x, y) as the layer shows it now (zeros where it has none), taken under the pixel lock.
  void ReadCell(int x, int y, unsigned char* out);

  // ---- transfers ----
  int SetCellsColor(CDisplayTexture* target, int cellX, int cellY, unsigned int colour, int across, int down);
  int FillRect(CDisplayTexture* target, DW_RECT rect, unsigned int colour, float, int);
  // Copies rect (layer pixels) out, bottom row first. Safe on the plug-in's worker thread.
  int CopyToContinuousMemory(DW_RECT rect, unsigned char* out);

  // ---- selection mask ----
  int GetCellBufferWithSelection(int x, int y, unsigned char* cell, CSelectionLayer* mask);
  int GetCellInSeletionBuffer(int x, int y, unsigned char* out, CSelectionLayer* mask);
  // out := painted * t + before * (1 - t) per byte, t from the mask window's alpha (0 keeps before, 1 keeps
  // painted, 129 and above keep before). out may be painted.
  static void BlendWithSelection(const unsigned char* painted, const unsigned char* before, const unsigned char* window,
                                 unsigned char* out);

  int GetStrokeID() const { return m_nStrokeID; }
  CCellBufferCache* GetCellCache() { return m_pCache.get(); }

 protected:
  LayerCellAccess CellAccess(int stroke);
  // Sets every cell with data to zeros, drawn into target when there is one and stored under `stroke` while
  // recording; -1 (nothing changed) when the layer has no cell with data.
  int ZeroCells(CDisplayTexture* target, int stroke);
  // Brings the cache to the stroke that a clear or an import records.
  void PaintAtStroke(int stroke);
  // A drawer for the transfers: every changed cell goes to UpdateCell, or only when there is a target.
  CellDrawer Drawer(CDisplayTexture* target, bool withoutTarget);
  // Moves the refreshed entries into m_taken.
  void TakeRefreshed();
  // Draws the entries taken (taking the queue when they are all drawn), all of them or within the budget.
  int DrawArrived(CDisplayTexture* target, RefreshFrameBudget* budget);
  // Drops entries taken but not drawn (the refresh they belong to is over).
  void DropTaken();
  const DW_VIEW_RECT& PlacingRect() const;
  // The stored picture of cell (x, y) before the current stroke (zeros when none).
  void ReadCellBeforeStroke(int x, int y, unsigned char* before);
  // One stroke point under a mask; see StrokeTo.
  void MaskStrokeCells(const std::vector<STROKE_POSXY>& dirty);

  void* m_pBrushCanvas = nullptr;
  int m_nStrokeID;
  std::unique_ptr<CCellBufferCache> m_pCache;
  std::mutex m_pixelMutex;
  std::unique_ptr<CTexture2D> m_pCellTexture;
  // Declared after the cache and the pixel lock it uses: destroyed (joined) first.
  std::unique_ptr<CLayerRefreshThread> m_pRefresh;
  std::vector<CELL_ITEM> m_taken;
  size_t m_nTakenDrawn = 0;  // entries of m_taken already drawn
  // The cells of the current stroke under a mask: as the brush painted them, the picture before the stroke and
  // the mask window. The brush paints on the unmasked picture and the mask is applied once to the result, so
  // that a cell touched by many points is not blended back again at each of them.
  struct MaskedCell {
    std::vector<unsigned char> painted, before, window;
  };
  std::map<STROKE_POSXY, MaskedCell, stroke_posxy_cmp> m_maskedCells;
  std::vector<unsigned char> m_scratch;
};

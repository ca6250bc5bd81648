/*
 * Copies a mask picture into a layer whose pixels lie in cells of 64 x 64, four bytes a pixel.
 * writeTrimapMask checks the mask against the photo's bounds and brackets the write with one layer
 * stroke. setMaskInLayer cuts the rectangle into cells and holds the lock for one cell at a time,
 * releasing it before that cell is queued for saving.
 */
#include "plugin/TrimapLayerWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plugin {

namespace {
constexpr int kCell = 64;

// The layer's cells held off from its readers (the refresh thread copies cells while we write).
class LockedCells {
 public:
  LockedCells(DWD_HANDLE document, int layer) : document_(document), layer_(layer) {
    locked_ = DWD_Layer_LockCells(document, layer) == 0;
  }
  // Also runs on the early continue for a missing cell, and unlocks only what the constructor
  // managed to lock.
  ~LockedCells() {
    if (locked_) DWD_Layer_UnlockCells(document_, layer_);
  }
  LockedCells(const LockedCells&) = delete;
  LockedCells& operator=(const LockedCells&) = delete;

 private:
  DWD_HANDLE document_;
  int layer_;
  bool locked_ = false;
};
}  // namespace

int setMaskInLayer(DWD_HANDLE document, int layer, const unsigned char* rgba, DW_RECT rect) {
  // 0.015625 is 1/64. Floor and ceil take in partly covered cells: left 100 with width 50 gives
  // cells 1 and 2, and left -10 starts at cell -1, where truncation would give 0.
  const int cx0 = int(std::floor(rect.left * 0.015625f));
  const int cy0 = int(std::floor(rect.top * 0.015625f));
  const int cx1 = int(std::ceil((rect.left + rect.width) * 0.015625f));
  const int cy1 = int(std::ceil((rect.top + rect.height) * 0.015625f));
  if (cy0 >= cy1) return 0;
  for (int cy = cy0; cy < cy1; ++cy) {
    for (int cx = cx0; cx < cx1; ++cx) {
      {
        LockedCells locked(document, layer);
        unsigned char* cell = DWD_Layer_GetCellBuffer(document, layer, cx, cy, 0);
        if (!cell) continue;
        // Clips the copy to the part of the cell inside rect: with left 100 and width 50, cell 1
        // takes 28 pixels from its column 36 on, and cell 2 the other 22 from column 0.
        const int x0 = std::max(rect.left, cx * kCell);
        const int x1 = std::min(rect.left + rect.width, cx * kCell + kCell);
        for (int r = 0; r < kCell && x1 > x0; ++r) {
          const int row = cy * kCell + r - rect.top;  // the block's row
          if (row < 0 || row >= rect.height) continue;
          std::memcpy(cell + (size_t(r) * kCell + (x0 - cx * kCell)) * 4,
                      rgba + (size_t(row) * rect.width + (x0 - rect.left)) * 4, size_t(x1 - x0) * 4);
        }
      }
      DWD_Layer_SaveCellInfo(document, layer, cx, cy);
    }
  }
  return 0;
}

bool writeTrimapMask(DWD_HANDLE document, int trimapLayer, int imageLayer, const std::vector<unsigned char>& mask) {
  if (!document || trimapLayer < 0) return false;
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetBoundRect(document, imageLayer, &left, &top, &width, &height);
  // Checked before the layer stroke begins: a refused mask leaves no stroke open.
  if (width <= 0 || height <= 0 || mask.size() != size_t(width) * size_t(height) * 4) return false;
  DWD_LayerBeginOneStroke(document, trimapLayer);
  setMaskInLayer(document, trimapLayer, mask.data(), DW_RECT{left, top, width, height});
  DWD_LayerEndOneStroke(document, trimapLayer);
  if (DWD_Layer_GetActive(document) == trimapLayer) DWD_StartRefreshingActiveLayer(document);
  return true;
}

}  // namespace plugin

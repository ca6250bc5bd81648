#pragma once
// The selection mask (type 3): a paint layer whose pixels mark a selection. While it holds a selection and is
// visible, every cell a stroke changes on the masked layer is blended back towards its picture from before
// the stroke, weighted by the mask's alpha. On screen it darkens the unselected area: transparent pixels and
// cells without pixels show as black at alpha 129.
//
// Its refresh is taken whole: the main thread collects the queued cells as they arrive (so the refresh thread
// is never held at its batch limit) and draws them all when the end marker comes.

#include <vector>

#include "document/PaintLayer.h"

class CSelectionLayer : public CPaintLayer {
 public:
  CSelectionLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify, void* context,
                  int stroke);

  // True when the mask has no effect: no selection, or hidden.
  bool bEffect();
  int Clear(CDisplayTexture* target, int stroke) override;
  int StartRefresh(bool flag) override;
  int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
  // Drawn in one piece when the refresh ends, not cell by cell.
  int UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget) override {
    return CVirtualLayer::UpdateInfoToTextureWithin(target, budget);
  }
  bool DrawsCellsWithTheirFilter() const override { return false; }
  // Draws cell (x, y) shaded; pixels null reads it from the cache.
  virtual int UpdateCellToDisplay(CDisplayTexture* target, int x, int y, bool blend, unsigned char* pixels);
  using CPaintLayer::UpdateCellToDisplay;

  bool HasSelection() const { return m_bHasSelection; }

 private:
  bool m_bHasSelection = false;
  // The entries of the running refresh taken so far, drawn at its end marker.
  std::vector<CELL_ITEM> m_collected;
};

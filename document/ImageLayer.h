#pragma once
// A layer that holds an imported picture (type 2). Its pixels are stored in cells like a paint layer's, so that
// they are saved, undone and replayed with the document, but it shows the whole picture from one image with
// its own texture, drawn scaled to the view, instead of refreshing cell by cell. The picture covers the
// layer's limit rectangle; the offset places it in the document.

#include "document/DWImage.h"
#include "document/PaintLayer.h"

class CImageLayer : public CPaintLayer {
 public:
  CImageLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify, void* context,
              int stroke);
  ~CImageLayer() override;

  DW_RECT GetBoundRect() override;
  int SetViewPos(DW_VIEW_RECT view) override;
  int SetVisible(bool visible) override;
  int SetNeedRefresh() override;
  int StartRefresh(bool flag) override;
  int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
  // Drawn in one piece when the refresh ends, not cell by cell.
  int UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget) override {
    return CVirtualLayer::UpdateInfoToTextureWithin(target, budget);
  }
  bool DrawsCellsWithTheirFilter() const override { return true; }
  int ImportImageData(CDisplayTexture* target, unsigned char* image, int width, int height, int x, int y,
                      int stroke) override;

  // Rebuilds the picture from the cells: 0, or -1 (no picture, logged) when the limit rectangle is larger
  // than a texture can be or its byte count overflows.
  int RefreshImageFromCellsData(CDWImage& image, bool reset);
  int RefreshCellsDataFromImage(CDWImage& image, bool reset);

  const CDWImage& GetImage() const { return m_image; }

 private:
  CDWImage m_image;
};

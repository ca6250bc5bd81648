// Export: the document's content rendered into caller buffers, one display-sized tile of the document at a time
// (the view moves, the layers refresh synchronously into the active texture, the pixels are read back), the
// rows turned top first and clipped to the output.

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/DisplayTexture.h"
#include "document/MovingBackgroundTexture.h"
#include "document/PaintCanvas.h"

// Renders the document's content into caller buffers, either tile by tile at full size or as a
// whole scaled to fit. Each export saves the view, lets RenderViewInto move it and read back the
// display's pixels, then restores the view and starts a refresh. The two tiled exports join
// displays through CopyRowsFlipped. Bounds are handled in cells with a margin around the content,
// and failed checks return -1 before the view has moved.
int CPaintCanvas::GetExprotImageCount(int& countX, int& countY, int tileWidth, int tileHeight) {
  if (tileWidth <= 0 || tileHeight <= 0) return -1;
  const DW_RECT b = GetBoundRect(-1);
  // Integer division that leaves room for a partly filled last tile: a cell span of 2048 with
  // tileWidth 1024 gives (2048 + 1024 + 191) / 1024 = 3.
  countX = (((b.left + b.width) / kCellSide - b.left / kCellSide) * kCellSide + tileWidth + 191) / tileWidth;
  countY = (((b.top + b.height) / kCellSide - b.top / kCellSide) * kCellSide + tileHeight + 191) / tileHeight;
  return 0;
}

// Leaves the view moved and the active texture overwritten, so the caller must restore both. The
// buffer has the display's size whatever the size of the view, which is how a larger view comes
// out scaled down.
void CPaintCanvas::RenderViewInto(DW_RECT view, std::vector<unsigned char>& work) {
  MoivingToPos(view);
  m_pActiveTexture->ClearFBO(0, 0, 0, 0);
  if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->DisplayToFBOTexture(m_pActiveTexture.get());
  // The pixels may be read only after this wait, when the layers have been drawn into the texture.
  WaitRefreshed(m_pActiveTexture.get());
  work.resize(static_cast<size_t>(m_nCanvasWidth) * m_nCanvasHeight * 4);
  m_pActiveTexture->GetPixelData(work.data(), nullptr);
}

namespace {

// Copies the display's rows (bottom first) top first into the output at (x, y), clipped to its width x height.
void CopyRowsFlipped(const std::vector<unsigned char>& work, int displayWidth, int displayHeight, unsigned char* out,
                     int outWidth, int outHeight, int x, int y) {
  const int columns = std::min(displayWidth, outWidth - x);
  const int rows = std::min(displayHeight, outHeight - y);
  // A negative count would turn into a huge size_t in memcpy.
  if (columns <= 0 || rows <= 0) return;
  for (int r = 0; r < rows; ++r) {
    // With displayHeight 4, r = 0 reads row 3, the top of the picture. Clipping rows therefore
    // drops the bottom of the picture.
    const unsigned char* from = &work[static_cast<size_t>(displayHeight - 1 - r) * displayWidth * 4];
    unsigned char* to = out + (static_cast<size_t>(y + r) * outWidth + x) * 4;
    std::memcpy(to, from, static_cast<size_t>(columns) * 4);
  }
}

}  // namespace

int CPaintCanvas::ExportToImageBuf(unsigned char* rgba, int tileX, int tileY, int* width, int* height, int tileWidth,
                                   int tileHeight) {
  if (!m_bOpen || !rgba || !width || !height || tileWidth < kCellSide || tileHeight < kCellSide) return -1;
  const DW_VIEW_RECT kept = m_rectView;
  const DW_RECT b = GetBoundRect(-1);
  // Division truncates toward zero, so a left edge of -10 would give cell 0 if a cell is wider
  // than that; the extra -1 takes in the cell holding it.
  const int cx0 = b.left / kCellSide + (tileX * tileWidth) / kCellSide - 1;
  const int cy0 = b.top / kCellSide + (tileY * tileHeight) / kCellSide - 1;
  // Both ends are inclusive: a tile 8 cells wide starting at cell 4 ends at 11, or earlier where
  // the content ends. The output is then narrower than the tile, and its rows are packed to
  // outWidth.
  const int cx1 = std::min(cx0 + tileWidth / kCellSide - 1, (b.left + b.width) / kCellSide + 1);
  const int cy1 = std::min(cy0 + tileHeight / kCellSide - 1, (b.top + b.height) / kCellSide + 1);
  if (cx1 < cx0 || cy1 < cy0) return -1;
  const int outWidth = (cx1 - cx0) * kCellSide + kCellSide;
  const int outHeight = (cy1 - cy0) * kCellSide + kCellSide;
  // Rounded down to whole cells, so on a display at least one cell wide neighbouring views meet or
  // overlap without a gap.
  const int stepX = std::max(1, m_nCanvasWidth / kCellSide);
  const int stepY = std::max(1, m_nCanvasHeight / kCellSide);
  std::vector<unsigned char> work;
  for (int cy = cy0; cy <= cy1; cy += stepY) {
    for (int cx = cx0; cx <= cx1; cx += stepX) {
      RenderViewInto(DW_RECT{cx * kCellSide, cy * kCellSide, m_nCanvasWidth, m_nCanvasHeight}, work);
      CopyRowsFlipped(work, m_nCanvasWidth, m_nCanvasHeight, rgba, outWidth, outHeight, (cx - cx0) * kCellSide,
                      (cy - cy0) * kCellSide);
    }
  }
  *width = outWidth;
  *height = outHeight;
  MoivingToPos(kept);
  StartRefreshing(false);
  return 0;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* rgba, int* width, int* height) {
  if (!m_bOpen || !rgba || !width || !height) return -1;
  // A square whose side is a multiple of the display size.
  if (*width <= 0 || *width % m_nCanvasWidth != 0 || *height % m_nCanvasHeight != 0 || *width != *height) return -1;
  const DW_VIEW_RECT kept = m_rectView;
  const DW_RECT b = GetBoundRect(-1);
  const int cl = b.left / kCellSide - 1, ct = b.top / kCellSide - 1;
  const int cols = (b.left + b.width) / kCellSide + 1 - cl;
  const int rows = (b.top + b.height) / kCellSide + 1 - ct;
  if (cols <= 0 && rows <= 0) return -1;
  const int k = *width / m_nCanvasWidth;
  // Content that fits is exported unscaled. The comparison is strict because cols + 1 cells are
  // written, the last one included.
  if (rows < m_nCanvasHeight * k / kCellSide && cols < k * m_nCanvasWidth / kCellSide) {
    const int side = *width;
    return ExportToImageBuf(rgba, 0, 0, width, height, side, side);
  }
  int s = 0, across = 0, down = 0, outWidth = 0, outHeight = 0;
  if (rows > cols) {
    // s is the number of cells one display shows per side, chosen so that k displays cover the
    // longer side. With k = 2, rows = 40 and cols = 20, s = 21: two displays down cover 42 cells,
    // and across = 41 / 21 = 1.
    s = (k + rows) / k;
    down = k;
    across = (s + cols) / s;
    outHeight = m_nCanvasHeight * k;
    outWidth = (cols + 1) * m_nCanvasWidth / s;
  } else {
    s = (cols + k) / k;
    across = k;
    down = (s + rows) / s;
    outWidth = k * m_nCanvasWidth;
    // The shorter side is cut to its content: 10 cells at s = 21 on a display 1024 high give 10 *
    // 1024 / 21 = 487 rows.
    outHeight = (rows + 1) * m_nCanvasHeight / s;
  }
  // The output stays inside the caller's square.
  outWidth = std::min(outWidth, *width);
  outHeight = std::min(outHeight, *height);
  std::vector<unsigned char> work;
  for (int ty = 0; ty < down; ++ty) {
    for (int tx = 0; tx < across; ++tx) {
      RenderViewInto(DW_RECT{(tx * s + cl) * kCellSide, (ty * s + ct) * kCellSide, s * kCellSide, s * kCellSide},
                     work);
      CopyRowsFlipped(work, m_nCanvasWidth, m_nCanvasHeight, rgba, outWidth, outHeight, tx * m_nCanvasWidth,
                      ty * m_nCanvasHeight);
    }
  }
  *width = outWidth;
  *height = outHeight;
  MoivingToPos(kept);
  StartRefreshing(false);
  return 0;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* rgba, int width, int height) {
  constexpr int kSide = 1024;
  // The pixels are read straight from the display: it must be the size of the output.
  if (!m_bOpen || !rgba || width != kSide || height != kSide || m_nCanvasWidth != kSide || m_nCanvasHeight != kSide)
    return -1;
  const DW_VIEW_RECT kept = m_rectView;
  const DW_RECT b = GetBoundRect(-1);
  int cl = b.left / kCellSide - 1, ct = b.top / kCellSide - 1;
  int cr = (b.left + b.width) / kCellSide + 1, cb = (b.top + b.height) / kCellSide + 1;
  const int cols = cr - cl, rows = cb - ct;
  // The shorter side widened on both sides to a square.
  if (rows > cols) {
    cl -= (rows - cols) / 2;
    // Derived from cl rather than widened by the same half, so an odd difference still gives a
    // square: 5 columns and 8 rows move cl by 1 and cr by 2.
    cr = cl + rows;
  } else {
    ct -= (cols - rows) / 2;
    cb = ct + cols;
  }
  std::vector<unsigned char> work;
  // One more cell each way, because cr and cb name the last cell shown.
  RenderViewInto(DW_RECT{cl * kCellSide, ct * kCellSide, (cr - cl) * kCellSide + kCellSide,
                         (cb - ct) * kCellSide + kCellSide},
                 work);
  // The size check above fixes this at 1024 * 1024 * 4 = 4194304 bytes, which rgba must be able to
  // hold.
  std::memcpy(rgba, work.data(), work.size());
  MoivingToPos(kept);
  StartRefreshing(false);
  return 0;
}

/*
 * Keeps an imported picture in two forms: the cells of the base paint layer, and one whole image
 * whose texture is drawn in a single piece. Import fills both. On construction, and when a layer
 * without an image is made visible, the image is rebuilt from the cells. Drawing maps the limit
 * rectangle, moved by the layer's offset, from the view to the target's pixels and then marks the
 * layer refreshed.
 */
#include "document/ImageLayer.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "document/DisplayTexture.h"
#include "document/Texture2D.h"

namespace {

// Whether a picture of this size can exist: positive sides no larger than the GL maximum and a byte count
// that fits in memory sizes.
bool PictureSizeAllowed(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // maxSide stays 0 when GL gives no answer, and then every size is refused.
  if (maxSide <= 0 || width > maxSide || height > maxSide) return false;
  // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, one more than 32 bits can hold.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  return bytes <= static_cast<uint64_t>(std::numeric_limits<size_t>::max() / 2);
}

}  // namespace

CImageLayer::CImageLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify,
                         void* context, int stroke)
    : CPaintLayer(row, view, database, notify, context, stroke) {
  // An empty limit rectangle means there is no picture to rebuild; trying anyway would only log a
  // failure.
  if (m_rectLimit.width != 0 && m_rectLimit.height != 0) RefreshImageFromCellsData(m_image, false);
  m_bRecord = true;
}

CImageLayer::~CImageLayer() { m_image.Free(); }

DW_RECT CImageLayer::GetBoundRect() {
  return DW_RECT{m_rectLimit.left + m_nOffsetX, m_rectLimit.top + m_nOffsetY, m_rectLimit.width, m_rectLimit.height};
}

int CImageLayer::SetViewPos(DW_VIEW_RECT view) { return CVirtualLayer::SetViewPos(view); }

int CImageLayer::SetVisible(bool visible) {
  CVirtualLayer::SetVisible(visible);
  if (!visible) {
    // The image can be given up while the layer is hidden because the cells still hold the pixels
    // for the rebuild below.
    m_image.Free();
  } else if (m_image.GetWidth() == 0 && m_rectLimit.width != 0) {
    RefreshImageFromCellsData(m_image, false);
  }
  return 0;
}

int CImageLayer::SetNeedRefresh() { return CVirtualLayer::SetNeedRefresh(); }

int CImageLayer::StartRefresh(bool flag) { return CVirtualLayer::StartRefresh(flag); }

int CImageLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
  if (m_nRefreshStatus == LAYER_REFRESHED) return LAYER_ALREADY_REFRESHED;
  const DW_VIEW_RECT& v = m_rectView;
  const DW_RECT& l = m_rectLimit;
  if (target && bVisible() && m_image.GetTexture() && v.width > 0 && v.height > 0) {
    const double vw = target->GetValidWidth(), vh = target->GetValidHeight();
    // Document units become target pixels. With a target 800 wide, a view at left 100 and 400
    // wide, an offset of 20 and a limit left of 130, X is 800 * (20 + 130 - 100) / 400 = 100. The
    // sum is done in double, so large offsets cannot overflow an int.
    const float X = static_cast<float>(vw * (static_cast<double>(m_nOffsetX) + l.left - v.left) / v.width);
    const float Y = static_cast<float>(vh * (static_cast<double>(m_nOffsetY) + l.top - v.top) / v.height);
    const float W = static_cast<float>(vw * l.width / v.width);
    const float H = static_cast<float>(vh * l.height / v.height);
    // The filter and the opacity act as the picture is drawn, as they do for a paint layer's cells: the canvas
    // draws it straight into its position texture, without a pass through a scratch texture.
    CTexture2D* picture = m_image.GetTexture();
    picture->SetImageFilter(FirstImageFilter(), static_cast<float>(m_nAlpha) / 255.0f);
    target->UpdateTextureToFBOInRect(picture, X, Y, W, H, 1.0f, 1.0f, true);
    // The filter is lent for this one draw; the texture lives on and must not keep pointing at it.
    picture->SetImageFilter(nullptr, 1.0f);
  }
  // Set even when nothing was drawn, as for a hidden layer, so further calls return early until
  // the status changes.
  m_nRefreshStatus = LAYER_REFRESHED;
  return LAYER_REFRESH_COMPLETED;
}

int CImageLayer::ImportImageData(CDisplayTexture*, unsigned char* image, int width, int height, int x, int y,
                                 int stroke) {
  // The result reports the cell import alone. A picture too large for a texture still goes to the
  // cells, and only its display image is dropped.
  const int rc = CPaintLayer::ImportImageData(nullptr, image, width, height, x, y, stroke);
  if (PictureSizeAllowed(width, height)) {
    m_image.Init(width, height, image);
  } else {
    m_image.Free();
    std::fprintf(stderr, "image layer %d: a %d x %d picture cannot be shown\n", m_nLayerID, width, height);
  }
  return rc;
}

int CImageLayer::RefreshImageFromCellsData(CDWImage& image, bool reset) {
  const DW_RECT& l = m_rectLimit;
  if (!PictureSizeAllowed(l.width, l.height)) {
    // A damaged document must not make the layer ask for gigabytes.
    image.Free();
    std::fprintf(stderr, "image layer %d: a %d x %d picture cannot be shown\n", m_nLayerID, l.width, l.height);
    return -1;
  }
  // An image that is kept is overwritten in place: pixels of cells without data stay as they were
  // unless reset is true.
  if (reset || image.GetWidth() == 0) image.Init(l.width, l.height, nullptr);
  unsigned char* data = image.GetData();
  const int width = image.GetWidth(), height = image.GetHeight();
  if (!data || width <= 0 || height <= 0) return -1;

  CELL_STROKE_MAP withData;
  m_pCache->GetMaxStrokesInfo(withData);
  const DW_RECT span = CellSpanOfArea(l.left, l.top, l.width, l.height);
  std::vector<unsigned char> cell(kCellBytes);
  for (int cy = span.top; cy < span.top + span.height; ++cy) {
    for (int cx = span.left; cx < span.left + span.width; ++cx) {
      auto found = withData.find(STROKE_POSXY{cx, cy});
      if (found == withData.end()) continue;
      // Read as a copy: a rebuild must not mark the cells as changed by the current stroke.
      {
        // Locked for one cell at a time, so other users of the pixels can get in between cells
        // during a long rebuild.
        std::lock_guard<std::mutex> pixels(m_pixelMutex);
        if (m_pCache->GetCellBuffer(cx, cy, found->second, cell.data()) != 0) continue;
      }
      for (int r = 0; r < kCellSide; ++r) {
        const long long layerY = static_cast<long long>(cy) * kCellSide + r;
        // Layer y and image rows run in opposite directions. With top 0 and height 300, layer y 0
        // lands in row 299 and y 299 in row 0; y 300 gives -1 and is skipped, since border cells
        // can reach past the picture.
        const long long row = static_cast<long long>(l.top) + height - 1 - layerY;
        if (row < 0 || row >= height) continue;
        for (int c = 0; c < kCellSide; ++c) {
          const long long col = static_cast<long long>(cx) * kCellSide + c - l.left;
          if (col < 0 || col >= width) continue;
          std::memcpy(data + (static_cast<size_t>(row) * width + static_cast<size_t>(col)) * 4,
                      &cell[(static_cast<size_t>(r) * kCellSide + c) * 4], 4);
        }
      }
    }
  }
  // Uploaded once, after all cells are copied, instead of once per cell.
  image.UpdateDataToTexture();
  return 0;
}

int CImageLayer::RefreshCellsDataFromImage(CDWImage&, bool) { return -1; }
